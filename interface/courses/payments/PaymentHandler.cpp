/*
 * Drives the payment proof submission. The screen feeds in the course, the chosen tier and a
 * prepared picture; submit uploads the picture once, sends the order summary computed at that
 * moment to the payment service, and then either reports success with a confirmation address or
 * handles the refusal. Every outside effect goes through the Operations callbacks, so
 * backendOperations supplies the live ones and other callers can substitute their own. After each
 * await, the shared m_alive flag (cleared by the destructor) and m_open (cleared by close) are
 * checked, so a destroyed or closed screen is not touched or notified.
 */
#include "PaymentHandler.h"

#include "AccessRules.h"
#include "BackendError.h"
#include "ErrorReporter.h"
#include "PaymentQueries.h"
#include "QueryClient.h"
#include "SupabaseClient.h"

#include <QUrl>
#include <QUrlQuery>

namespace korvana::courses {

namespace {

// Takes the English of a localised {en, np} object and falls back to the np entry when en is
// missing or empty. A plain string is returned unchanged, and any other JSON value gives an empty
// string.
QString englishText(const QJsonValue &text)
{
    if (text.isObject()) {
        const QString en = text.toObject().value(QLatin1String("en")).toString();
        return en.isEmpty() ? text.toObject().value(QLatin1String("np")).toString() : en;
    }
    return text.toString();
}

// Tiers are read first because the promotion context is computed from those rows. The result holds
// only the two keys that submit merges back into m_course.
QCoro::Task<QJsonObject> reloadFromBackend(QString courseId)
{
    QJsonObject out;
    const QJsonArray tiers = co_await fetchActiveTiers(courseId);
    out.insert(QStringLiteral("pricing_tiers"), tiers);
    out.insert(QStringLiteral("promotion_context"), co_await fetchCoursePromotionContext(tiers));
    co_return out;
}

// (Plain functions: braced lists cannot be built inside coroutine bodies with GCC 12.)
QJsonObject submissionArgs(
    const QString &courseId, const QJsonValue &tierId, const QString &path, const OrderSummary &s)
{
    // The course id is sent as a number, and toLongLong gives 0 for a non-numeric id. Amount,
    // discount and promotion ids all come from one OrderSummary, so what is sent matches the total
    // shown at submission time.
    return QJsonObject { { QStringLiteral("p_course_id"), QJsonValue(courseId.toLongLong()) },
        { QStringLiteral("p_pricing_tier_id"), tierId }, { QStringLiteral("p_screenshot_path"), path },
        { QStringLiteral("p_amount"), s.finalPrice.toJson() },
        { QStringLiteral("p_discount_amount"), s.savingsAmount.toJson() },
        { QStringLiteral("p_applied_promotion_id"), s.appliedPromotionId },
        { QStringLiteral("p_applied_promotion_tier_discount_id"), s.appliedPromotionTierDiscountId } };
}

// These are the tags and extras attached to a logged submission failure: the component and action,
// plus the course and tier that failed.
sentry::Context failureContext(const QString &courseId, const QJsonValue &tierId)
{
    sentry::Context context;
    context.tags = { { QStringLiteral("component"), QStringLiteral("payment") },
        { QStringLiteral("action"), QStringLiteral("submit-failed") } };
    context.extra = { { QStringLiteral("courseId"), courseId }, { QStringLiteral("tierId"), idText(tierId) } };
    return context;
}

} // namespace

// The title is percent-encoded before it is added, so characters such as '&', '=' or spaces in a
// title cannot split the query. The amount uses decimalText, for example 636.65.
QString paymentSuccessPath(Money amount, const QString &courseTitle, const QString &currency)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("amount"), amount.decimalText());
    q.addQueryItem(QStringLiteral("courseTitle"), QString::fromUtf8(QUrl::toPercentEncoding(courseTitle)));
    q.addQueryItem(QStringLiteral("currency"), currency);
    return QStringLiteral("/payments/success?") + q.toString(QUrl::FullyEncoded);
}

// Either signal is enough on its own: a hint of price_changed, or the code PT410 even when the
// hint is absent.
bool isPriceChangedRefusal(const QString &code, const QString &hint)
{
    return hint == QLatin1String("price_changed") || code == QLatin1String("PT410");
}

