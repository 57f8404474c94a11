/*
 * Builds the query definitions the course screens use. Each public *Query function returns
 * QueryOptions that pair a cache key with a coroutine. The coroutine reads rows through the
 * Supabase client and normalises them with the CourseRecords types before they enter the cache.
 * Paged listing relies on coursesRpcArgs and nextCoursesPage, while promotion flags come from a
 * tier read followed by a discount read, falling back to all-false. Vote toggling edits the cached
 * coming-soon list before writing and restores it on failure, and the access refresh clears the
 * status cache before invalidating the dependent key families.
 */
#include "CourseQueries.h"

#include "AccessRules.h"
#include "AuthProvider.h"
#include "EnrollmentStatusCache.h"
#include "Log.h"
#include "SupabaseClient.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace korvana::courses {

namespace {

QString signedInUserId()
{
    // Read synchronously from the current session; callers treat an empty result as no user,
    // either leaving p_user_id out or refusing to vote.
    return supabase().auth().currentSession().user.id;
}

PostgrestBuilder coursesCall(const QJsonObject &args)
{
    return supabase().rpc(QStringLiteral("get_courses_v2"), args);
}

QJsonArray summaries(const QJsonValue &rows)
{
    QJsonArray out;
    // Each row passes through CourseSummary, so the cached page holds image_url, numeric prices
    // and plain booleans instead of the raw columns.
    for (const QJsonValue &r : rows.toArray())
        out.append(CourseSummary::fromJson(r.toObject()).toJson());
    return out;
}

QCoro::Task<QJsonValue> fetchCoursesPage(CourseFilters filters, int pageIndex)
{
    // The page index from the paging machinery becomes p_offset through coursesRpcArgs; for
    // example, page 2 reads from offset 100.
    const PostgrestResponse res = co_await coursesCall(coursesRpcArgs(filters, pageIndex, signedInUserId())).exec();
    co_return summaries(res.value());
}

QJsonObject comingSoonArgs(const QString &userId)
{
    // This is one fixed request of up to 100 rows from offset 0; the list is not paged, so rows
    // past the first 100 are never fetched.
    QJsonObject args { { QStringLiteral("p_offset"), 0 }, { QStringLiteral("p_limit"), 100 },
        { QStringLiteral("p_is_coming_soon"), true } };
    if (!userId.isEmpty())
        args.insert(QStringLiteral("p_user_id"), userId);
    return args;
}

QJsonArray comingSoonList(const QJsonValue &rows)
{
    QJsonArray out;
    for (const QJsonValue &r : rows.toArray())
        out.append(ComingSoonCourse::fromJson(r.toObject()).toJson());
    return out;
}

QCoro::Task<QJsonValue> fetchComingSoon()
{
    const PostgrestResponse res = co_await coursesCall(comingSoonArgs(signedInUserId())).exec();
    // Errors are logged and rethrown, so the query ends in its error state instead of caching an
    // empty list.
    if (res.error) {
        logError(QStringLiteral("useGetAllComingSoonCourses"), QStringLiteral("Error fetching coming soon courses:"),
            *res.error);
        throw *res.error;
    }
    co_return comingSoonList(res.data);
}

QJsonValue numericId(const QString &id)
{
    // Digit text goes to the service as a number, so "42" becomes 42; anything unparseable, such
    // as "abc", is sent unchanged as text.
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

PostgrestBuilder noticesCall(const QString &courseId)
{
    return supabase()
        .from(QStringLiteral("course"))
        .select(QStringLiteral("notices"))
        .eq(QStringLiteral("id"), numericId(courseId))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .single();
}

QCoro::Task<QJsonValue> fetchNotices(QString courseId)
{
    // Without an id no request is made and the notices list is empty.
    if (courseId.isEmpty())
        co_return QJsonArray();
    const PostgrestResponse res = co_await noticesCall(courseId).exec();
    // This code is answered with an empty list instead of an error; every other outcome goes
    // through res.value().
    if (res.error && res.error->code == QLatin1String("PGRST116"))
        co_return QJsonArray();
    // A missing or non-array notices column also yields an empty array through toArray().
    co_return res.value().toObject().value(QLatin1String("notices")).toArray();
}

PostgrestBuilder statsCall(const QString &courseId)
{
    return supabase().rpc(
        QStringLiteral("get_course_stats"), QJsonObject { { QStringLiteral("p_course_id"), numericId(courseId) } });
}

QCoro::Task<QJsonValue> fetchStats(QString courseId)
{
    const PostgrestResponse res = co_await statsCall(courseId).exec();
    // Errors are rethrown as BackendError carrying the message, code and status.
    if (res.error)
        throw BackendError(res.error->message, res.error->code, res.error->status);
    co_return CourseStats::fromJson(res.data).toJson();
}

PostgrestBuilder enrolledCall(const QString &userId)
{
    return supabase()
        .from(QStringLiteral("course_enrollment"))
        .select(QStringLiteral("expiry_date, is_active, course:course_id(id, title, sub_title, image_path, tags)"))
        .eq(QStringLiteral("user_id"), userId)
        .eq(QStringLiteral("is_active"), true)
        .is(QStringLiteral("deleted_at"), QJsonValue::Null);
}

QJsonArray keptEnrolled(const QJsonValue &rows)
{
    QJsonArray out;
    // The clock is read once, so every row is judged against the same instant.
    const QDateTime now = accessNow();
    for (const QJsonValue &r : rows.toArray()) {
        const QJsonObject row = r.toObject();
        // Rows rejected by keepsEnrolledRow are dropped, and a kept row contributes only its
        // embedded course, never the enrollment fields.
        if (keepsEnrolledRow(row, now))
            out.append(EnrolledCourse::fromJson(embeddedObject(row.value(QLatin1String("course")))).toJson());
    }
    return out;
}

QCoro::Task<QJsonValue> fetchEnrolled()
{
    // Unlike the listing, which reads the session directly, these reads await
    // getAuthenticatedUserId before querying.
    const QString userId = co_await getAuthenticatedUserId();
    const PostgrestResponse res = co_await enrolledCall(userId).exec();
    co_return keptEnrolled(res.value());
}

PostgrestBuilder detailsCall(const QString &userId)
{
    return supabase()
        .from(QStringLiteral("course_enrollment"))
        .select(QStringLiteral(
            "id, enrollment_date, expiry_date, is_active, course:course_id(id, title, sub_title, image_path, tags)"))
        .eq(QStringLiteral("user_id"), userId)
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .order(QStringLiteral("created_at"), false);
}

QJsonArray detailRows(const QJsonValue &rows)
{
    QJsonArray out;
    for (const QJsonValue &r : rows.toArray()) {
        QJsonObject row = r.toObject();
        // The whole enrollment row is kept, and only its course is replaced by a single object,
        // since the embed may arrive as a list.
        row.insert(QStringLiteral("course"), embeddedObject(row.value(QLatin1String("course"))));
        out.append(row);
    }
    return out;
}

QCoro::Task<QJsonValue> fetchDetails()
{
    const QString userId = co_await getAuthenticatedUserId();
    const PostgrestResponse res = co_await detailsCall(userId).exec();
    co_return detailRows(res.value());
}

PostgrestBuilder categoriesCall()
{
    return supabase()
        .from(QStringLiteral("category"))
        .select(QStringLiteral("id, parent_id, category_name, description, image_path, order, short_code"))
        .eq(QStringLiteral("visibility"), true)
        .is(QStringLiteral("deleted_at"), QJsonValue::Null);
}

QCoro::Task<QJsonValue> fetchCategories()
{
    const PostgrestResponse res = co_await categoriesCall().exec();
    // The flat visible rows are nested into a tree before caching, so consumers receive roots with
    // their children already attached.
    co_return categoryTreeJson(buildCategoryTree(res.value().toArray()));
}

PostgrestBuilder allTiersCall(const QJsonArray &ids)
{
    return supabase()
        .from(QStringLiteral("course_pricing_tiers"))
        .select(QStringLiteral("id, course_id, price, is_active, order"))
        .in(QStringLiteral("course_id"), ids)
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .order(QStringLiteral("order"));
}

QJsonArray activeTierIds(const QJsonArray &tiers)
{
    QJsonArray ids;
    for (const QJsonValue &t : tiers) {
        // A missing or non-boolean is_active counts as inactive.
        if (t.toObject().value(QLatin1String("is_active")).toBool(false))
            ids.append(t.toObject().value(QLatin1String("id")));
    }
    return ids;
}

QJsonObject allFalse(const QJsonArray &courseIds)
{
    QJsonObject out;
    for (const QJsonValue &id : courseIds) {
        // Ids whose text is empty are skipped and duplicates collapse into one key, leaving one
        // false entry per usable id.
        const QString key = idText(id);
        if (!key.isEmpty())
            out.insert(key, false);
    }
    return out;
}

QCoro::Task<QJsonValue> flagsValue(QJsonArray ids)
{
    // Wraps the flags object as a QJsonValue so this fetch has the Task<QJsonValue> shape the
    // other query functions return.
    co_return QJsonValue(co_await fetchCoursePromotionFlagsForCourseIds(ids));
}

} // namespace

QJsonObject CourseFilters::toJson() const
{
    // Undefined category ids are written as null, so the cache key built from this object always
    // has the same fields.
    return { { QStringLiteral("level1CategoryId"),
                 level1CategoryId.isUndefined() ? QJsonValue(QJsonValue::Null) : level1CategoryId },
        { QStringLiteral("level2CategoryId"),
            level2CategoryId.isUndefined() ? QJsonValue(QJsonValue::Null) : level2CategoryId },
        { QStringLiteral("filterPrice"), filterPrice }, { QStringLiteral("filterStatus"), filterStatus },
        { QStringLiteral("includeHidden"), includeHidden } };
}

QJsonObject coursesRpcArgs(const CourseFilters &f, int pageIndex, const QString &userId)
{
    // pageIndex 2 gives p_offset 100 and p_limit 50. The filters' includeHidden drives
    // p_only_hidden, while p_include_hidden is always sent as false.
    QJsonObject args { { QStringLiteral("p_offset"), COURSES_PAGE_SIZE * pageIndex },
        { QStringLiteral("p_limit"), COURSES_PAGE_SIZE }, { QStringLiteral("p_only_hidden"), f.includeHidden },
        { QStringLiteral("p_include_hidden"), false } };
    // A category id counts only when it is not null, not undefined and not an empty string.
    auto present = [](const QJsonValue &v) {
        return !v.isNull() && !v.isUndefined() && !(v.isString() && v.toString().isEmpty());
    };
    // The second-level category wins when both are set; with neither set, no p_category_id is
    // sent.
    if (present(f.level2CategoryId))
        args.insert(QStringLiteral("p_category_id"), f.level2CategoryId);
    else if (present(f.level1CategoryId))
        args.insert(QStringLiteral("p_category_id"), f.level1CategoryId);
    // "all" or any other value leaves p_is_free out, so no price filter applies; the status filter
    // below follows the same pattern.
    if (f.filterPrice == QLatin1String("free"))
        args.insert(QStringLiteral("p_is_free"), true);
    else if (f.filterPrice == QLatin1String("paid"))
        args.insert(QStringLiteral("p_is_free"), false);
    if (f.filterStatus == QLatin1String("coming_soon"))
        args.insert(QStringLiteral("p_is_coming_soon"), true);
    else if (f.filterStatus == QLatin1String("available"))
        args.insert(QStringLiteral("p_is_coming_soon"), false);
    if (!userId.isEmpty())
        args.insert(QStringLiteral("p_user_id"), userId);
    return args;
}

QJsonValue nextCoursesPage(const QJsonValue &lastPage, const QJsonArray &allPages)
{
    // With 50 rows per page, a full page after one loaded page yields 1, the index of the next
    // page. A page of 49 rows or fewer yields null, which ends the list, so an exactly full final
    // page costs one more request that comes back shorter.
    if (lastPage.toArray().size() == COURSES_PAGE_SIZE)
        return QJsonValue(qint64(allPages.size()));
    return QJsonValue(QJsonValue::Null);
}

QueryOptions coursesQuery(const CourseFilters &filters)
{
    QueryOptions o;
    // The filters form part of the key, so each filter combination keeps its own pages.
    o.key = QJsonArray { QStringLiteral("courses"), filters.toJson() };
    o.initialPageParam = 0;
    // The filters are captured by value, so the page function keeps the filters the query was
    // built with.
    o.pageFn = [filters](const QJsonValue &page) { return fetchCoursesPage(filters, page.toInt()); };
    o.getNextPageParam = nextCoursesPage;
    return o;
}

QueryOptions comingSoonCoursesQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("courses"), QStringLiteral("coming-soon") };
    o.fn = fetchComingSoon;
    return o;
}

