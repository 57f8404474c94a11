/*
 * Drives the two practice screens for QML. The set-up controller turns route parameters into a
 * lesson statistics query, reads the daily quota and course enrollment, and derives every shown
 * value from the quiz state through the QuizSetup functions. The session controller checks the
 * route, loads the questions and hands them to its McqSession. In both, setParams is the entry
 * point: it stores the map, rebuild replaces the queries, and each query change ends in one
 * changed signal after which QML re-reads every property. The set-up keeps a hydration marker, so
 * the quiz state is seeded from statistics once per lesson and enrollment rather than on each
 * refresh.
 */
#include "PracticeScreens.h"

#include "AccessRules.h"
#include "CourseServices.h"
#include "Query.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace korvana::practice {

// QuizSetupController

QuizSetupController::QuizSetupController(QObject *parent)
    : QObject(parent)
{
    // The quota query lives as long as the controller and is not rebuilt with the route; its
    // answers only re-run refresh.
    m_quotaQuery = new Query(dailyQuotaQuery(), this);
    connect(m_quotaQuery, &Query::changed, this, &QuizSetupController::refresh);
    // Enrollment changes arrive for any course, so the lambda refreshes only for the current
    // course; courseId is read when the signal fires, so it follows later route changes.
    connect(&courses::useEnrollmentStatusCache(), &courses::EnrollmentStatusCache::changed, this,
        [this](const QString &course) {
            if (course == courseId())
                refresh();
        });
}

void QuizSetupController::setParams(const QVariantMap &p)
{
    m_params = p;
    // The route is parsed before rebuild runs, because rebuild and everything after it read the
    // lesson, course and past filters from m_route.
    m_route = SetupRoute::fromParams(p);
    emit paramsChanged();
    rebuild();
}

void QuizSetupController::setAppLanguage(const QString &l)
{
    m_appLanguage = l;
    emit changed();
}

void QuizSetupController::rebuild()
{
    // Asks the cache to check enrollment for the course; the answer comes back through the changed
    // connection made in the constructor.
    if (!courseId().isEmpty())
        courses::useEnrollmentStatusCache().checkAndCacheEnrollment(courseId());
    // The old statistics query is dropped with deleteLater; the QPointer clears itself once the
    // query is deleted.
    if (m_statsQuery)
        m_statsQuery->deleteLater();
    // Clearing the marker and the ready flag forces maybeHydrate to seed the state again for the
    // new route, even when the lesson is the same.
    m_hydratedFor.clear();
    m_ready = false;
    // With no lesson no statistics query is made, and state() reports noLesson.
    if (!m_route.lessonId.isEmpty()) {
        LessonStatsVariables v { m_route.lessonId, courseId(), m_route.past };
        m_statsQuery = new Query(lessonStatsQuery(v), this);
        connect(m_statsQuery, &Query::changed, this, &QuizSetupController::refresh);
    }
    refresh();
}

bool QuizSetupController::enrolled() const
{
    // A value given to setLoaded takes precedence over the one read from the cache.
    return m_enrolledOverride ? *m_enrolledOverride : m_enrolled;
}

void QuizSetupController::setLoaded(
    const std::optional<LessonStats> &stats, const std::optional<DailyQuota> &quota, bool isEnrolled)
{
    m_stats = stats;
    m_quota = quota;
    // Setting the override also freezes refresh: from then on it stops reading the queries and the
    // cache, so the loaded values stay.
    m_enrolledOverride = isEnrolled;
    maybeHydrate();
    emit changed();
}

void QuizSetupController::refresh()
{
    if (!m_enrolledOverride) {
        // Asking may answer at once and report a change: read it here, never while QML evaluates.
        const QString course = courseId();
        // Enrolled only when there is a course and enrollmentStatusCounts accepts its cached
        // status; an empty course id is never enrolled.
        m_enrolled = !course.isEmpty()
            && courses::enrollmentStatusCounts(courses::useEnrollmentStatusCache().getEnrollmentStatus(course));
        // Stats and quota are reset first, so a failed, pending or non-object answer leaves them
        // empty instead of keeping a previous lesson's values.
        m_stats.reset();
        if (m_statsQuery && m_statsQuery->isSuccess() && m_statsQuery->json().isObject())
            m_stats = LessonStats::fromJson(m_statsQuery->json().toObject());
        m_quota.reset();
        if (m_quotaQuery && m_quotaQuery->json().isObject())
            m_quota = DailyQuota::fromJson(m_quotaQuery->json().toObject());
    }
    maybeHydrate();
    emit changed();
}

