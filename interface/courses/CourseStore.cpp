/*
 * Loads one course's detail from the backend and caches it per course id. The detail is built from
 * the hierarchy call, the active pricing tiers, the coming-soon flag and, when there are tiers,
 * the promotion context. Each cached entry keeps a status, an error, every hierarchy node by id,
 * and the set of open accordion items. fetchCourseData makes a first load and refreshCourseData
 * reloads while the old data stays shown; both go through fetchOnce. Before awaiting, each records
 * the user and generation, and drops its answer if either moved on or the store died. Every change
 * emits changed with the course id, or an empty id when all were cleared.
 */
#include "CourseStore.h"

#include "BackendError.h"
#include "CourseRecords.h"
#include "Log.h"
#include "PaymentQueries.h"
#include "SupabaseClient.h"

#include <QJsonArray>
#include <QPointer>

namespace korvana::courses {

namespace {

// Walks depth first, storing a parent before its children. A node whose id appears again replaces
// the earlier one in the hash.
void flattenInto(const QJsonArray &nodes, QHash<QString, QJsonObject> &out)
{
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        out.insert(idText(n.value(QLatin1String("id"))), n);
        flattenInto(n.value(QLatin1String("children")).toArray(), out);
    }
}

// "42" is sent as the number 42. Text that does not parse as an integer is sent unchanged as a
// string.
QJsonValue numericId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

PostgrestBuilder hierarchyCall(const QString &courseId)
{
    return supabase().rpc(QStringLiteral("get_course_hierarchy_v2"),
        QJsonObject { { QStringLiteral("p_course_id"), numericId(courseId) } });
}

PostgrestBuilder tiersCall(const QString &courseId)
{
    return supabase()
        .from(QStringLiteral("course_pricing_tiers"))
        .select()
        .eq(QStringLiteral("course_id"), numericId(courseId))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .eq(QStringLiteral("is_active"), true)
        .order(QStringLiteral("order"));
}

PostgrestBuilder comingSoonCall(const QString &courseId)
{
    return supabase()
        .from(QStringLiteral("course"))
        .select(QStringLiteral("is_coming_soon"))
        .eq(QStringLiteral("id"), numericId(courseId))
        .maybeSingle();
}

} // namespace

QHash<QString, QJsonObject> flattenNodes(const QJsonArray &children)
{
    QHash<QString, QJsonObject> out;
    flattenInto(children, out);
    return out;
}

// `order` is read as a number, and a missing one reads as -1 so it never matches. Tiers ordered 2,
// 0, 1 give the second tier; tiers ordered 1, 2 give the first.
QJsonValue defaultPricingTier(const QJsonArray &tiers)
{
    for (const QJsonValue &t : tiers) {
        if (t.toObject().value(QLatin1String("order")).toDouble(-1) == 0)
            return t;
    }
    return tiers.isEmpty() ? QJsonValue(QJsonValue::Null) : tiers.first();
}

QJsonObject courseDetail(
    const QJsonValue &answer, const QJsonArray &tiers, const QJsonValue &promotionContext, bool isComingSoon)
{
    // A list answer uses its first element. Anything without an object under `course` is rejected
    // before any field is added.
    QJsonObject holder = answer.isArray() ? answer.toArray().first().toObject() : answer.toObject();
    if (!holder.value(QLatin1String("course")).isObject())
        throw BackendError(QStringLiteral("Invalid hierarchy data format received"));
    QJsonObject course = holder.value(QLatin1String("course")).toObject();
    course.insert(QStringLiteral("pricing_tiers"), tiers);
    course.insert(QStringLiteral("default_pricing_tier"), defaultPricingTier(tiers));
    course.insert(QStringLiteral("promotion_context"), promotionContext);
    // The hierarchy's `children` are copied under `modules` as well, and the original `children`
    // key is kept.
    course.insert(QStringLiteral("modules"), course.value(QLatin1String("children")).toArray());
    course.insert(QStringLiteral("is_coming_soon"), isComingSoon);
    return course;
}

QCoro::Task<QJsonObject> CourseStore::fetchFromBackend(QString courseId)
{
    // Started together, awaited in turn: the three requests run in parallel.
    auto hierarchy = hierarchyCall(courseId).exec();
    auto tiers = tiersCall(courseId).exec();
    auto comingSoon = comingSoonCall(courseId).exec();
    const PostgrestResponse h = co_await std::move(hierarchy);
    const PostgrestResponse t = co_await std::move(tiers);
    const PostgrestResponse c = co_await std::move(comingSoon);
    // Only the hierarchy is required: its error is logged and rethrown. A tier error is only
    // logged and leaves an empty tier list. A failed coming-soon query reads as false.
    if (h.error) {
        logError(QStringLiteral("fetchCourseHierarchyV2"), QStringLiteral("Error fetching hierarchy v2:"), *h.error);
        throw *h.error;
    }
    QJsonArray tierRows;
    if (t.error)
        logError(QStringLiteral("useCourseStore"), QStringLiteral("Failed to fetch pricing tiers:"), *t.error);
    else
        tierRows = t.data.toArray();
    const bool isComingSoon = !c.error && c.data.toObject().value(QLatin1String("is_coming_soon")).toBool(false);
    // Not a conditional expression around co_await: g++ 12 destroys its temporaries twice.
    QJsonValue context(QJsonValue::Null);
    // The promotion context is fetched only when there are tiers; otherwise it stays null in the
    // detail.
    if (!tierRows.isEmpty())
        context = co_await fetchCoursePromotionContext(tierRows);
    co_return courseDetail(h.data, tierRows, context, isComingSoon);
}

