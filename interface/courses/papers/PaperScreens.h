#pragma once

// What the past-question screens and the course screen's extra sections draw, as plain rows the QML
// binds to: the course's past-question block, the hub's category cards and analysis tiles, the paper
// tree, the paper screen with its written sections, the vote section and the information sheet.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace korvana::courses::papers {

// A text of these screens ("papers.<key>") in the language, English where the language lacks it.
QString text(const QString &key, const QString &language, const QVariantMap &args = {});

// 12,345
QString groupedDigits(qint64 n);

// The course screen's block: {visible, total, totalText, chips ["1st Paper", …], title} where total is
// the past-question total plus the papers' written questions; nothing when it is 0.
QVariantMap pastQuestionsBlock(const QJsonObject &counts, const QJsonArray &papers);

// The visible rows of the paper tree: {kind "paper"|"subject"|"commission"|"entry", key, depth, label,
// countLabel, expanded} and for entries {code, title, meta, locked}. Groups start collapsed; only the
// children of expanded groups are listed.
QVariantList paperTreeRows(const QJsonArray &papers, const QSet<QString> &expanded, bool accessLocked);
// "2080 BS • 40 MCQs • 6 Qs": the year, then the counts above 0.
QString paperMeta(const QJsonObject &paper);
// The paper's display title: its citation, else its code.
QString paperTitle(const QJsonObject &paper);

// "Explore categories": one card per non-empty map, in the fixed order: {key, title, icon, param,
// countLabel, rows [{name, count, label}]} with rows largest count first.
QVariantList categoryCards(const QJsonObject &counts);

// "Past Questions Analyses": the first occurrence of each note id: {noteId, title, hierarchyId, locked}.
QVariantList analysisTiles(const QJsonArray &notes, const QString &language, bool accessSettledAndAbsent);

// The paper screen: {known, commission, citation, chips, subject, objective, objectiveCount, countText,
// showNavigation, previous {code, title, label, enabled}, next {…}}.
QVariantMap paperScreen(
    const QJsonArray &papers, const QString &paperCode, const QString &titleParam, bool listLoading);
// The objective actions' address: `screen` "/mcq/read-mode" or "/mcq/session".
QString objectivePaperPath(
    const QString &screen, const QString &courseId, const QString &paperCode, const QString &title, int objectiveCount);
// A paper's own screen.
QString paperPath(const QString &courseId, const QString &paperCode, const QString &title);

// A written paper's rows: {kind "section", name, marksText} and {kind "question", id, number, text,
// locked, guided, path}. A question is locked without access or when the server says it is not free.
QVariantList writtenPaperRows(const QJsonArray &questions, const QString &courseId, const QString &paperCode,
    bool accessLocked, const QString &language);

// The vote section of a coming-soon course: {rows [{id, title, votes, ratio, current}], voted, inList};
// highest vote count first, the bar the count over the largest (at least 1).
QVariantMap voteSection(const QJsonArray &comingSoon, const QString &courseId, const QString &language);

// The lines of a "Course Includes" / "Learning Outcomes" text: each non-blank line, without a leading
// "-" and the blanks after it.
QStringList bulletLines(const QString &text);
// The information sheet: {title, subtitle, counts [{label, value}], description, includes, outcomes}.
QVariantMap courseInfo(const QJsonObject &course, const QJsonObject &stats, const QString &language);

} // namespace korvana::courses::papers
