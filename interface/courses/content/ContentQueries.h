#pragma once

// The backend operations of the course content screens with their cache keys and freshness: lesson
// notes, note pages, written questions, reading progress, counts, papers and analysis notes.

#include "QueryClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <limits>

namespace korvana::courses::content {

constexpr qint64 LESSON_RESOURCES_STALE_MS = 600'000;
constexpr qint64 SIBLING_NOTES_STALE_MS = 300'000;
constexpr qint64 NEVER_STALE_MS = std::numeric_limits<qint64>::max() / 4;

// The text of a missing question detail.
inline constexpr const char *QUESTION_NOT_FOUND
    = "Question not found. You may need to enroll in this course to access it.";

// `fetchLessonResources`: the lesson's live notes, oldest first, as note items
// (id, type "NOTE", title, sort_order, is_accessible true, resource {id, is_free, content_type}).
QCoro::Task<QJsonArray> fetchLessonResources(QString lessonEntityId);
QJsonArray lessonNoteItems(const QJsonArray &rows);
// ["lesson-resources", id], fresh 10 minutes.
QueryOptions lessonResourcesQuery(const QString &lessonEntityId);
// ["noteHtml", id], never stale and never evicted; null when there is no such note (a removed note
// reads as missing).
QueryOptions noteHtmlQuery(const QString &noteId);
// ["sibling-notes", id], fresh 5 minutes.
QueryOptions siblingNotesQuery(const QString &lessonEntityId);

// ["subjective-questions", courseId, lessonId]; disabled without both.
QueryOptions subjectiveQuestionsQuery(const QString &courseId, const QString &lessonId);
// ["subjective-questions-by-paper", courseId, paperCode].
QueryOptions subjectiveQuestionsByPaperQuery(const QString &courseId, const QString &paperCode);
// ["subjective-question-by-id", id]; a missing detail fails with QUESTION_NOT_FOUND.
QueryOptions subjectiveQuestionByIdQuery(const QString &questionId);
QJsonObject subjectiveDetail(const QJsonObject &row); // adds has_answer
// ["subjective-reading-progress", ids]; no call for an empty list (an empty map).
QueryOptions subjectiveReadingProgressQuery(const QStringList &questionIds);
// Records one reading period (whole seconds) and invalidates every progress entry. Failures are
// logged and swallowed: a lost period must not disturb reading.
QCoro::Task<void> upsertSubjectiveReadingProgress(
    QString questionId, QString lessonId, QString courseId, qint64 seconds);

// ["subjective-counts", courseId], ["past-papers", courseId], ["past-question-counts", courseId],
// ["past-question-notes", courseId].
QueryOptions subjectiveCountsQuery(const QString &courseId);
QueryOptions pastPapersQuery(const QString &courseId);
QueryOptions pastQuestionCountsQuery(const QString &courseId);
QueryOptions pastQuestionNotesQuery(const QString &courseId);

} // namespace korvana::courses::content