void QuizSetupController::maybeHydrate()
{
    // Without statistics there is nothing to seed from, so the state stays not ready.
    if (!m_stats)
        return;
    // Example: lesson 42 opened while enrolled gives "42:enrolled"; if enrollment later lapses the
    // marker becomes "42:free", differs, and the state is hydrated again under the new access.
    const QString marker = m_route.lessonId + (enrolled() ? QStringLiteral(":enrolled") : QStringLiteral(":free"));
    if (marker == m_hydratedFor)
        return;
    m_hydratedFor = marker;
    // hydrate receives the current state together with the statistics and the enrollment.
    m_state = hydrate(m_state, *m_stats, enrolled());
    m_ready = true;
}

QString QuizSetupController::state() const
{
    if (m_route.lessonId.isEmpty())
        return QStringLiteral("noLesson");
    // Query status is consulted only when data comes from the queries; values from setLoaded have
    // no pending or error phase.
    if (!m_enrolledOverride && m_statsQuery) {
        if (m_statsQuery->isError())
            return QStringLiteral("error");
        if (m_statsQuery->isPending())
            return QStringLiteral("loading");
    }
    // Stats can also be missing after a successful query whose answer was not an object, which
    // also counts as an error.
    if (!m_stats)
        return QStringLiteral("error");
    return m_ready ? QStringLiteral("ready") : QStringLiteral("preparing");
}

QVariantMap QuizSetupController::statsMap() const
{
    return m_stats ? m_stats->toJson().toVariantMap() : QVariantMap();
}

QVariant QuizSetupController::quota() const
{
    return m_quota ? QVariant(m_quota->toJson().toVariantMap()) : QVariant();
}

int QuizSetupController::maxAllowed() const
{
    return calculateMaxAllowed(m_stats, m_state.questionSource, enrolled(), remainingCount(m_quota));
}

int QuizSetupController::questionCount() const
{
    return validatedCount(m_state.questionCount, m_ready, maxAllowed());
}

int QuizSetupController::shownCount() const
{
    // When nothing can be chosen (cap below 1) or the lesson is locked, the screen shows the cap
    // itself instead of the validated count.
    return maxAllowed() < 1 || !access() ? maxAllowed() : questionCount();
}

QString QuizSetupController::questionSource() const
{
    return validatedSource(m_state.questionSource, m_ready, m_stats);
}

QString QuizSetupController::countNote() const
{
    const auto remaining = remainingCount(m_quota);
    // Example: 5 questions left today and maxAllowed 5 means the quota set the cap, so the quota
    // note wins over the size note.
    if (remaining && *remaining == maxAllowed())
        return QStringLiteral("Limited to %1 questions due to your daily quota.").arg(*remaining);
    // Otherwise a note appears only when the lesson has more questions than one session may hold.
    if (available() > LIMIT_QUESTIONS_COUNT)
        return QStringLiteral("You can study up to %1 questions at a time out of %2.")
            .arg(maxAllowed())
            .arg(available());
    return {};
}

bool QuizSetupController::canStart() const
{
    if (!access())
        return false;
    // An exhausted quota still lets Start be pressed, so startUrl can raise the daily limit dialog
    // instead of opening a session.
    return questionCount() >= 1 || quotaExhausted();
}

void QuizSetupController::setQuestionCount(int count)
{
    if (!access())
        return;
    m_state = quizReducer(m_state, { QuizAction::SetCount, { { QStringLiteral("questionCount"), count } } });
    emit changed();
}

void QuizSetupController::setMistakesOnly(bool on)
{
    // The switch is ignored without access, without statistics, or when the lesson has no mistakes
    // to practise.
    if (!access() || !m_stats || m_stats->mistakes == 0)
        return;
    m_state = quizReducer(m_state,
        { QuizAction::SetSource,
            { { QStringLiteral("questionSource"), on ? QStringLiteral("mistakes") : QStringLiteral("all") } } });
    emit changed();
}

void QuizSetupController::setLanguage(const QString &language)
{
    m_state = quizReducer(m_state, { QuizAction::SetLanguage, { { QStringLiteral("language"), language } } });
    emit changed();
}

QString QuizSetupController::startUrl()
{
    if (!canStart())
        return {};
    // Checked after canStart: in this case no address is returned, and QML is asked to open the
    // daily limit dialog.
    if (quotaExhausted()) {
        emit dailyLimitRequested();
        return {};
    }
    QuizState s = m_state;
    // The effective language goes into a copy, so m_state keeps an empty choice and goes on
    // following the app language.
    s.language = language();
    // Source and count come from the validated getters, not the raw state, so the session receives
    // the values the screen showed.
    const QVariantMap p = sessionRouteParams(m_route, s, questionSource(), questionCount(), courseId());
    QUrlQuery q;
    for (auto it = p.begin(); it != p.end(); ++it)
        q.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value().toString())));
    return QStringLiteral("/mcq/session?") + q.toString(QUrl::FullyEncoded);
}

