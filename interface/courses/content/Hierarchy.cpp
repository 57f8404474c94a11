/*
 * Derives display data from a course tree of JSON nodes, each reached through its "children"
 * array. For a single node it gives a render mode, a label, an icon and a badge strength; for the
 * whole tree it gives per-node counts, summed upward by one recursive roll-up that plain and
 * subjective counts share. Module screens get their rows from a depth-first walk that numbers
 * topic headers and lists lessons beneath them, and moduleLessons reuses that walk. The module
 * sequence flattens BOOK and UNIT wrappers, and useCourseNavigation finds a module in it to pick
 * its neighbours. No state is kept between calls.
 */
#include "Hierarchy.h"

#include "CourseRecords.h"

#include <QSet>

namespace korvana::courses::content {

namespace {

QString typeOf(const QJsonObject &n)
{
    return n.value(QLatin1String("type")).toString();
}

// A missing "meta" object or a missing or non-numeric field gives 0, because toInt falls back to
// 0.
int metaCount(const QJsonObject &n, QLatin1String field)
{
    return n.value(QLatin1String("meta")).toObject().value(field).toInt();
}

// With no field, perLesson maps the key straight to a number; with a field, it maps the key to an
// object that holds the number. An absent key gives 0 either way. Example: {"L1": {"total": 5}}
// with field "total" gives 5.
int countIn(const QJsonObject &perLesson, const QString &key, QLatin1String field = {})
{
    const QJsonValue v = perLesson.value(key);
    if (field.size() == 0)
        return v.toInt();
    return v.toObject().value(field).toInt();
}

// Post-order walk. A node with no children takes leaf(node), and that includes an empty container.
// Otherwise sum starts value-initialised (0, or a struct of zeros) and add folds in each child's
// recursive result. Every visited node's id goes into out, so inner nodes get totals too. A
// repeated id keeps the value inserted last. Example: a chapter whose lessons count 3 and 4
// records 3, 4 and 7.
template<typename T, typename Leaf, typename Add>
T rollUp(const QJsonObject &node, QHash<QString, T> &out, const Leaf &leaf, const Add &add)
{
    const QJsonArray kids = childrenOf(node);
    T sum {};
    if (kids.isEmpty()) {
        sum = leaf(node);
    } else {
        for (const QJsonValue &k : kids)
            add(sum, rollUp(k.toObject(), out, leaf, add));
    }
    out.insert(nodeId(node), sum);
    return sum;
}

// Depth 0 is the module itself, which gets no header. Only TOPIC and SUB_TOPIC nodes below it emit
// headers; other non-lesson children are still numbered and descended into, but show no header.
// Example: a module with [lesson, topic, topic holding a sub-topic] yields a lesson row, then
// headers "1", "2" and "2.1".
void walkRows(const QJsonObject &node, int depth, const QString &number, QList<ModuleRow> &rows)
{
    const QString type = typeOf(node);
    if (depth > 0 && (type == QLatin1String("TOPIC") || type == QLatin1String("SUB_TOPIC")))
        rows.append(ModuleRow { ModuleRow::Header, node, depth, number });
    int count = 0;
    for (const QJsonValue &v : childrenOf(node)) {
        const QJsonObject child = v.toObject();
        if (isLessonType(typeOf(child))) {
            rows.append(ModuleRow { ModuleRow::Lesson, child, depth + 1, {} });
            continue;
        }
        // Only non-lesson children advance the counter, so lessons between topics leave the
        // numbering 1, 2, … unbroken.
        ++count;
        const QString childNumber
            = depth == 0 ? QString::number(count) : number + QLatin1Char('.') + QString::number(count);
        walkRows(child, depth + 1, childNumber, rows);
    }
}

// A childless BOOK or UNIT stays in the sequence as a module of its own. CHAPTER and every other
// type is kept whole, and its children are never looked at.
void sequenceInto(const QJsonArray &nodes, QList<QJsonObject> &out)
{
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        const QString type = typeOf(n);
        if ((type == QLatin1String("BOOK") || type == QLatin1String("UNIT")) && !childrenOf(n).isEmpty())
            sequenceInto(childrenOf(n), out);
        else
            out.append(n);
    }
}

// Only type LESSON is collected. VIDEO and NOTE nodes, which isLessonType accepts, are descended
// into like containers instead of being collected.
void lessonsInto(const QJsonObject &node, QList<QJsonObject> &out)
{
    for (const QJsonValue &v : childrenOf(node)) {
        const QJsonObject child = v.toObject();
        if (typeOf(child) == QLatin1String("LESSON"))
            out.append(child);
        else
            lessonsInto(child, out);
    }
}

// Pre-order: a heading row comes before its children, which sit one level deeper. An entry's own
// children are never visited.
void outlineInto(const QJsonArray &nodes, int level, QList<OutlineRow> &rows, bool (*isHeading)(const QString &))
{
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        if (isHeading(typeOf(n))) {
            rows.append(OutlineRow { true, level, n });
            outlineInto(childrenOf(n), level + 1, rows, isHeading);
        } else {
            rows.append(OutlineRow { false, level, n });
        }
    }
}

