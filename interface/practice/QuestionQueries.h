#pragma once

// The read operations of lesson practice with their cache keys: the lesson's questions (one batch or
// page by page), the lesson statistics, the daily quota and the questions leaderboard.

#include "QuestionRecords.h"
#include "QueryClient.h"

#include <QJsonObject>
#include <QString>

namespace korvana::practice {

// The quota's device identifier: one fixed value on every desktop (the server keys the quota by user).
inline constexpr const char *DESKTOP_DEVICE_IDENTIFIER = "gowyysf-klpplqb-ji";
constexpr int DEFAULT_QUESTIONS_LIMIT = 20;
constexpr qint64 QUESTIONS_LEADERBOARD_STALE_MS = 30'000;
constexpr qint64 QUESTIONS_LEADERBOARD_GC_MS = 300'000;

// The past-question filters shared by the question, statistics and session routes.
struct PastFilters {
    QJsonValue isPastQuestion; // true or "true" selects past questions; anything else does not
    QString pastExamYear;
    QString pastCommission;
    QString pastLevel;
    QString pastServiceSector;
    QString pastOrgCode;

    bool isPast() const;
    void addArgs(QJsonObject &args) const; // p_past_* omitted when empty
    void addKey(QJsonObject &key) const;
};

struct QuestionVariables {
    QString lessonId;
    QString source = QStringLiteral("all");
    int limit = DEFAULT_QUESTIONS_LIMIT;
    PastFilters past;
    QString paperCode;

    QJsonObject toKeyJson() const;
};

struct LessonStatsVariables {
    QString lessonId;
    QString courseId;
    PastFilters past;

    QJsonObject toKeyJson() const;
};

// Ids travel as numbers when they are whole numbers, as the procedures declare them.
QJsonValue idValue(const QString &id);

// The body of get_questions_by_lesson_v4 for one page.
QJsonObject questionsRpcArgs(const QuestionVariables &v, const QString &userId, int offset);
// The body of get_lesson_stats_v3 (no paper code).
QJsonObject lessonStatsRpcArgs(const LessonStatsVariables &v, const QString &userId);
// Paging: after a page shorter than the page size there is none; otherwise the next offset is
// pages loaded × page size.
QJsonValue nextQuestionsOffset(const QJsonValue &lastPage, const QJsonArray &allPages, int pageSize);

// `useGetQuestions`: ["questions", variables].
QueryOptions questionsQuery(const QuestionVariables &v);
// `useGetInfiniteQuestions`: ["questions", "infinite", variables].
QueryOptions infiniteQuestionsQuery(const QuestionVariables &v);
// `useGetLessonStats`: ["lesson-stats", variables]; an empty answer fails "Failed to fetch lesson stats.".
QueryOptions lessonStatsQuery(const LessonStatsVariables &v);
// `useGetDailyQuota`: ["daily-question-quota"].
QueryOptions dailyQuotaQuery();
// `useGetQuestionsLeaderboard`: ["questions-leaderboard", {timeFrame}], fresh 30 s, kept 5 min, the
// previous frame's rows shown while a new frame loads.
QueryOptions questionsLeaderboardQuery(const QString &timeFrame);

} // namespace korvana::practice