// Each callback is wired to the live backend. The lambdas capture nothing, so these operations do
// not depend on the handler that holds them.
PaymentHandler::Operations PaymentHandler::backendOperations()
{
    Operations ops;
    ops.upload = [](QString userId, QByteArray jpeg) { return uploadPaymentScreenshot(userId, jpeg); };
    ops.submit = [](QJsonObject args) { return courses::submitPayment(args); };
    ops.reloadCourse = [](QString courseId) { return reloadFromBackend(courseId); };
    // stillOpen is checked before each key, so closing or destroying the screen skips the
    // remaining refreshes. Each family is invalidated as a one-element key such as
    // ["payment-history"].
    ops.invalidate = [](std::function<bool()> stillOpen) {
        for (const char *key :
            { "enrollment-details", "enrolled-courses", "pending-course-payments", "payment-history" }) {
            if (!stillOpen())
                return;
            queryClient().invalidateQueries(QJsonArray { QString::fromLatin1(key) });
        }
    };
    ops.userId = []() { return supabase().auth().currentSession().user.id; };
    return ops;
}

PaymentHandler::PaymentHandler(QObject *parent, Operations ops)
    : QObject(parent)
    , m_ops(std::move(ops))
{
}

// A suspended submit coroutine holds its own copy of this shared flag. Clearing it tells the
// coroutine, when it resumes, that the handler is gone and its members must not be touched.
PaymentHandler::~PaymentHandler()
{
    *m_alive = false;
}

// Each call replaces the whole course and announces the order again, because the summary is
// derived from the course's tiers and promotion context.
void PaymentHandler::setCourse(const QString &courseId, const QJsonObject &course, bool loaded)
{
    m_courseId = courseId;
    m_course = course;
    m_courseLoaded = loaded;
    emit orderChanged();
}

void PaymentHandler::setTierId(const QJsonValue &tierId)
{
    m_tierId = tierId;
    emit orderChanged();
}

// A pick counts only while the screen is open and its number still equals m_pick. For example,
// beginPick returns 3, the user picks again and gets 4, so the late result for 3 is dropped.
// Accepting a new picture clears m_uploadedPath, so the next submit uploads it instead of reusing
// the earlier stored copy.
bool PaymentHandler::acceptPick(int pick, const PreparedProof &proof)
{
    if (!m_open || pick != m_pick)
        return false;
    if (!proof.ok()) {
        emit notice(QStringLiteral("Unsupported image"), proof.error);
        return false;
    }
    m_proof = proof;
    m_uploadedPath.clear();
    emit imageChanged();
    return true;
}

// The stored path is cleared as well, so any later picture is uploaded afresh.
void PaymentHandler::removeImage()
{
    ++m_pick; // a pick still being prepared no longer counts
    m_proof.reset();
    m_uploadedPath.clear();
    emit imageChanged();
}

QString PaymentHandler::imageSource() const
{
    // Returns a local-file URL for the preview, or an empty string when no picture is held.
    return m_proof ? QUrl::fromLocalFile(m_proof->sourcePath).toString() : QString();
}

// With no course there is nothing to price. Otherwise the summary is derived from the course for
// m_tierId at the given moment.
std::optional<OrderSummary> PaymentHandler::summaryAt(const QDateTime &now) const
{
    if (m_course.isEmpty())
        return std::nullopt;
    return getPaymentOrderSummaryFromCourse(m_course, m_tierId, now);
}

std::optional<OrderSummary> PaymentHandler::orderSummary() const
{
    // The summary is evaluated against the access clock on every read, so the same handler can
    // show a different total once an offer's end has passed.
    return summaryAt(accessNow());
}

QVariantMap PaymentHandler::orderSummaryMap() const
{
    const auto s = orderSummary();
    // Gives an empty map when no summary can be made.
    return s ? s->toJson().toVariantMap() : QVariantMap();
}

void PaymentHandler::setSubmitting(bool on)
{
    // Emits only on a real change, so repeated calls with the same state do not notify the screen
    // again.
    if (m_submitting == on)
        return;
    m_submitting = on;
    emit submittingChanged();
}

void PaymentHandler::submitPayment()
{
    // The returned task is discarded and the coroutine carries on by itself. Its outcome reaches
    // the screen only through signals.
    [[maybe_unused]] auto task = submit();
}