QueryOptions courseNoticesQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("courses"), QStringLiteral("notices"), courseId };
    // No enabled flag is set here; an empty id is handled inside fetchNotices, which returns []
    // without a request.
    o.fn = [courseId]() { return fetchNotices(courseId); };
    return o;
}

QueryOptions courseStatsQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("course-stats"), courseId };
    o.fn = [courseId]() { return fetchStats(courseId); };
    // With an empty id the query stays disabled and fetchStats never runs.
    o.enabled = !courseId.isEmpty();
    return o;
}

QueryOptions enrolledCoursesQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("enrolled-courses") };
    o.fn = fetchEnrolled;
    return o;
}

QueryOptions enrollmentDetailsQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("enrollment-details") };
    o.fn = fetchDetails;
    return o;
}

QueryOptions categoryHierarchyQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("category-hierarchy") };
    o.fn = fetchCategories;
    o.staleTime = CATEGORY_TREE_STALE_MS;
    o.gcTime = CATEGORY_TREE_GC_MS;
    return o;
}

QString promotionFlagsKeyPart(const QJsonArray &courseIds)
{
    QSet<QString> seen;
    for (const QJsonValue &id : courseIds) {
        const QString t = idText(id);
        // Ids are deduplicated as text, so 42 and "42" count once and empty ids are dropped.
        if (!t.isEmpty())
            seen.insert(t);
    }
    QStringList list(seen.cbegin(), seen.cend());
    // Sorting as text makes the key independent of input order, so [42, "7", 42] gives "42,7".
    std::sort(list.begin(), list.end());
    return list.join(QLatin1Char(','));
}

