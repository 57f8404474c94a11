#pragma once

// What the course and module screens draw, as plain rows the QML lists bind to: the hierarchy
// section (accordions and cards), the module's header, lesson rows with their chips and actions, and
// the previous / next footer.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace korvana::courses::content {

// The visible rows of the hierarchy section: each {id, kind "accordion"|"card", depth, title, icon,
// index, meta, locked, expanded, count, strength}. Hidden nodes are skipped; in past-question mode,
// grouping nodes without past questions too.
QVariantList hierarchyRows(const QJsonArray &topLevel, const QSet<QString> &expanded, const QString &language,
    bool pastMode, const QHash<QString, int> &pastCounts);

struct LessonCounts {
    int notes = 0;
    int questions = 0;
    int past = 0;
    int subjective = 0;
};
// What pressing an open row does: "subjective" (the list), "note" (its single note, read first),
// "sheet" (the overview sheet), or "none" in past-question mode.
QString rowAction(const LessonCounts &counts, bool pastMode);
// The chips of a lesson row: each {kind, label, count, enabled, accent}. `subjectiveLoading` shows a
// placeholder instead of "Coming Soon" while the subjective counts load.
QVariantList lessonChips(const QJsonObject &lesson, const LessonCounts &counts, bool pastMode, bool subjectiveLoading);
// The film of a lesson: the VIDEO node's, or its first VIDEO child's (empty when none).
QString lessonVideoId(const QJsonObject &lesson);

// The module screen: {found, number, title, rows, previous, next, footerVisible, pastCount,
// showPastBlock}. Rows: {kind "header"|"lesson", id, label, level, emphasised, indent, locked, dimmed,
// action, chips, comingSoon, placeholder, entityId, counts}.
QVariantMap moduleScreen(const QJsonObject &course, const QString &moduleId, const QJsonObject &pastCounts,
    const QJsonObject &subjectiveCounts, const QJsonArray &pastNotes, const QString &language, bool pastMode,
    bool subjectiveLoading);

// The course map beside a module: BOOK and UNIT nodes are headings followed by their children one
// level deeper, every other node an entry. Each row {id, kind "heading"|"entry", depth, indent,
// title, icon, current, locked}.
QVariantList courseMapRows(const QJsonArray &topLevel, const QString &currentModuleId, const QString &language);

// The lesson a row or sheet leads from, as the practice, reading and subjective screens take it.
struct LessonTarget {
    QString courseId;
    QString moduleId;
    QString lessonNodeId;
    QString lessonEntityId;
    QString title;
};
// `screen` "/mcq", "/mcq/read-mode" or "/mcq/flash-card" for the lesson (lessonId is the entity id);
// past questions add isPastQuestion=true.
QString practicePath(const QString &screen, const LessonTarget &t, bool past);
// The lesson's subjective list.
QString subjectivePath(const LessonTarget &t);
// The lesson overview sheet in `form` "full", "quiz" or "past" (past-question mode always "past"):
// {comingSoon, sections [{kind, title, badge, entries [{kind, title, caption, path}]}]}. The "notes"
// section has no entries: the lesson's notes are read when the sheet opens.
QVariantMap lessonOverview(
    const LessonCounts &counts, QString form, bool pastMode, const LessonTarget &t, const QString &language);

} // namespace korvana::courses::content