// McqSessionController

McqSessionController::McqSessionController(QObject *parent)
    : QObject(parent)
    , m_session(new McqSession(this))
{
    // Created once; onQuota watches it to open the daily limit dialog.
    m_quotaQuery = new Query(dailyQuotaQuery(), this);
    connect(m_quotaQuery, &Query::changed, this, &McqSessionController::onQuota);
    // The session's leave request is passed straight out to QML.
    connect(m_session, &McqSession::leave, this, &McqSessionController::leaveRequested);
}

bool McqSessionController::validLimit(const QString &limit)
{
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    // Digits only, then above zero: "12" passes; "0", "-3", "1.5" and "" fail; a digit string too
    // long for qint64 converts to 0 and fails too.
    return whole.match(limit).hasMatch() && limit.toLongLong() > 0;
}

void McqSessionController::setParams(const QVariantMap &p)
{
    m_params = p;
    emit paramsChanged();
    rebuild();
}

void McqSessionController::setAppLanguage(const QString &l)
{
    m_appLanguage = l;
    emit changed();
}

void McqSessionController::rebuild()
{
    if (m_questions)
        m_questions->deleteLater();
    const QString lessonId = m_params.value(QStringLiteral("lessonId")).toString();
    const QString limit = m_params.value(QStringLiteral("limit")).toString();
    const QString source = m_params.value(QStringLiteral("source")).toString();
    m_session->setLessonId(lessonId);
    m_session->setLessonTitle(m_params.value(QStringLiteral("title")).toString());
    // The validity check in state() reads only the parameters, so an invalid route creates no
    // query and does not open the session.
    if (state() != QLatin1String("invalid")) {
        const SetupRoute route = SetupRoute::fromParams(m_params);
        QuestionVariables v;
        v.lessonId = lessonId;
        v.source = source;
        // The limit is capped at 200: "50" asks for 50 questions, "500" for 200.
        v.limit = int(std::min<qint64>(limit.toLongLong(), 200));
        v.past = route.past;
        v.paperCode = route.paperCode;
        m_questions = new Query(questionsQuery(v), this);
        connect(m_questions, &Query::changed, this, [this] {
            // Only a successful answer reaches the session; failures and empty lists show through
            // state() instead.
            if (m_questions->isSuccess())
                m_session->setRawQuestions(m_questions->json().toArray());
            emit changed();
        });
        m_session->open();
    }
    emit changed();
}

QString McqSessionController::state() const
{
    const QString lessonId = m_params.value(QStringLiteral("lessonId")).toString();
    const QString source = m_params.value(QStringLiteral("source")).toString();
    if (lessonId.isEmpty() || source.isEmpty() || !validLimit(m_params.value(QStringLiteral("limit")).toString()))
        return QStringLiteral("invalid");
    // Loading also covers the time before any answer has arrived.
    if (!m_questions || m_questions->isPending())
        return QStringLiteral("loading");
    // A failed load and a successful but empty list both read as empty.
    if (m_questions->isError() || m_questions->json().toArray().isEmpty())
        return QStringLiteral("empty");
    return QStringLiteral("active");
}

QString McqSessionController::displayLanguage() const
{
    // Precedence: the language picked during the session, then the route's language, then the app
    // language.
    if (!m_displayLanguage.isEmpty())
        return m_displayLanguage;
    const QString route = m_params.value(QStringLiteral("language")).toString();
    return route.isEmpty() ? m_appLanguage : route;
}

void McqSessionController::setDisplayLanguage(const QString &l)
{
    m_displayLanguage = l;
    emit changed();
}

QVariant McqSessionController::quota() const
{
    return m_quotaQuery && m_quotaQuery->json().isObject() ? m_quotaQuery->data() : QVariant();
}

void McqSessionController::onQuota()
{
    if (m_quotaQuery && m_quotaQuery->json().isObject()) {
        const DailyQuota q = DailyQuota::fromJson(m_quotaQuery->json().toObject());
        // The flag is only turned on here and only turned off by closeDailyLimit, so a later
        // answer that is not exhausted does not hide an open dialog.
        if (q.isExhausted() && !m_dailyLimitOpen) {
            m_dailyLimitOpen = true;
        }
    }
    emit changed();
}

void McqSessionController::closeDailyLimit()
{
    // Closing the dialog always ends in a leave request as well.
    m_dailyLimitOpen = false;
    emit changed();
    emit leaveRequested();
}

} // namespace korvana::practice