// Collects the node's own id and the ids of all its descendants.
void idsUnder(const QJsonObject &node, QSet<QString> &out)
{
    out.insert(nodeId(node));
    for (const QJsonValue &v : childrenOf(node))
        idsUnder(v.toObject(), out);
}

} // namespace

bool isContainerType(const QString &type)
{
    return type == QLatin1String("BOOK") || type == QLatin1String("UNIT") || type == QLatin1String("CHAPTER");
}

bool isLessonType(const QString &type)
{
    return type == QLatin1String("LESSON") || type == QLatin1String("VIDEO") || type == QLatin1String("NOTE");
}

QString nodeId(const QJsonObject &node)
{
    return idText(node.value(QLatin1String("id")));
}

QJsonArray childrenOf(const QJsonObject &node)
{
    return node.value(QLatin1String("children")).toArray();
}

QString lessonEntityId(const QJsonObject &node)
{
    const QString resource = idText(node.value(QLatin1String("resource")).toObject().value(QLatin1String("id")));
    return resource.isEmpty() ? nodeId(node) : resource;
}

QString getHierarchyRenderMode(const QJsonObject &node)
{
    if (!isContainerType(typeOf(node)))
        return QStringLiteral("hidden");
    for (const QJsonValue &v : childrenOf(node)) {
        if (isContainerType(typeOf(v.toObject())))
            return QStringLiteral("accordion");
    }
    return QStringLiteral("card");
}

// Example: 7 gives "07" and 10 gives "10". Negative numbers take the plain branch, so -1 gives
// "-1".
QString formatIndex(int number)
{
    return number >= 0 && number < 10 ? QStringLiteral("0") + QString::number(number) : QString::number(number);
}

// The noun comes only from the first child's type, while the number counts children of every type.
// Example: [CHAPTER, TOPIC, TOPIC] gives "3 Chapters". A node with no children and zero counts
// gives an empty string.
QString getMetaString(const QJsonObject &node)
{
    QStringList parts;
    const QJsonArray kids = childrenOf(node);
    if (!kids.isEmpty()) {
        const QString first = typeOf(kids.first().toObject());
        const bool one = kids.size() == 1;
        QString noun;
        if (first == QLatin1String("CHAPTER"))
            noun = one ? QStringLiteral("Chapter") : QStringLiteral("Chapters");
        else if (first == QLatin1String("TOPIC"))
            noun = one ? QStringLiteral("Topic") : QStringLiteral("Topics");
        else if (first == QLatin1String("LESSON"))
            noun = one ? QStringLiteral("Lesson") : QStringLiteral("Lessons");
        else
            noun = QStringLiteral("Items");
        parts << QString::number(kids.size()) + QLatin1Char(' ') + noun;
    }
    if (const int notes = metaCount(node, QLatin1String("notes_count")); notes > 0)
        parts << QString::number(notes) + QStringLiteral(" Notes");
    if (const int mcqs = metaCount(node, QLatin1String("questions_count")); mcqs > 0)
        parts << QString::number(mcqs) + QStringLiteral(" MCQs");
    return parts.join(QStringLiteral(" • "));
}

QString getNodeIcon(const QString &type)
{
    if (type == QLatin1String("BOOK"))
        return QStringLiteral("book-open");
    if (type == QLatin1String("UNIT"))
        return QStringLiteral("layers");
    if (type == QLatin1String("TOPIC"))
        return QStringLiteral("package");
    if (type == QLatin1String("LESSON"))
        return QStringLiteral("file-text");
    return QStringLiteral("layout-grid");
}

// Example: 49 gives "medium", 50 gives "high", and 19 or any negative count gives "low".
QString countBadgeStrength(int count)
{
    if (count >= 50)
        return QStringLiteral("high");
    if (count >= 20)
        return QStringLiteral("medium");
    return QStringLiteral("low");
}

// Each top-level entry is rolled up on its own into the same hash; the returned sums are not
// needed.
QHash<QString, int> computeNodeCounts(const QJsonArray &nodes, const QJsonObject &perLesson)
{
    QHash<QString, int> out;
    for (const QJsonValue &v : nodes) {
        rollUp<int>(
            v.toObject(), out, [&](const QJsonObject &leaf) { return countIn(perLesson, lessonEntityId(leaf)); },
            [](int &sum, int part) { sum += part; });
    }
    return out;
}