QueryOptions promotionFlagsQuery(const QJsonArray &courseIds)
{
    QueryOptions o;
    const QString part = promotionFlagsKeyPart(courseIds);
    o.key = QJsonArray { QStringLiteral("course-promotion-flags-batch"), part };
    QJsonArray ids;
    // The fetch ids are rebuilt from the key part rather than from the input, so the request uses
    // exactly the deduplicated set the key names; numericId turns "42" back into 42.
    for (const QString &id : part.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.append(numericId(id));
    o.fn = [ids]() { return flagsValue(ids); };
    o.staleTime = PROMOTION_FLAGS_STALE_MS;
    // An empty set gives an empty key part and disables the query.
    o.enabled = !part.isEmpty();
    return o;
}

QJsonObject promotionFlags(
    const QJsonArray &courseIds, const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows)
{
    // Every usable id starts false, and each course that coursesWithLiveOffers reports is then set
    // to true.
    QJsonObject flags = allFalse(courseIds);
    for (const QString &course : coursesWithLiveOffers(tiers, liveRows))
        flags.insert(course, true);
    return flags;
}

QJsonObject promotionFlags(
    const QJsonArray &courseIds, const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    // Only discount rows that PromotionRow::liveFromJson keeps for the given instant take part.
    return promotionFlags(courseIds, PricingTier::listFromJson(tiers), PromotionRow::liveFromJson(discountRows, now));
}

QCoro::Task<QJsonObject> fetchCoursePromotionFlagsForCourseIds(QJsonArray courseIds)
{
    // Input with no usable id returns the empty object without any request.
    const QJsonObject none = allFalse(courseIds);
    if (none.isEmpty())
        co_return none;
    const PostgrestResponse tiers = co_await allTiersCall(courseIds).exec();
    // Each failure path below returns the all-false map instead of throwing, so reading flags
    // never fails the query.
    if (tiers.error || tiers.data.toArray().isEmpty())
        co_return none;
    // Discounts are read only for active tiers; with no active tier, no second request is made.
    const QJsonArray tierIds = activeTierIds(tiers.data.toArray());
    if (tierIds.isEmpty())
        co_return none;
    const PostgrestResponse rows = co_await promotionDiscountsCall(tierIds).exec();
    if (rows.error)
        co_return none;
    // All the tiers read, not only the active ones, are passed on with the discount rows; the
    // clock is read once here for the liveness check.
    co_return promotionFlags(courseIds, tiers.data.toArray(), rows.data.toArray(), accessNow());
}

void refreshEnrollmentAccessQueries(QueryClient &client, EnrollmentStatusCache &cache)
{
    // The status cache is emptied before any key is invalidated.
    cache.clearEnrollmentCache();
    for (const char *key : { "enrollment-details", "enrolled-courses", "pending-course-payments",
             "pending-payments-count", "payment-history", "weekly-exam-schedule" })
        client.invalidateQueries(QJsonArray { QString::fromLatin1(key) });
}

QJsonValue flipVote(const QJsonValue &comingSoon, const QJsonValue &courseId, bool hasVoted)
{
    // Anything other than an array, such as a missing cached value, is returned unchanged.
    if (!comingSoon.isArray())
        return comingSoon;
    QJsonArray list = comingSoon.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject c = list.at(i).toObject();
        // Ids compare as text, so a cached 42 matches a courseId of "42", and every matching entry
        // is updated.
        if (idText(c.value(QLatin1String("id"))) != idText(courseId))
            continue;
        c.insert(QStringLiteral("user_has_voted"), !hasVoted);
        // When hasVoted is true a vote is removed, so 5 becomes 4; when false one is added, so 5
        // becomes 6. A missing vote_count counts as 0.
        c.insert(QStringLiteral("vote_count"), c.value(QLatin1String("vote_count")).toDouble() + (hasVoted ? -1 : 1));
        list.replace(i, c);
    }
    return list;
}

