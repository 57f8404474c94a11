/*
 * Runs the backend requests for likes, question reports and app ratings, and holds the QObject
 * state that QML screens drive them through. The row builders are plain functions returning the
 * JSON written to each table. The coroutine operations read the signed-in user, send one request
 * and throw its error as a BackendError. ReportForm, RateForm, ContentFeedbackState and RatingFlow
 * keep their screen state, emit changed after each change, and call a replaceable function that
 * otherwise reaches the real backend, so tests can swap the requests. Each of their coroutines
 * keeps a QPointer to itself across the co_await and stops if the object was destroyed meanwhile.
 */
#include "FeedbackOperations.h"

#include "AuthProvider.h"
#include "Clock.h"
#include "Log.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace korvana::practice {

namespace {

QString signedInUser()
{
    // Empty when no one is signed in, which callers treat as not authenticated.
    return supabase().auth().currentSession().user.id;
}

QJsonObject likeRow(const QString &questionId, const QString &userId)
{
    return { { QStringLiteral("question_id"), questionId }, { QStringLiteral("user_id"), userId } };
}

PostgrestBuilder likeDelete(const QString &questionId, const QString &userId)
{
    return supabase()
        .from(QStringLiteral("question_likes"))
        .remove()
        .eq(QStringLiteral("question_id"), questionId)
        .eq(QStringLiteral("user_id"), userId);
}

PostgrestBuilder likeInsert(const QString &questionId, const QString &userId)
{
    return supabase()
        .from(QStringLiteral("question_likes"))
        .upsert(likeRow(questionId, userId), QStringLiteral("question_id,user_id"), true);
}

PostgrestBuilder feedbackUpsert(const QJsonObject &row)
{
    // One feedback row per user: a second submission updates the first instead of adding a row.
    return supabase().from(QStringLiteral("app_feedbacks")).upsert(row, QStringLiteral("user_id"));
}

PostgrestBuilder hasRatedCall(const QString &userId)
{
    return supabase()
        .from(QStringLiteral("app_feedbacks"))
        .select(QStringLiteral("id"))
        .eq(QStringLiteral("user_id"), userId)
        .maybeSingle();
}

QCoro::Task<QJsonValue> fetchHasRated()
{
    const QString userId = signedInUser();
    // No user counts as not rated. A failed request is logged and also gives false, so this query
    // never throws.
    if (userId.isEmpty())
        co_return false;
    const PostgrestResponse res = co_await hasRatedCall(userId).exec();
    if (res.error) {
        logError(QStringLiteral("useHasUserRated"), QStringLiteral("Error checking rating status:"), *res.error);
        co_return false;
    }
    co_return res.data.isObject();
}

} // namespace

const QList<ReportReason> &questionReportReasons()
{
    // Several labels share a value (three map to INCORRECT_ANSWER), so the chosen label also goes
    // into user_comment through reportComment.
    static const QList<ReportReason> reasons {
        { QStringLiteral("Incorrect Question"), QStringLiteral("INCORRECT_ANSWER") },
        { QStringLiteral("Incorrect Answer"), QStringLiteral("INCORRECT_ANSWER") },
        { QStringLiteral("Multiple Correct Answers"), QStringLiteral("INCORRECT_ANSWER") },
        { QStringLiteral("Ambiguous or Confusing"), QStringLiteral("AMBIGUOUS_OR_CONFUSING") },
        { QStringLiteral("Typo or Grammar"), QStringLiteral("OTHER") },
        { QStringLiteral("Outdated Question"), QStringLiteral("IRRELEVANT_OR_INAPPROPRIATE") },
        { QStringLiteral("Irrelevant or Inappropriate"), QStringLiteral("IRRELEVANT_OR_INAPPROPRIATE") },
        { QStringLiteral("Others"), QStringLiteral("OTHER") },
    };
    return reasons;
}