// Each of the four fields is read from the leaf's object and summed on its own. total is carried
// as delivered and is not rebuilt from the other three.
QHash<QString, SubjectiveCounts> computeSubjectiveNodeCounts(const QJsonArray &nodes, const QJsonObject &perLesson)
{
    QHash<QString, SubjectiveCounts> out;
    for (const QJsonValue &v : nodes) {
        rollUp<SubjectiveCounts>(
            v.toObject(), out,
            [&](const QJsonObject &leaf) {
                const QString key = lessonEntityId(leaf);
                return SubjectiveCounts { countIn(perLesson, key, QLatin1String("total")),
                    countIn(perLesson, key, QLatin1String("PAST_EXAM")),
                    countIn(perLesson, key, QLatin1String("GORKHAPATRA")),
                    countIn(perLesson, key, QLatin1String("NORMAL")) };
            },
            [](SubjectiveCounts &sum, const SubjectiveCounts &part) {
                sum.total += part.total;
                sum.pastExam += part.pastExam;
                sum.gorkhapatra += part.gorkhapatra;
                sum.normal += part.normal;
            });
    }
    return out;
}

QList<ModuleRow> flattenModuleNode(const QJsonObject &module)
{
    QList<ModuleRow> rows;
    walkRows(module, 0, {}, rows);
    return rows;
}

// Because it is built from the full row walk, this includes VIDEO and NOTE nodes and lessons under
// non-topic containers, in display order.
QList<QJsonObject> moduleLessons(const QJsonObject &module)
{
    QList<QJsonObject> out;
    for (const ModuleRow &r : flattenModuleNode(module)) {
        if (r.kind == ModuleRow::Lesson)
            out.append(r.node);
    }
    return out;
}

QList<QJsonObject> moduleSequence(const QJsonArray &topLevel)
{
    QList<QJsonObject> out;
    sequenceInto(topLevel, out);
    return out;
}

// A linear search by id that stops at the first match. If the module is not found, currentIndex
// stays -1 and both neighbours stay empty. Example: with three modules and the current one at
// index 0, previous stays empty and next is index 1.
CourseNavigation useCourseNavigation(const QJsonArray &topLevel, const QString &moduleId)
{
    CourseNavigation nav;
    nav.sequence = moduleSequence(topLevel);
    for (int i = 0; i < nav.sequence.size(); ++i) {
        if (nodeId(nav.sequence.at(i)) == moduleId) {
            nav.currentIndex = i;
            break;
        }
    }
    if (nav.currentIndex > 0)
        nav.previous = nav.sequence.at(nav.currentIndex - 1);
    // The currentIndex >= 0 guard is what keeps -1 + 1 from offering the first module as next.
    if (nav.currentIndex >= 0 && nav.currentIndex + 1 < nav.sequence.size())
        nav.next = nav.sequence.at(nav.currentIndex + 1);
    return nav;
}

QString neighbourKind(const QJsonObject &node)
{
    const QString type = typeOf(node);
    if (type == QLatin1String("BOOK"))
        return QStringLiteral("Book");
    if (type == QLatin1String("UNIT"))
        return QStringLiteral("Unit");
    return QStringLiteral("Chapter");
}

QList<QJsonObject> collectLessonNodes(const QJsonObject &module)
{
    QList<QJsonObject> out;
    lessonsInto(module, out);
    return out;
}

QList<OutlineRow> courseMapRows(const QJsonArray &topLevel)
{
    QList<OutlineRow> rows;
    outlineInto(topLevel, 0, rows,
        [](const QString &type) { return type == QLatin1String("BOOK") || type == QLatin1String("UNIT"); });
    return rows;
}

QList<OutlineRow> lessonOutlineRows(const QJsonArray &children)
{
    QList<OutlineRow> rows;
    outlineInto(children, 0, rows, [](const QString &type) { return type != QLatin1String("LESSON"); });
    return rows;
}

// A note matches when its hierarchy_id equals the module's id or any descendant's id. Matching
// notes keep their input order.
QJsonArray modulePastQuestionNotes(const QJsonObject &module, const QJsonArray &notes)
{
    QSet<QString> ids;
    idsUnder(module, ids);
    QJsonArray out;
    for (const QJsonValue &v : notes) {
        if (ids.contains(idText(v.toObject().value(QLatin1String("hierarchy_id")))))
            out.append(v);
    }
    return out;
}

} // namespace korvana::courses::content
