/*
 * Holds the backend reads and writes for checkout and payments. Each fetch builds a query on one
 * table through the shared client, awaits it and shapes the rows, and each QueryOptions factory
 * pairs a cache key with its fetch so callers can cache and invalidate by key. Tier rows from
 * fetchActiveTiers feed fetchCoursePromotionContext, which is why the course and checkout reads
 * always get tiers before the promotion context. Every payments read is filtered to the signed-in
 * user's id at the time the query is built. The screenshot upload and the submission call form the
 * write side that the payment handler uses.
 */
#include "PaymentQueries.h"

#include "AccessRules.h"
#include "CourseQueries.h"
#include "Clock.h"
#include "CourseRecords.h"
#include "CourseStore.h"
#include "Log.h"
#include "PaymentRecords.h"
#include "Pricing.h"
#include "SupabaseClient.h"

namespace korvana::courses {

namespace {

// Ids that parse as whole numbers are sent as numbers, so "42" becomes 42. Anything else, an empty
// id included, is sent as the original string.
QJsonValue numericId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

// The id is read each time a payments query is built, not cached.
QString signedInUserId()
{
    return supabase().auth().currentSession().user.id;
}

// Returns rows that have a null deleted_at and is_active true, sorted by the tiers' order column.
PostgrestBuilder tiersCall(const QString &courseId)
{
    return supabase()
        .from(QStringLiteral("course_pricing_tiers"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("course_id"), numericId(courseId))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .eq(QStringLiteral("is_active"), true)
        .order(QStringLiteral("order"));
}

// single() asks for exactly one row, so a missing course comes back as an error; fetchCheckoutData
// looks for code PGRST116 in that error.
PostgrestBuilder courseCall(const QString &courseId, const QString &columns)
{
    return supabase()
        .from(QStringLiteral("course"))
        .select(columns)
        .eq(QStringLiteral("id"), numericId(courseId))
        .single();
}

// Every payments read is filtered to the signed-in user. count and head are passed through to
// select, so the count query asks for a total only.
PostgrestBuilder paymentsCall(
    const QString &columns, PostgrestBuilder::Count count = PostgrestBuilder::Count::None, bool head = false)
{
    return supabase()
        .from(QStringLiteral("payments"))
        .select(columns, count, head)
        .eq(QStringLiteral("user_id"), signedInUserId());
}

// The course and tier requests are both started before either is awaited, so they run side by
// side. The promotion context needs the tier rows and waits for them, and the default tier is
// picked from those same rows.
QCoro::Task<QJsonValue> fetchPaymentCourse(QString courseId)
{
    auto course = courseCall(courseId, QStringLiteral("id, title")).exec();
    auto tiers = fetchActiveTiers(courseId);
    const PostgrestResponse c = co_await std::move(course);
    QJsonArray tierRows = co_await std::move(tiers);
    QJsonObject out = c.value().toObject();
    out.insert(QStringLiteral("pricing_tiers"), tierRows);
    out.insert(QStringLiteral("default_pricing_tier"), defaultPricingTier(tierRows));
    out.insert(QStringLiteral("promotion_context"), co_await fetchCoursePromotionContext(tierRows));
    co_return out;
}

QCoro::Task<QJsonValue> fetchHistory()
{
    // Returns rows newest first (created_at descending) with soft-deleted rows left out and the
    // course embedded through course_id. The rows are then normalised into display records.
    const PostgrestResponse res = co_await paymentsCall(
        QStringLiteral("id, status, amount, currency, created_at, payment_screenshot_path, discount_amount, "
                       "applied_promotion_id, verification_notes, course:course_id(id, title, image_path)"))
                                      .is(QStringLiteral("deleted_at"), QJsonValue::Null)
                                      .order(QStringLiteral("created_at"), false)
                                      .exec();
    co_return paymentHistory(res.value().toArray());
}

QCoro::Task<QJsonValue> fetchPendingCourses()
{
    // Selects only course ids; pendingCourseIds then collapses repeats, so several pending
    // payments for one course yield one id.
    const PostgrestResponse res = co_await paymentsCall(QStringLiteral("course_id"))
                                      .eq(QStringLiteral("status"), QStringLiteral("pending_verification"))
                                      .is(QStringLiteral("deleted_at"), QJsonValue::Null)
                                      .exec();
    co_return pendingCourseIds(res.value().toArray());
}

QCoro::Task<QJsonValue> fetchPendingCount()
{
    // With head and an exact count, the response carries the number and no rows. An error is
    // thrown, a missing count is reported as 0, and the count is returned as a JSON number.
    const PostgrestResponse res = co_await paymentsCall(QStringLiteral("*"), PostgrestBuilder::Count::Exact, true)
                                      .eq(QStringLiteral("status"), QStringLiteral("pending_verification"))
                                      .is(QStringLiteral("deleted_at"), QJsonValue::Null)
                                      .exec();
    if (res.error)
        throw *res.error;
    co_return double(res.count.value_or(0));
}

// Keeps the code and status but substitutes a generic message when the backend gave none.
BackendError checkoutFailure(const BackendError &e)
{
    return BackendError(
        e.message.isEmpty() ? QStringLiteral("Failed to load checkout data") : e.message, e.code, e.status);
}

// promotion_context starts as null and is filled in only when the course has tiers.
QJsonObject checkoutData(const QJsonObject &course, const QJsonArray &tiers)
{
    return QJsonObject { { QStringLiteral("course"), course }, { QStringLiteral("pricing_tiers"), tiers },
        { QStringLiteral("promotion_context"), QJsonValue(QJsonValue::Null) } };
}

} // namespace

QCoro::Task<QJsonArray> fetchActiveTiers(QString courseId)
{
    const PostgrestResponse res = co_await tiersCall(courseId).exec();
    co_return res.value().toArray();
}

// Collects the tier ids that have a text form; tiers without one are skipped, and with no ids at
// all there is no read. A read failure is logged and turned into null instead of thrown, so the
// caller still gets tiers without offers. The context is computed against accessNow, the same
// clock the order summary uses.
QCoro::Task<QJsonValue> fetchCoursePromotionContext(QJsonArray tiers)
{
    QJsonArray ids;
    for (const QJsonValue &t : tiers) {
        const QJsonValue id = t.toObject().value(QLatin1String("id"));
        if (!idText(id).isEmpty())
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    const PostgrestResponse res = co_await promotionDiscountsCall(ids).exec();
    if (res.error) {
        logError(QStringLiteral("fetchCoursePromotionContext"), QStringLiteral("fetchCoursePromotionContext:"),
            res.error->message);
        co_return QJsonValue(QJsonValue::Null);
    }
    co_return promotionContextFrom(tiers, res.data.toArray(), accessNow());
}

// Both requests are started before either is awaited. The course response is checked first, so a
// missing course wins over a tier error: PGRST116 gives "Course not found", then any other course
// error, then any tier error, the last two through checkoutFailure.
QCoro::Task<QJsonObject> fetchCheckoutData(QString courseId)
{
    if (courseId.isEmpty())
        throw BackendError(QStringLiteral("Missing course ID"));
    auto course = courseCall(courseId, QStringLiteral("id, title, benefits")).exec();
    auto tiers = tiersCall(courseId).exec();
    const PostgrestResponse c = co_await std::move(course);
    const PostgrestResponse t = co_await std::move(tiers);
    if (c.error && c.error->code == QLatin1String("PGRST116"))
        throw BackendError(QStringLiteral("Course not found"), c.error->code, c.error->status);
    if (c.error)
        throw checkoutFailure(*c.error);
    if (t.error)
        throw checkoutFailure(*t.error);
    const QJsonArray tierRows = t.data.toArray();
    QJsonObject out = checkoutData(c.data.toObject(), tierRows);
    if (!tierRows.isEmpty())
        out.insert(QStringLiteral("promotion_context"), co_await fetchCoursePromotionContext(tierRows));
    co_return out;
}

// The query is disabled for an empty course id, and its key carries the id so each course is
// cached on its own.
QueryOptions paymentCourseQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("course-metadata-payment"), courseId };
    o.fn = [courseId]() { return fetchPaymentCourse(courseId); };
    o.enabled = !courseId.isEmpty();
    return o;
}

// The path embeds the user id and the current millisecond, so user u1 at 12345 ms gives
// screenshots/u1_pmt_12345.jpg. With upsert false an existing object is not overwritten, and the
// path reported by storage is preferred over the one requested.
QCoro::Task<QString> uploadPaymentScreenshot(QString userId, QByteArray jpeg)
{
    const QString path = paymentScreenshotPath(userId, Clock::instance().nowMs());
    StorageUploadOptions options;
    options.contentType = QStringLiteral("image/jpeg");
    options.cacheControl = QStringLiteral("3600");
    options.upsert = false;
    const StorageResult res = co_await supabase().storage().from(QStringLiteral("payment")).upload(path, jpeg, options);
    if (res.error) {
        logError(QStringLiteral("uploadPaymentScreenshot"), QStringLiteral("Supabase Upload Error:"), *res.error);
        throw *res.error;
    }
    co_return res.path.isEmpty() ? path : res.path;
}

// Passes the args unchanged to handle_pmt_submission_v2 and returns the response's value.
QCoro::Task<QJsonValue> submitPayment(QJsonObject args)
{
    const PostgrestResponse res = co_await supabase().rpc(QStringLiteral("handle_pmt_submission_v2"), args).exec();
    co_return res.value();
}

// This query has no enabled flag, so it runs whenever it is used.
QueryOptions paymentHistoryQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("payment-history") };
    o.fn = []() { return fetchHistory(); };
    return o;
}

QueryOptions pendingCoursePaymentsQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("pending-course-payments") };
    o.fn = []() { return fetchPendingCourses(); };
    return o;
}

QueryOptions pendingPaymentsCountQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("pending-payments-count") };
    o.fn = []() { return fetchPendingCount(); };
    return o;
}

} // namespace korvana::courses