CourseStore::CourseStore(QObject *parent, Fetcher fetcher)
    : QObject(parent)
    , m_fetcher(fetcher ? std::move(fetcher) : Fetcher(&CourseStore::fetchFromBackend))
{
}

void CourseStore::setActiveUser(const QString &userId)
{
    // QString equality treats null and empty as equal, so nullness is compared as well. Moving
    // between a signed-out user (null) and an empty id still resets the store.
    if (userId == m_userId && userId.isNull() == m_userId.isNull())
        return;
    // Raising the generation makes every fetch still in flight discard its answer when it returns.
    ++m_generation;
    m_userId = userId;
    m_courses.clear();
    emit changed(QString());
}

void CourseStore::reset()
{
    // Clears every course and invalidates in-flight fetches, but keeps the current user.
    ++m_generation;
    m_courses.clear();
    emit changed(QString());
}

QCoro::Task<CourseStore::Fetched> CourseStore::fetchOnce(QString courseId)
{
    Fetched out;
    try {
        out.detail = co_await m_fetcher(courseId);
    } catch (const BackendError &e) {
        out.error = e.message.isEmpty() ? QStringLiteral("Unknown error") : e.message;
    } catch (...) {
        out.error = QStringLiteral("Unknown error");
    }
    co_return out;
}

QCoro::Task<void> CourseStore::fetchCourseData(QString courseId)
{
    // A course that is loading or loaded is left alone. A missing or failed course is fetched, so
    // calling this again retries after an error.
    if (const CourseEntry *e = courseById(courseId);
        e && (e->status == QLatin1String("loading") || e->status == QLatin1String("success")))
        co_return;
    const QString user = m_userId;
    const quint64 generation = m_generation;
    CourseEntry loading;
    loading.status = QStringLiteral("loading");
    // The loading entry replaces any earlier one, dropping that entry's error and its open
    // accordion items.
    m_courses.insert(courseId, loading);
    emit changed(courseId);
    QPointer<CourseStore> self(this);
    const Fetched fetched = co_await fetchOnce(courseId);
    // During the await the store may be destroyed, the user changed or the generation raised. In
    // any of these cases the answer is discarded.
    if (!self || user != m_userId || generation != m_generation)
        co_return;
    CourseEntry done;
    if (fetched.error) {
        done.status = QStringLiteral("error");
        done.error = *fetched.error;
    } else {
        done.status = QStringLiteral("success");
        done.data = fetched.detail;
        done.flatNodes = flattenNodes(fetched.detail.value(QLatin1String("children")).toArray());
    }
    m_courses.insert(courseId, done);
    emit changed(courseId);
}

QCoro::Task<void> CourseStore::refreshCourseData(QString courseId)
{
    auto it = m_courses.find(courseId);
    // Only an existing entry that is neither loading nor already refreshing is refreshed. An error
    // entry can be refreshed into success.
    if (it == m_courses.end() || it->status == QLatin1String("loading") || it->isRefreshing)
        co_return;
    it->isRefreshing = true;
    emit changed(courseId);
    const QString user = m_userId;
    const quint64 generation = m_generation;
    QPointer<CourseStore> self(this);
    const Fetched fetched = co_await fetchOnce(courseId);
    if (!self || user != m_userId || generation != m_generation)
        co_return;
    // The entry is looked up again because the hash may have been modified during the await, which
    // makes the earlier iterator unusable.
    it = m_courses.find(courseId);
    if (it == m_courses.end())
        co_return;
    it->isRefreshing = false;
    if (fetched.error) {
        it->error = *fetched.error; // the previous data stays shown
    } else {
        it->status = QStringLiteral("success");
        it->data = fetched.detail;
        it->error.clear();
        it->flatNodes = flattenNodes(fetched.detail.value(QLatin1String("children")).toArray());
    }
    emit changed(courseId);
}

void CourseStore::toggleAccordionItem(const QString &courseId, const QString &nodeId)
{
    auto it = m_courses.find(courseId);
    if (it == m_courses.end())
        return;
    // remove returns false when the id was not in the set, and the id is then added. A second call
    // with the same id closes the item again.
    if (!it->expandedItems.remove(nodeId))
        it->expandedItems.insert(nodeId);
    emit changed(courseId);
}

void CourseStore::clearExpandedItems(const QString &courseId)
{
    auto it = m_courses.find(courseId);
    if (it == m_courses.end())
        return;
    it->expandedItems.clear();
    emit changed(courseId);
}

const CourseEntry *CourseStore::courseById(const QString &courseId) const
{
    auto it = m_courses.constFind(courseId);
    return it == m_courses.constEnd() ? nullptr : &it.value();
}

QJsonObject CourseStore::courseModuleNode(const QString &courseId, const QString &nodeId) const
{
    const CourseEntry *e = courseById(courseId);
    // An unknown course or an unknown node id both give an empty object.
    return e ? e->flatNodes.value(nodeId) : QJsonObject();
}

QVariantMap CourseStore::entry(const QString &courseId) const
{
    const CourseEntry *e = courseById(courseId);
    if (!e)
        return {};
    // The ids are sorted so their order does not depend on the set's hash order.
    QStringList expanded(e->expandedItems.cbegin(), e->expandedItems.cend());
    expanded.sort();
    return { { QStringLiteral("status"), e->status }, { QStringLiteral("data"), e->data.toVariantMap() },
        { QStringLiteral("error"), e->error }, { QStringLiteral("isRefreshing"), e->isRefreshing },
        { QStringLiteral("expandedItems"), expanded } };
}

} // namespace korvana::courses
