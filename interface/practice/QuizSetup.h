#pragma once

// The practice set-up rules (`use-quiz-setup`) as plain functions, and the course context store.
// The set-up screen's model (QuizSetupModel) combines them with the statistics and quota it reads.

#include "QuestionRecords.h"
#include "QuestionQueries.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace korvana::practice {

constexpr int LIMIT_QUESTIONS_COUNT = 50;
constexpr int DEFAULT_QUESTION_COUNT = 25;

// `useCourseContext`: in memory only; no screen sets it today.
class CourseContext {
public:
    QString currentCourseId, currentModuleId, currentLessonId;
    QJsonValue currentModuleItem;
    void setContext(const QString &courseId = {}, const QString &moduleId = {}, const QString &lessonId = {},
        const QJsonValue &moduleItem = {});
    void clearContext() { setContext(); }
    static CourseContext &instance();
};

// The /mcq route parameters.
struct SetupRoute {
    QString lessonId, title, courseId;
    PastFilters past;
    QString paperCode; // not carried into the session
    static SetupRoute fromParams(const QVariantMap &params);
};

// The set-up's course: the route's, else the course context's current one.
QString setupCourseId(const SetupRoute &route, const CourseContext &context = CourseContext::instance());
// Enrolled only when the status is exactly true (unknown, loading and no course count as not enrolled).
bool isEnrolledStatus(const QString &courseId, const QVariant &status);

struct QuizState {
    int questionCount = DEFAULT_QUESTION_COUNT;
    QString questionSource = QStringLiteral("all"); // "all" or "mistakes"
    QString studyMode = QStringLiteral("quiz");
    QString language;
};

// `quizReducer` actions.
struct QuizAction {
    enum Kind { SetCount, SetSource, SetMode, SetLanguage, Hydrate } kind;
    QVariantMap values; // "questionCount", "questionSource", "studyMode", "language"
};
QuizState quizReducer(QuizState state, const QuizAction &action);

// The remaining count of a limited, loaded quota; nothing otherwise.
std::optional<int> remainingCount(const std::optional<DailyQuota> &quota);
bool isQuotaExhausted(const std::optional<DailyQuota> &quota);
bool hasAccess(const std::optional<LessonStats> &stats, bool enrolled);
int poolOf(const LessonStats &stats, const QString &source);
int availableQuestions(const std::optional<LessonStats> &stats, const QString &source, bool enrolled);
int calculateMaxAllowed(
    const std::optional<LessonStats> &stats, const QString &source, bool enrolled, std::optional<int> remaining);
QString resolveQuestionSource(const std::optional<LessonStats> &stats, const QString &requested);
// Hydration: the source resolved and the count fitted, in one step (ignores the quota).
QuizState hydrate(QuizState state, const LessonStats &stats, bool enrolled);
QString validatedSource(const QString &chosen, bool ready, const std::optional<LessonStats> &stats);
int validatedCount(int chosen, bool ready, int maxAllowed);

// The /mcq/session parameters of `handleStartSession`.
QVariantMap sessionRouteParams(const SetupRoute &route, const QuizState &state, const QString &validatedSourceValue,
    int validatedCountValue, const QString &courseId);

} // namespace korvana::practice