const QList<ReportReason> &subjectiveReportReasons()
{
    static const QList<ReportReason> reasons {
        { QStringLiteral("Wrong / Incomplete Answer"), QStringLiteral("WRONG_OR_INCOMPLETE_ANSWER") },
        { QStringLiteral("Question Error"), QStringLiteral("QUESTION_ERROR") },
        { QStringLiteral("Formatting or Media Issue"), QStringLiteral("FORMATTING_OR_MEDIA_ISSUE") },
        { QStringLiteral("Typo or Grammar Issue"), QStringLiteral("TYPO_OR_GRAMMAR") },
        { QStringLiteral("Other"), QStringLiteral("OTHER") },
    };
    return reasons;
}

QString questionReasonValue(const QString &label)
{
    for (const ReportReason &r : questionReportReasons())
        if (r.label == label)
            return r.value;
    return {};
}

static QString subjectiveReasonValue(const QString &label)
{
    for (const ReportReason &r : subjectiveReportReasons())
        if (r.label == label)
            return r.value;
    return {};
}

QString reportComment(const QString &label, const QString &details)
{
    // Trimming drops the trailing space when details are empty: "Others" and "" give "[Reason:
    // Others]".
    return QStringLiteral("[Reason: %1] %2").arg(label, details).trimmed();
}

QJsonObject questionReportRow(const QJsonObject &question, const QString &label, const QString &details,
    const QString &selectedAnswerId, const QString &userId)
{
    // question_id comes from the question's "id" field, and the whole question is stored as the
    // snapshot. An empty selected answer is written as JSON null.
    return { { QStringLiteral("question_id"), question.value(QLatin1String("id")) },
        { QStringLiteral("report_reason"), questionReasonValue(label) },
        { QStringLiteral("user_comment"), reportComment(label, details) },
        { QStringLiteral("user_selected_answer_id"),
            selectedAnswerId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(selectedAnswerId) },
        { QStringLiteral("question_snapshot"), question }, { QStringLiteral("user_id"), userId },
        { QStringLiteral("status"), QStringLiteral("PENDING") } };
}

QJsonObject subjectiveReportRow(const QString &subjectiveQuestionId, const QJsonValue &snapshot, const QString &label,
    const QString &details, const QString &userId)
{
    return { { QStringLiteral("subjective_question_id"), subjectiveQuestionId },
        { QStringLiteral("report_reason"), subjectiveReasonValue(label) },
        { QStringLiteral("user_comment"), reportComment(label, details) },
        { QStringLiteral("question_snapshot"), snapshot.isUndefined() ? QJsonValue(QJsonValue::Null) : snapshot },
        { QStringLiteral("user_id"), userId }, { QStringLiteral("status"), QStringLiteral("PENDING") } };
}

QJsonObject feedbackRow(int rating, const QString &feedback, const QString &userId)
{
    const QString text = feedback.trimmed();
    return { { QStringLiteral("user_id"), userId }, { QStringLiteral("rating"), rating },
        { QStringLiteral("feedback"), text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text) },
        { QStringLiteral("platform"), QStringLiteral("web") } };
}

qint64 accountAgeDays(const QDateTime &createdAt, const QDateTime &now)
{
    // The absolute difference makes argument order irrelevant; rounding up counts any part day as
    // a whole one, so 14 days and 1 hour gives 15.
    const double ms = std::abs(double(createdAt.msecsTo(now)));
    return qint64(std::ceil(ms / 86'400'000.0));
}

bool offersRating(const QDateTime &createdAt, const QDateTime &now)
{
    // An invalid creation date never offers the rating; otherwise the rounded-up age must reach 15
    // days.
    return createdAt.isValid() && accountAgeDays(createdAt, now) >= RATING_MIN_ACCOUNT_DAYS;
}

QCoro::Task<void> likeQuestion(QString questionId, QString userId, bool currentlyLiked)
{
    // The request is chosen before the co_await: g++ 12 mishandles conditional expressions in one.
    PostgrestBuilder call = currentlyLiked ? likeDelete(questionId, userId) : likeInsert(questionId, userId);
    const PostgrestResponse res = co_await call.exec();
    if (res.error) {
        logError(QStringLiteral("LikeMutation"),
            currentlyLiked ? QStringLiteral("Delete Error:") : QStringLiteral("Insert Error:"), *res.error);
        // Logged and then thrown again, so a caller such as ContentFeedbackState::like can undo
        // its optimistic state.
        throw *res.error;
    }
}