namespace {

PostgrestBuilder voteCall(const QJsonValue &courseId, const QString &userId, bool hasVoted)
{
    PostgrestBuilder b = supabase().from(QStringLiteral("course_vote"));
    // If the user has voted, the row for this course and user is deleted; otherwise a new row is
    // inserted.
    if (hasVoted)
        b.remove().eq(QStringLiteral("course_id"), courseId).eq(QStringLiteral("user_id"), userId);
    else
        b.insert(QJsonObject { { QStringLiteral("course_id"), courseId }, { QStringLiteral("user_id"), userId } });
    return b;
}

QJsonArray comingSoonKey()
{
    return QJsonArray { QStringLiteral("courses"), QStringLiteral("coming-soon") };
}

QJsonArray coursesKey()
{
    return QJsonArray { QStringLiteral("courses") };
}

} // namespace

QCoro::Task<void> toggleCourseVote(QJsonValue courseId, bool hasVoted)
{
    const QString userId = signedInUserId();
    // Without a session the call fails before it touches the cache.
    if (userId.isEmpty())
        throw BackendError(QStringLiteral("User not authenticated"));
    QueryClient &qc = queryClient();
    // Running "courses" queries are cancelled before the snapshot is taken and changed.
    qc.cancelQueries(coursesKey());
    // The snapshot is kept for rollback; only array data is flipped and later restored.
    const QJsonValue previous = qc.getQueryData(comingSoonKey());
    if (previous.isArray())
        qc.setQueryData(comingSoonKey(), flipVote(previous, courseId, hasVoted));
    const PostgrestResponse res = co_await voteCall(courseId, userId, hasVoted).exec();
    // On failure the snapshot is put back, undoing the optimistic flip.
    if (res.error && previous.isArray())
        qc.setQueryData(comingSoonKey(), previous);
    // Invalidation runs whether the write succeeded or failed, and before any error is rethrown.
    qc.invalidateQueries(coursesKey());
    if (res.error)
        throw *res.error;
}

PostgrestBuilder promotionDiscountsCall(const QJsonArray &tierIds)
{
    return supabase()
        .from(QStringLiteral("promotion_tier_discounts"))
        .select(QStringLiteral("id, promotion_id, course_pricing_tier_id, discount_type, discount_value, deleted_at, "
                               "promotions(id, title, description, image_path, start_at, end_at, is_active, max_uses, "
                               "uses_count)"))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .in(QStringLiteral("course_pricing_tier_id"), tierIds);
}

} // namespace korvana::courses
