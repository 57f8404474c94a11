/*
 * Turns the set-up screen's inputs into a session request: route parameters are read into a
 * `SetupRoute`, the course comes from the route or the shared `CourseContext`, and the screen's
 * choices live in a `QuizState` changed only through `quizReducer`. Once lesson statistics arrive,
 * `hydrate` fits the stored source and count to them; the quota and access helpers give the
 * largest count allowed. At start, `validatedSource` and `validatedCount` correct the choices
 * again, and `sessionRouteParams` packs them with the route for the session screen.
 */
#include "QuizSetup.h"

#include <algorithm>

namespace korvana::practice {

// Every field is overwritten, so calling it with the defaults, as `clearContext` does, empties the
// whole context.
void CourseContext::setContext(
    const QString &courseId, const QString &moduleId, const QString &lessonId, const QJsonValue &moduleItem)
{
    currentCourseId = courseId;
    currentModuleId = moduleId;
    currentLessonId = lessonId;
    currentModuleItem = moduleItem;
}

// A function-local static: created on first use and shared by every caller in the process.
CourseContext &CourseContext::instance()
{
    static CourseContext context;
    return context;
}

// Missing keys read as empty strings through `toString`, so every text field is always set.
SetupRoute SetupRoute::fromParams(const QVariantMap &p)
{
    SetupRoute r;
    auto text = [&](const char *name) { return p.value(QLatin1String(name)).toString(); };
    r.lessonId = text("lessonId");
    r.title = text("title");
    r.courseId = text("courseId");
    // Copied only when the key is present, so an absent flag keeps the `PastFilters` default
    // instead of becoming a converted empty variant.
    if (p.contains(QStringLiteral("isPastQuestion")))
        r.past.isPastQuestion = QJsonValue::fromVariant(p.value(QStringLiteral("isPastQuestion")));
    r.past.pastExamYear = text("pastExamYear");
    r.past.pastCommission = text("pastCommission");
    r.past.pastLevel = text("pastLevel");
    r.past.pastServiceSector = text("pastServiceSector");
    r.past.pastOrgCode = text("pastOrgCode");
    // Read here but left out of the session parameters built below.
    r.paperCode = text("paperCode");
    return r;
}

QString setupCourseId(const SetupRoute &route, const CourseContext &context)
{
    return route.courseId.isEmpty() ? context.currentCourseId : route.courseId;
}

bool isEnrolledStatus(const QString &courseId, const QVariant &status)
{
    // Only a real boolean true counts: a string "true", an integer 1 or an invalid variant all
    // give false, as does an empty course id.
    return !courseId.isEmpty() && status.typeId() == QMetaType::Bool && status.toBool();
}

// Works on a copy and returns it. The Set actions write their key unconditionally, so a missing
// key yields 0 or an empty string; Hydrate overwrites only the keys it carries and leaves the
// others as they were.
QuizState quizReducer(QuizState state, const QuizAction &action)
{
    const QVariantMap &v = action.values;
    switch (action.kind) {
    case QuizAction::SetCount:
        state.questionCount = v.value(QStringLiteral("questionCount")).toInt();
        break;
    case QuizAction::SetSource:
        state.questionSource = v.value(QStringLiteral("questionSource")).toString();
        break;
    case QuizAction::SetMode:
        state.studyMode = v.value(QStringLiteral("studyMode")).toString();
        break;
    case QuizAction::SetLanguage:
        state.language = v.value(QStringLiteral("language")).toString();
        break;
    case QuizAction::Hydrate:
        if (v.contains(QStringLiteral("questionCount")))
            state.questionCount = v.value(QStringLiteral("questionCount")).toInt();
        if (v.contains(QStringLiteral("questionSource")))
            state.questionSource = v.value(QStringLiteral("questionSource")).toString();
        if (v.contains(QStringLiteral("studyMode")))
            state.studyMode = v.value(QStringLiteral("studyMode")).toString();
        if (v.contains(QStringLiteral("language")))
            state.language = v.value(QStringLiteral("language")).toString();
        break;
    }
    return state;
}

std::optional<int> remainingCount(const std::optional<DailyQuota> &quota)
{
    // No quota loaded and an unlimited quota both mean no limit; a limited quota with 0 left
    // returns 0, not nothing.
    if (!quota || quota->is_unlimited)
        return std::nullopt;
    return quota->remaining;
}

bool isQuotaExhausted(const std::optional<DailyQuota> &quota)
{
    const auto r = remainingCount(quota);
    // A quota not yet loaded is never exhausted, since `remainingCount` gives nothing for it.
    return r && *r <= 0;
}

bool hasAccess(const std::optional<LessonStats> &stats, bool enrolled)
{
    // No statistics means no access; without enrolment, a lesson with any free questions still
    // grants it.
    return stats && (enrolled || stats->is_free > 0);
}

int poolOf(const LessonStats &stats, const QString &source)
{
    // Any source other than "mistakes" draws from the whole lesson.
    return source == QLatin1String("mistakes") ? stats.mistakes : stats.total;
}

int availableQuestions(const std::optional<LessonStats> &stats, const QString &source, bool enrolled)
{
    if (!stats)
        return 0;
    const int pool = poolOf(*stats, source);
    // Without enrolment the pool is capped by the free count, e.g. total 40 and is_free 10 give
    // 10.
    return enrolled ? pool : std::min(pool, stats->is_free);
}

int calculateMaxAllowed(
    const std::optional<LessonStats> &stats, const QString &source, bool enrolled, std::optional<int> remaining)
{
    if (!stats)
        return 0;
    // Example: enrolled, total 80, 12 left today: min(80, 50) = 50, then min(50, 12) = 12. A
    // negative remaining count is clamped to 0 by the final max.
    int m = std::min(availableQuestions(stats, source, enrolled), LIMIT_QUESTIONS_COUNT);
    if (remaining)
        m = std::min(m, *remaining);
    return std::max(0, m);
}

QString resolveQuestionSource(const std::optional<LessonStats> &stats, const QString &requested)
{
    // "mistakes" survives only when there are mistakes to draw; every other request, and a lesson
    // without mistakes, becomes "all".
    return requested == QLatin1String("mistakes") && stats && stats->mistakes > 0 ? QStringLiteral("mistakes")
                                                                                  : QStringLiteral("all");
}

QuizState hydrate(QuizState state, const LessonStats &stats, bool enrolled)
{
    const QString source = resolveQuestionSource(stats, state.questionSource);
    // The quota is left out here, so a hydrated count can still exceed what is left today;
    // `validatedCount` applies that bound at start.
    const int m = calculateMaxAllowed(stats, source, enrolled, std::nullopt);
    int count = state.questionCount;
    // Example with a maximum of 30: a stored count of 0 or 40 becomes min(25, 30) = 25, a stored
    // 12 stays 12; with a maximum of 10 a stored 40 becomes 10.
    if (m <= 0)
        count = 0;
    else if (count <= 0 || count > m)
        count = std::min(DEFAULT_QUESTION_COUNT, m);
    // Goes through the reducer's Hydrate action, so only source and count change and mode and
    // language keep their values.
    return quizReducer(state,
        { QuizAction::Hydrate,
            { { QStringLiteral("questionSource"), source }, { QStringLiteral("questionCount"), count } } });
}

QString validatedSource(const QString &chosen, bool ready, const std::optional<LessonStats> &stats)
{
    // Before the screen is ready, or without statistics, the choice passes through untouched.
    if (!ready || !stats)
        return chosen;
    if (chosen == QLatin1String("mistakes"))
        return stats->mistakes > 0 ? QStringLiteral("mistakes") : QStringLiteral("all");
    if (chosen == QLatin1String("all"))
        return chosen;
    // Any value other than "all" or "mistakes" is treated like a request for mistakes.
    return stats->mistakes > 0 ? QStringLiteral("mistakes") : QStringLiteral("all");
}

int validatedCount(int chosen, bool ready, int maxAllowed)
{
    if (!ready)
        return chosen;
    // Example: 60 chosen with 50 allowed gives 50; with nothing allowed it gives 0.
    if (chosen > maxAllowed)
        return maxAllowed <= 0 ? 0 : maxAllowed;
    // A count below one is replaced by the default fitted to the maximum, e.g. 0 chosen with 8
    // allowed gives 8.
    if (chosen < 1 && maxAllowed > 0)
        return std::min(DEFAULT_QUESTION_COUNT, maxAllowed);
    return chosen;
}

QVariantMap sessionRouteParams(const SetupRoute &route, const QuizState &state, const QString &validatedSourceValue,
    int validatedCountValue, const QString &courseId)
{
    // The count is sent as text, and the set-up's "mistakes" is renamed "incorrect", the value
    // `QUESTION_SOURCE::INCORRECT` holds.
    QVariantMap p { { QStringLiteral("lessonId"), route.lessonId }, { QStringLiteral("title"), route.title },
        { QStringLiteral("limit"), QString::number(validatedCountValue) },
        { QStringLiteral("source"),
            validatedSourceValue == QLatin1String("mistakes") ? QStringLiteral("incorrect") : validatedSourceValue },
        { QStringLiteral("mode"), state.studyMode }, { QStringLiteral("language"), state.language },
        { QStringLiteral("courseId"), courseId } };
    // An undefined or null flag is left out; otherwise it is sent as the text of its variant, e.g.
    // true as "true".
    if (!route.past.isPastQuestion.isUndefined() && !route.past.isPastQuestion.isNull())
        p.insert(QStringLiteral("isPastQuestion"), route.past.isPastQuestion.toVariant().toString());
    // Past-exam filters are sent only when non-empty, so the session never receives empty filter
    // keys.
    auto put = [&](const char *name, const QString &v) {
        if (!v.isEmpty())
            p.insert(QLatin1String(name), v);
    };
    put("pastExamYear", route.past.pastExamYear);
    put("pastCommission", route.past.pastCommission);
    put("pastLevel", route.past.pastLevel);
    put("pastServiceSector", route.past.pastServiceSector);
    put("pastOrgCode", route.past.pastOrgCode);
    return p;
}

} // namespace korvana::practice