QCoro::Task<void> reportQuestion(QJsonObject question, QString label, QString details, QString selectedAnswerId)
{
    const QString userId = signedInUser();
    // Without a user, this throws before any request is sent.
    if (userId.isEmpty())
        throw BackendError(QStringLiteral("User not authenticated"));
    const PostgrestResponse res = co_await supabase()
                                      .from(QStringLiteral("question_report"))
                                      .insert(questionReportRow(question, label, details, selectedAnswerId, userId))
                                      .exec();
    if (res.error)
        throw *res.error;
}

QCoro::Task<void> reportSubjectiveQuestion(QString id, QJsonValue snapshot, QString label, QString details)
{
    const QString userId = signedInUser();
    if (userId.isEmpty())
        throw BackendError(QStringLiteral("User not authenticated"));
    const PostgrestResponse res = co_await supabase()
                                      .from(QStringLiteral("subjective_question_report"))
                                      .insert(subjectiveReportRow(id, snapshot, label, details, userId))
                                      .exec();
    if (res.error)
        throw *res.error;
}

QCoro::Task<void> submitFeedback(int rating, QString feedback)
{
    const QString userId = signedInUser();
    if (userId.isEmpty())
        throw BackendError(QStringLiteral("User not logged in"));
    const PostgrestResponse res = co_await feedbackUpsert(feedbackRow(rating, feedback, userId)).exec();
    if (res.error)
        throw *res.error;
}

QueryOptions hasUserRatedQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("has-user-rated") };
    // The query resolves to a JSON boolean, and staleTime lets a cached answer be reused for 5
    // minutes.
    o.fn = []() { return fetchHasRated(); };
    o.staleTime = HAS_USER_RATED_STALE_MS;
    return o;
}

// ReportForm

ReportForm::ReportForm(QObject *parent)
    : QObject(parent)
{
}

void ReportForm::setSubjective(bool s)
{
    m_subjective = s;
    // The reason list differs between the two kinds, so switching kind drops the chosen reason and
    // details.
    clear();
}

QStringList ReportForm::reasons() const
{
    QStringList out;
    for (const ReportReason &r : m_subjective ? subjectiveReportReasons() : questionReportReasons())
        out << r.label;
    return out;
}

void ReportForm::setReason(const QString &label)
{
    if (m_submitting)
        return;
    // Picking the chosen reason again deselects it. Input is ignored while a submission runs.
    m_reason = m_reason == label ? QString() : label;
    m_reasonError.clear();
    emit changed();
}

void ReportForm::setDetails(const QString &text)
{
    if (m_submitting)
        return;
    m_details = text.left(MAX_REPORT_DETAILS);
    emit changed();
}

bool ReportForm::canSubmit() const
{
    // Details alone enable submitting, but send still needs a reason and reports reasonError when
    // there is none.
    return !m_submitting && (!m_reason.isEmpty() || !m_details.trimmed().isEmpty());
}

void ReportForm::clear()
{
    m_reason.clear();
    m_details.clear();
    m_reasonError.clear();
    m_submitting = false;
    emit changed();
}

void ReportForm::submit(const QVariantMap &question, const QString &selectedAnswerId)
{
    // The coroutine's result is not awaited: submit returns at once and the outcome arrives
    // through succeeded, failed and changed.
    send(QJsonObject::fromVariantMap(question), selectedAnswerId);
}

