#pragma once

// Operations on a course's tree as get_course_hierarchy_v2 delivers it (nodes are JSON objects with
// id, type, title, is_accessible, meta, resource, children): how a node is drawn, numbering, counts
// rolled up over the tree, the rows of a module, and the sequence of modules.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvana::courses::content {

// BOOK, UNIT and CHAPTER group the material.
bool isContainerType(const QString &type);
bool isLessonType(const QString &type); // LESSON, VIDEO, NOTE
QString nodeId(const QJsonObject &node);
QJsonArray childrenOf(const QJsonObject &node);
// The id every lesson operation uses: `resource.id` when present, else the node's id.
QString lessonEntityId(const QJsonObject &node);

// "hidden" for a non-container, "accordion" when a child is a container, else "card".
QString getHierarchyRenderMode(const QJsonObject &node);
// "01" … "09", then the plain number.
QString formatIndex(int number);
// "3 Chapters • 4 Notes • 12 MCQs" (parts only where they apply).
QString getMetaString(const QJsonObject &node);
// Icon name of a node type (the kit's icon set).
QString getNodeIcon(const QString &type);
// "high" (≥ 50), "medium" (20–49) or "low".
QString countBadgeStrength(int count);

// Per node id: a leaf's count under its lesson entity id (0 when absent); an inner node the sum over
// its children.
QHash<QString, int> computeNodeCounts(const QJsonArray &nodes, const QJsonObject &perLesson);

struct SubjectiveCounts {
    int total = 0;
    int pastExam = 0;
    int gorkhapatra = 0;
    int normal = 0;
    bool operator==(const SubjectiveCounts &) const = default;
};
QHash<QString, SubjectiveCounts> computeSubjectiveNodeCounts(const QJsonArray &nodes, const QJsonObject &perLesson);

// One display row of a module: a topic header or a lesson.
struct ModuleRow {
    enum Kind { Header, Lesson };
    Kind kind = Lesson;
    QJsonObject node;
    int level = 0; // a header's depth
    QString number; // a header's number ("1", "1.2")
    QString label(const QString &title) const { return kind == Header ? number + QStringLiteral(". ") + title : title; }
};
QList<ModuleRow> flattenModuleNode(const QJsonObject &module);
// The lesson rows only, in order.
QList<QJsonObject> moduleLessons(const QJsonObject &module);

// The modules of a course in reading order: a BOOK or UNIT with children is replaced by its
// children (walked the same way); every other top-level node is one module.
QList<QJsonObject> moduleSequence(const QJsonArray &topLevel);

struct CourseNavigation {
    QList<QJsonObject> sequence;
    int currentIndex = -1; // -1: the module is not in the sequence (a chapter inside a chapter)
    std::optional<QJsonObject> previous;
    std::optional<QJsonObject> next;
    // "00" outside the sequence, else formatIndex(index + 1).
    QString number() const { return currentIndex < 0 ? QStringLiteral("00") : formatIndex(currentIndex + 1); }
};
// Outside the sequence a module has no neighbours: offering the first module as "next" would send
// the reader backwards.
CourseNavigation useCourseNavigation(const QJsonArray &topLevel, const QString &moduleId);

// "Book", "Unit" or "Chapter" for the footer's captions.
QString neighbourKind(const QJsonObject &node);

// Every LESSON node under a module, depth first; other nodes are replaced by their children.
QList<QJsonObject> collectLessonNodes(const QJsonObject &module);

// Rows of the course map and the note viewer's contents panel: headings (indented by level) and
// entries. `headingTypes` names the node types drawn as headings.
struct OutlineRow {
    bool heading = false;
    int level = 0;
    QJsonObject node;
};
// Course map: BOOK and UNIT are headings followed by their children; every other node is an entry.
QList<OutlineRow> courseMapRows(const QJsonArray &topLevel);
// Contents panel: LESSON nodes are entries; other nodes are headings followed by their children.
QList<OutlineRow> lessonOutlineRows(const QJsonArray &children);

// The module's past-question notes: those hung on the module or any node below it.
QJsonArray modulePastQuestionNotes(const QJsonObject &module, const QJsonArray &notes);

} // namespace korvana::courses::content