QCoro::Task<void> PaymentHandler::submit()
{
    // While a submission is in flight, a second tap does nothing.
    if (m_submitting)
        co_return;
    const QString userId = m_ops.userId ? m_ops.userId() : QString();
    // A missing picture, user, course id or tier all give the same Missing Details notice, and in
    // each case submitting is never turned on.
    if (!m_proof || userId.isEmpty() || m_courseId.isEmpty() || idText(m_tierId).isEmpty()) {
        emit notice(QStringLiteral("Missing Details"), QStringLiteral("Please select a screenshot to proceed."));
        co_return;
    }
    // The course must have been reported loaded by setCourse before submission, since a course
    // still loading could be priced from incomplete data.
    if (!m_courseLoaded || m_course.isEmpty()) {
        emit notice(QStringLiteral("Could not load course"),
            QStringLiteral("Please wait for the course to finish loading, then try again."));
        co_return;
    }
    // The order as it stands now: an offer that has ended since the screen opened no longer applies.
    const std::optional<OrderSummary> summary = orderSummary();
    if (!summary) {
        emit notice(QStringLiteral("Pricing unavailable"),
            QStringLiteral("Could not resolve this tier. Go back and open payment again."));
        co_return;
    }
    // Announces the order again so the screen shows the summary that is actually being sent.
    emit orderChanged();
    setSubmitting(true);
    sentry::addBreadcrumb(QStringLiteral("Payment submit: course=%1 tier=%2 amount=%3")
                              .arg(m_courseId, idText(m_tierId), summary->finalPrice.decimalText()),
        QStringLiteral("payment"));

    // These copies are taken before the first await. The flag keeps its own reference, and the ids
    // and title stay those of this submission even if setCourse or setTierId run in the meantime.
    const std::shared_ptr<bool> alive = m_alive;
    const QString courseId = m_courseId;
    const QJsonValue tierId = m_tierId;
    const QString title = englishText(m_course.value(QLatin1String("title")));
    std::optional<BackendError> failure;
    try {
        // A picture already stored by an earlier attempt is reused, so a retry after a failed
        // submission does not upload it again. m_uploadedPath is set only after an upload
        // succeeds.
        if (m_uploadedPath.isEmpty()) {
            const QByteArray bytes = m_proof->jpeg;
            const QString stored = co_await m_ops.upload(userId, bytes);
            // The handler may have been destroyed during the upload, so the coroutine returns
            // without touching any member.
            if (!*alive)
                co_return;
            m_uploadedPath = stored;
        }
        const QJsonObject args = submissionArgs(courseId, tierId, m_uploadedPath, *summary);
        co_await m_ops.submit(args);
    } catch (const BackendError &e) {
        failure = e;
    } catch (const std::exception &e) {
        // Any other exception is wrapped into a BackendError carrying its message, so both kinds
        // take the same refusal and error paths below.
        failure = BackendError(QString::fromUtf8(e.what()));
    }
    if (!*alive)
        co_return;
    if (!failure) {
        // The refresh gets a check that turns false once the handler is destroyed or closed.
        if (m_ops.invalidate)
            m_ops.invalidate([this, alive]() { return *alive && m_open; });
        // submitting is cleared before the success signal, and submitted is emitted only while the
        // screen is open.
        setSubmitting(false);
        if (m_open)
            emit submitted(paymentSuccessPath(summary->finalPrice, title));
        co_return;
    }
    // Only a price refusal while the screen is open takes this path. The tiers and promotion
    // context are read again and merged into m_course, and the title and other fields are left as
    // they were.
    if (m_open && isPriceChangedRefusal(failure->code, failure->hint) && m_ops.reloadCourse) {
        // The service judged the order stale: show the price it stands at now.
        try {
            const QJsonObject fresh = co_await m_ops.reloadCourse(courseId);
            if (!*alive)
                co_return;
            m_course.insert(QStringLiteral("pricing_tiers"), fresh.value(QLatin1String("pricing_tiers")));
            m_course.insert(QStringLiteral("promotion_context"), fresh.value(QLatin1String("promotion_context")));
            emit orderChanged();
        } catch (const std::exception &) {
        }
        // A failed reload is ignored: the user still gets the Price changed notice, and the
        // earlier figures stay on screen.
        setSubmitting(false);
        emit notice(QStringLiteral("Price changed"),
            QStringLiteral("The price of this plan has changed. Check the new total and submit again."));
        co_return;
    }
    // Failures are logged and announced only while the screen is open, but submitting is cleared
    // either way.
    if (m_open) {
        const sentry::Context context = failureContext(courseId, tierId);
        sentry::logError(failure->toString(), context);
        emit notice(QStringLiteral("Submission Failed"),
            QStringLiteral("An error occurred while uploading. Please try again."));
    }
    setSubmitting(false);
}

} // namespace korvana::courses