QCoro::Task<bool> ReportForm::send(QJsonObject question, QString selectedAnswerId)
{
    if (!canSubmit())
        co_return false;
    if (m_reason.isEmpty()) {
        m_reasonError = QStringLiteral("Please select a reason.");
        emit changed();
        co_return false;
    }
    QPointer<ReportForm> self(this);
    m_submitting = true;
    emit changed();
    QString failure;
    try {
        // An injected sender takes precedence. A subjective report sends the question's "id", read
        // through QVariant as a string, and the whole question as its snapshot.
        if (m_sender)
            co_await m_sender(question, m_reason, m_details, selectedAnswerId);
        else if (m_subjective)
            co_await reportSubjectiveQuestion(
                question.value(QLatin1String("id")).toVariant().toString(), question, m_reason, m_details);
        else
            co_await reportQuestion(question, m_reason, m_details, selectedAnswerId);
    } catch (const BackendError &e) {
        // Any empty error message becomes "Failed to submit report", through this line or the
        // next; a non-empty message is shown as given.
        failure = e.message.isEmpty() && m_subjective ? QStringLiteral("Failed to submit report") : e.message;
        if (failure.isEmpty())
            failure = QStringLiteral("Failed to submit report");
    }
    // If the form was destroyed during the request, nothing of it is touched.
    if (!self)
        co_return false;
    m_submitting = false;
    if (!failure.isEmpty()) {
        toasts().showErrorMessage(failure);
        emit changed();
        emit failed(failure);
        co_return false;
    }
    toasts().showSuccessMessage(QStringLiteral("Success"), QStringLiteral("Thanks for your feedback!"));
    emit succeeded();
    // After success, clear empties the fields, resets submitting and emits changed.
    clear();
    co_return true;
}

// RateForm

RateForm::RateForm(QObject *parent)
    : QObject(parent)
    , m_open([](const QString &url) { QDesktopServices::openUrl(QUrl(url)); })
{
}

void RateForm::setRating(int r)
{
    // Clamped to 0 through 5: 7 becomes 5 and -1 becomes 0. A rating of 0 counts as none chosen,
    // so canContinue is false.
    m_rating = std::clamp(r, 0, 5);
    emit changed();
}

void RateForm::setFeedback(const QString &f)
{
    m_feedback = f.left(MAX_REPORT_DETAILS);
    emit changed();
}

void RateForm::setStoreListingUrl(const QString &url)
{
    // An empty address keeps the current listing.
    if (!url.isEmpty())
        m_listing = url;
    emit changed();
}

void RateForm::reset()
{
    m_step = 1;
    m_rating = 0;
    m_feedback.clear();
    m_sending = false;
    emit changed();
}

void RateForm::back()
{
    m_step = 1;
    emit changed();
}

void RateForm::continueRating()
{
    if (!canContinue())
        return;
    // Four or five stars send the rating with no feedback text. The coroutine holds its own
    // QPointer, and the listing opens after the send returns, whatever its result, unless the form
    // is gone by then.
    if (m_rating >= 4) {
        QPointer<RateForm> self(this);
        [](QPointer<RateForm> form, int rating) -> QCoro::Task<void> {
            co_await form->send(rating, QString());
            if (form)
                form->m_open(form->m_listing);
        }(self, m_rating);
        return;
    }
    // One to three stars go to the feedback step instead of sending.
    m_step = 2;
    emit changed();
}

void RateForm::submitFeedbackText()
{
    if (canSubmit())
        send(m_rating, m_feedback);
}

QCoro::Task<bool> RateForm::send(int rating, QString feedback)
{
    QPointer<RateForm> self(this);
    m_sending = true;
    emit changed();
    bool ok = true;
    try {
        if (m_sender)
            co_await m_sender(rating, feedback);
        else
            co_await submitFeedback(rating, feedback);
    } catch (const BackendError &e) {
        ok = false;
        logError(QStringLiteral("RateModal"), QStringLiteral("Failed to submit rating"), e);
    }
    if (!self)
        co_return ok;
    m_sending = false;
    emit changed();
    // On success, succeeded is emitted before closeRequested.
    if (ok) {
        emit succeeded();
        emit closeRequested();
    }
    co_return ok;
}

// ContentFeedbackState

ContentFeedbackState::ContentFeedbackState(QObject *parent)
    : QObject(parent)
    , m_liker([](QString q, QString u, bool liked) { return likeQuestion(q, u, liked); })
    , m_user([] { return signedInUser(); })
{
}

void ContentFeedbackState::setItemId(const QString &id)
{
    m_item = id;
    // Changing the item resets the state to the item's initial liked state.
    m_state = m_initial ? QStringLiteral("good") : QString();
    emit changed();
}

void ContentFeedbackState::setInitiallyLiked(bool liked)
{
    m_initial = liked;
    m_state = m_initial ? QStringLiteral("good") : QString();
    emit changed();
}

void ContentFeedbackState::thumbsUp()
{
    like();
}

void ContentFeedbackState::thumbsDown()
{
    // A thumbs down only marks "bad" and asks for the report sheet; it sends no request.
    m_state = QStringLiteral("bad");
    emit changed();
    emit reportRequested();
}

QCoro::Task<void> ContentFeedbackState::like()
{
    const QString before = m_state;
    const bool wasGood = before == QLatin1String("good");
    // Optimistic: the state flips before the request, and the request's result decides whether it
    // stays.
    m_state = wasGood ? QString() : QStringLiteral("good");
    emit changed();
    const QString user = m_user();
    if (user.isEmpty()) {
        // Without a user, the state is cleared rather than restored to the earlier value.
        m_state.clear();
        emit changed();
        emit notice(QStringLiteral("warning"), QStringLiteral("Login required"));
        co_return;
    }
    QPointer<ContentFeedbackState> self(this);
    bool ok = true;
    try {
        // wasGood is passed as currentlyLiked, so a liked item is unliked by deleting its row.
        co_await m_liker(m_item, user, wasGood);
    } catch (const BackendError &) {
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        // A failed request restores the state from before the optimistic flip.
        m_state = before;
        emit changed();
        emit notice(QStringLiteral("danger"), QStringLiteral("Failed to update status"));
    } else if (!wasGood) {
        emit notice(QStringLiteral("success"), QStringLiteral("Thank you for your feedback!"));
    }
}

// RatingFlow

RatingFlow::RatingFlow(QObject *parent)
    : QObject(parent)
    , m_hasRated([]() -> QCoro::Task<bool> {
        // Goes through the query client, so a cached answer inside the stale time spares a
        // request.
        const QJsonValue v = co_await queryClient().fetchQuery(hasUserRatedQuery());
        co_return v.toBool();
    })
    , m_createdAt([]() -> QCoro::Task<QDateTime> {
        // created_at comes from the session's raw user record; a missing or unparsable value gives
        // an invalid date, which offersRating rejects.
        const QString created
            = supabase().auth().currentSession().user.raw.value(QLatin1String("created_at")).toString();
        co_return QDateTime::fromString(created, Qt::ISODateWithMs);
    })
{
}

void RatingFlow::triggerRatingFlow()
{
    trigger();
}

QCoro::Task<void> RatingFlow::trigger()
{
    QPointer<RatingFlow> self(this);
    bool rated = false;
    try {
        // A failed check counts as not rated, so the flow goes on to the account-age test.
        rated = co_await m_hasRated();
    } catch (const BackendError &) {
        rated = false;
    }
    if (!self)
        co_return;
    if (rated) {
        emit done();
        co_return;
    }
    QDateTime created;
    try {
        created = co_await m_createdAt();
    } catch (const BackendError &e) {
        // The error is logged and the date stays invalid, so the flow ends with done.
        logError(QStringLiteral("useRatingFlow"), QStringLiteral("Error checking account age"), e);
    }
    if (!self)
        co_return;
    if (offersRating(created, Clock::instance().now())) {
        m_visible = true;
        emit changed();
    } else {
        emit done();
    }
}

void RatingFlow::handleModalClose()
{
    // Marks the cached answer stale, so the next trigger asks the backend again.
    queryClient().invalidateQueries({ QStringLiteral("has-user-rated") });
    m_visible = false;
    emit changed();
    emit done();
}

void RatingFlow::handleRateSuccess()
{
    queryClient().invalidateQueries({ QStringLiteral("has-user-rated") });
}

} // namespace korvana::practice
