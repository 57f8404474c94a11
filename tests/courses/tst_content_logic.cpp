// The course content operations as plain functions, table by table with the edge cases that catch
// faults: tree modes, numbering and the module sequence, roll-ups, notice keys and what survives a
// restart, note targets, grouping of written questions, the text conversion, ordinals and papers.
#include "Hierarchy.h"
#include "KeyValueStore.h"
#include "NoteNavigation.h"
#include "Notices.h"
#include "PastPapers.h"
#include "ScreenMap.h"
#include "ScreenRows.h"
#include "Subjective.h"

#include <QJsonDocument>
#include <QtTest>

#include <map>

using namespace korvana::courses::content;
using namespace korvana;

// Registers LessonCounts with Qt's meta-type system, which QTest::addColumn<LessonCounts> and
// QFETCH in the overview-sheet table need to store and read back the value.
Q_DECLARE_METATYPE(LessonCounts)

namespace {

// Turns a JSON literal into an object and stops the whole run with qFatal on a syntax error, so a
// mistyped fixture cannot turn into an empty object that lets an assertion pass for the wrong
// reason. A top-level array parses without error but yields an empty object here; arrays go
// through parseArray.
QJsonObject parse(const char *json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json), &e);
    if (e.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(e.errorString()));
    return d.object();
}

// Reads a top-level JSON array. A document that is not an array yields an empty QJsonArray.
QJsonArray parseArray(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// A node: N("CHAPTER", "7", {children…}); a lesson carries resource id "L<id>".
QJsonObject node(const QString &type, const QString &id, const QJsonArray &children = {}, bool open = true)
{
    // Every node gets a bilingual title built from its id, "T"+id in English and "N"+id in Nepali.
    // Expectations such as "Tc1" and "Nc1" in courseMap, or "Tl1" in noteTargets, come from this.
    // The open flag becomes is_accessible, which is what the locked results read.
    QJsonObject n { { "id", id }, { "type", type }, { "title", QJsonObject { { "en", "T" + id }, { "np", "N" + id } } },
        { "is_accessible", open } };
    // Only types that isLessonType accepts get a resource id "L"+id. The per-lesson statistics in
    // these fixtures are keyed by that id, so lesson "n2" is looked up as "Ln2".
    if (isLessonType(type))
        n.insert("resource", QJsonObject { { "id", "L" + id } });
    // With no children the key is left out entirely, so a childless node such as the UNIT "u" has
    // no children array at all.
    if (!children.isEmpty())
        n.insert("children", children);
    return n;
}

// Reduces nodes to their ids in order, so a whole sequence can be compared with one QStringList.
QStringList ids(const QList<QJsonObject> &nodes)
{
    QStringList out;
    for (const auto &n : nodes)
        out << nodeId(n);
    return out;
}

// The second course of the demo: a BOOK of three chapters, a childless UNIT, a top-level LESSON and
// a chapter inside a chapter.
QJsonArray edgeCourse()
{
    // Holds the shape cases that moduleSequence separates: the BOOK with children is walked into,
    // the childless UNIT and the top-level LESSON count as modules themselves, and the chapter
    // nested in "outer" is not a module. The expected sequence is c1, c2, c3, u, top, outer.
    return QJsonArray { node("BOOK", "b",
                            { node("CHAPTER", "c1", { node("LESSON", "l1") }),
                                node("CHAPTER", "c2", { node("LESSON", "l2") }),
                                node("CHAPTER", "c3", { node("LESSON", "l3") }) }),
        node("UNIT", "u"), node("LESSON", "top"),
        node("CHAPTER", "outer", { node("CHAPTER", "inner", { node("LESSON", "l4") }) }) };
}

// In-memory KeyValueStore. Two NoticeMemory objects built one after the other over the same
// instance read and write the same map, which is how a restart is simulated. keys() ignores its
// prefix and returns nothing.
class MemoryStore : public korvana::frame::KeyValueStore {
public:
    std::optional<QString> value(const QString &key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void setValue(const QString &key, const QString &value) override { values[key] = value; }
    void remove(const QString &key) override { values.erase(key); }
    QStringList keys(const QString &) const override { return {}; }
    // Public so a test can count what was actually persisted. noticesShownAndRemembered expects
    // one entry.
    std::map<QString, QString> values;
};

// Builds a written question. The tags go to macro_tags, the ids to linked_question_ids, and
// source_type defaults to NORMAL. The lesson position is stored under key "L" in lesson_sorting,
// which matches the "L" passed to buildGroupedNodes.
QJsonObject question(int id, const QStringList &tags, const QList<int> &links, int pos, const char *source = "NORMAL")
{
    QJsonArray t, l;
    for (const auto &s : tags)
        t << s;
    for (int i : links)
        l << i;
    QJsonObject sorting;
    // A position of zero or less leaves lesson_sorting empty. Per the grouping case, such a
    // question then sorts at position 999.
    if (pos > 0)
        sorting.insert("L", pos);
    return QJsonObject { { "id", id }, { "macro_tags", t }, { "linked_question_ids", l }, { "lesson_sorting", sorting },
        { "source_type", source } };
}

} // namespace

// Each private slot is one test function. A slot ending in _data fills the row table for the
// function of the same name, which QTest runs once per row.
class ContentLogicTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pairs a node with its expected render mode and meta string. The meta string counts direct
    // children by type, singular or plural, then adds notes and MCQs from the meta object. Zero
    // counts are dropped and the parts are joined with " • ".
    void renderModesAndLabels_data()
    {
        QTest::addColumn<QJsonObject>("node");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("meta");
        QJsonObject withMeta = node("CHAPTER", "c", { node("LESSON", "a"), node("LESSON", "b") });
        // With two LESSON children and this meta, the string becomes "2 Lessons • 4 Notes • 12
        // MCQs".
        withMeta.insert("meta", QJsonObject { { "notes_count", 4 }, { "questions_count", 12 } });
        QTest::newRow("chapter of lessons") << withMeta << "card"
                                            << "2 Lessons • 4 Notes • 12 MCQs";
        // The BOOK of edgeCourse, holding three chapters, is an accordion with meta "3 Chapters".
        QTest::newRow("book of chapters") << edgeCourse().at(0).toObject() << "accordion"
                                          << "3 Chapters";
        QTest::newRow("childless unit") << node("UNIT", "u") << "card"
                                        << "";
        QTest::newRow("lesson") << node("LESSON", "l") << "hidden"
                                << "";
        // A TOPIC is hidden yet still gets its meta string, so the label does not depend on the
        // render mode.
        QTest::newRow("topic") << node("TOPIC", "t", { node("LESSON", "a") }) << "hidden"
                               << "1 Lesson";
        QTest::newRow("one chapter") << node("BOOK", "b", { node("CHAPTER", "c") }) << "accordion"
                                     << "1 Chapter";
        // A VIDEO and a NOTE are counted together as "Items", not under their own type names.
        QTest::newRow("items") << node("UNIT", "u", { node("VIDEO", "v"), node("NOTE", "n") }) << "card"
                               << "2 Items";
        QTest::newRow("topics") << node("CHAPTER", "c", { node("TOPIC", "t") }) << "card"
                                << "1 Topic";
        // A notes_count of zero and no children leave the meta string empty rather than "0 Notes".
        QJsonObject zero = node("CHAPTER", "z");
        zero.insert("meta", QJsonObject { { "notes_count", 0 } });
        QTest::newRow("zero counts left out") << zero << "card"
                                              << "";
    }
    void renderModesAndLabels()
    {
        QFETCH(QJsonObject, node);
        QFETCH(QString, mode);
        QFETCH(QString, meta);
        QCOMPARE(getHierarchyRenderMode(node), mode);
        QCOMPARE(getMetaString(node), meta);
    }

    // The course screen's rows: hidden nodes skipped, accordions open their children one level deeper,
    // cards numbered among their siblings; in past-question mode grouping nodes without any are gone.
    void hierarchySection()
    {
        // Rows are flattened to "kind:id:index" strings so the whole row list can be checked in
        // one comparison.
        QJsonArray course = edgeCourse();
        QStringList got;
        for (const QVariant &v : hierarchyRows(course, {}, "en", false, {})) {
            const QVariantMap r = v.toMap();
            got << QStringLiteral("%1:%2:%3")
                       .arg(r.value("kind").toString(), r.value("id").toString(), r.value("index").toString());
        }
        // The index is the node's place among all top-level siblings, hidden ones included. b is
        // 1, u is 2, the hidden LESSON "top" takes 3 and produces no row, and outer is 4, so the
        // row shows "04".
        QCOMPARE(got, (QStringList { "accordion:b:01", "card:u:02", "accordion:outer:04" }));
        got.clear();
        // Expanding "b" puts its three chapters right after it at depth 1. "outer" is not in the
        // expanded set, so its child stays out.
        for (const QVariant &v : hierarchyRows(course, { "b" }, "en", false, {}))
            got << v.toMap().value("id").toString() + "@" + v.toMap().value("depth").toString();
        QCOMPARE(got, (QStringList { "b@0", "c1@1", "c2@1", "c3@1", "u@0", "outer@0" }));
        // In past-question mode only nodes with a count remain. With b expanded, c1, c3 and u drop
        // out because they have no entry, and each remaining row carries its count.
        const QHash<QString, int> past { { "b", 3 }, { "c2", 3 }, { "outer", 1 } };
        got.clear();
        for (const QVariant &v : hierarchyRows(course, { "b" }, "en", true, past))
            got << v.toMap().value("id").toString() + "/" + v.toMap().value("count").toString();
        QCOMPARE(got, (QStringList { "b/3", "c2/3", "outer/1" }));
    }

    void moduleScreenRows()
    {
        // Overrides the default resource so the video row can take its video id from
        // resource.youtube_video_id.
        QJsonObject video = node("VIDEO", "v");
        video.insert("resource", QJsonObject { { "id", "Lv" }, { "youtube_video_id", "abcdefghijk" } });
        QJsonObject notesOnly = node("LESSON", "n1");
        notesOnly.insert("meta", QJsonObject { { "notes_count", 1 } });
        QJsonObject twoNotes = node("LESSON", "n2");
        twoNotes.insert("meta", QJsonObject { { "notes_count", 2 }, { "questions_count", 5 } });
        // Module m1 holds the video and a lesson with one note. Module m2 holds topic t with
        // lesson n2 and a closed lesson "empty". The module order makes m2 the second and last
        // module.
        const QJsonArray top { node("CHAPTER", "m1", { video, notesOnly }),
            node("CHAPTER", "m2", { node("TOPIC", "t", { twoNotes, node("LESSON", "empty", {}, false) }) }) };
        const QJsonObject course { { "children", top } };
        // Both statistics objects are keyed by lesson resource id. The past-question object maps
        // straight to a number, while the written one nests a total.
        const QJsonObject pastCounts = parse(R"({"stats_per_lesson": {"Ln2": 4}})");
        const QJsonObject subjective = parse(R"({"stats_per_lesson": {"Lempty": {"total": 2}}})");

        // The arguments, in order, are the course, the module id, the past counts, the written
        // stats, an empty argument, the language, past-question mode and a final flag. The later
        // cases pair that flag with the footer and the loading placeholder.
        QVariantMap m = moduleScreen(course, "m2", pastCounts, subjective, {}, "en", false, false);
        // m2 is second in the sequence, so its number is "02". It has a previous module but no
        // next one.
        QCOMPARE(m.value("number").toString(), QStringLiteral("02"));
        QCOMPARE(m.value("previous").toMap().value("caption").toString(), QStringLiteral("Previous Chapter"));
        QVERIFY(m.value("next").toMap().isEmpty());
        QVERIFY(m.value("showPastBlock").toBool());
        const QVariantList rows = m.value("rows").toList();
        // The three rows are the header for topic t, then lesson n2, then lesson "empty". The
        // header is numbered 1 and titled with the English title "Tt".
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toMap().value("label").toString(), QStringLiteral("1. Tt"));
        const QVariantMap two = rows.at(1).toMap();
        QStringList chips;
        for (const QVariant &c : two.value("chips").toList())
            chips << c.toMap().value("label").toString() + "(" + c.toMap().value("count").toString() + ")";
        // The chips follow a fixed order: Notes from notes_count, Quiz from questions_count, Old
        // Questions from the past count under "Ln2".
        QCOMPARE(chips, (QStringList { "Notes(2)", "Quiz(5)", "Old Questions(4)" }));
        // With more than one kind of content, the row opens the overview sheet.
        QCOMPARE(two.value("action").toString(), QStringLiteral("sheet"));
        // The closed lesson still gets a row. Its only content is the written total of 2, so its
        // action is "subjective" and its first chip has no accent.
        const QVariantMap locked = rows.at(2).toMap();
        QVERIFY(locked.value("locked").toBool());
        QCOMPARE(locked.value("action").toString(), QStringLiteral("subjective"));
        QCOMPARE(locked.value("chips").toList().at(0).toMap().value("accent").toBool(), false);

        m = moduleScreen(course, "m1", {}, {}, {}, "en", false, true);
        const QVariantList first = m.value("rows").toList();
        // A video lesson leads with a "Watch" chip and passes the video id on to the row.
        QCOMPARE(first.at(0).toMap().value("chips").toList().at(0).toMap().value("label").toString(),
            QStringLiteral("Watch"));
        QCOMPARE(first.at(0).toMap().value("videoId").toString(), QStringLiteral("abcdefghijk"));
        // A lesson with exactly one note and no other content opens that note directly.
        QCOMPARE(first.at(1).toMap().value("action").toString(), QStringLiteral("note"));
        QVERIFY(m.value("footerVisible").toBool());

        // Past-question mode: a lesson without past questions is dimmed, its chip disabled.
        m = moduleScreen(course, "m2", pastCounts, subjective, {}, "en", true, false);
        // "empty" has no past questions, so it is dimmed. n2 has four, so it stays lit, but its
        // action becomes "none".
        const QVariantMap dim = m.value("rows").toList().at(2).toMap();
        QVERIFY(dim.value("dimmed").toBool());
        const QVariantMap open = m.value("rows").toList().at(1).toMap();
        QCOMPARE(open.value("action").toString(), QStringLiteral("none"));
        QVERIFY(!open.value("dimmed").toBool());

        // An id that is not in the sequence gives found false instead of an error.
        QVERIFY(!moduleScreen(course, "gone", {}, {}, {}, "en", false, false).value("found").toBool());
        // No chips: "Coming Soon", or a placeholder while the written counts load.
        QJsonObject bare { { "children", QJsonArray { node("CHAPTER", "c", { node("LESSON", "x") }) } } };
        QVERIFY(moduleScreen(bare, "c", {}, {}, {}, "en", false, false)
                    .value("rows")
                    .toList()
                    .at(0)
                    .toMap()
                    .value("comingSoon")
                    .toBool());
        QVERIFY(moduleScreen(bare, "c", {}, {}, {}, "en", false, true)
                    .value("rows")
                    .toList()
                    .at(0)
                    .toMap()
                    .value("placeholder")
                    .toBool());
        // The single-note path needs exactly one kind and exactly one note.
        QCOMPARE(rowAction(LessonCounts { 2, 0, 0, 0 }, false), QStringLiteral("sheet"));
        QCOMPARE(rowAction(LessonCounts { 1, 3, 0, 0 }, false), QStringLiteral("sheet"));
        QCOMPARE(rowAction(LessonCounts { 0, 0, 0, 0 }, false), QStringLiteral("sheet"));
    }

    // The overview sheet's sections by counts and form, and where each entry leads: the practice
    // screens get the lesson entity id, the title (encoded) and the course; past questions add the flag.
    void lessonOverviewSheet_data()
    {
        // LessonCounts are given in the order notes, quiz questions, past questions, then a fourth
        // count. The badges show 30 for quiz and 5 for past.
        QTest::addColumn<LessonCounts>("counts");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("pastMode");
        QTest::addColumn<QString>("sections");
        // The full form with every count non-zero lists its sections in the fixed order past,
        // quiz, subjective, notes.
        QTest::newRow("everything, full")
            << LessonCounts { 2, 30, 5, 4 } << "full" << false << "past,quiz,subjective,notes";
        QTest::newRow("quiz chip") << LessonCounts { 2, 30, 5, 4 } << "quiz" << false << "quiz";
        QTest::newRow("old questions chip") << LessonCounts { 2, 30, 5, 4 } << "past" << false << "past";
        // Past-question mode replaces the requested full form with the past form.
        QTest::newRow("past-question mode forces the past form")
            << LessonCounts { 2, 30, 5, 4 } << "full" << true << "past";
        QTest::newRow("notes only") << LessonCounts { 3, 0, 0, 0 } << "full" << false << "notes";
        // A quiz form with no quiz questions yields no sections, yet it is not the coming-soon
        // sheet.
        QTest::newRow("quiz form without questions") << LessonCounts { 1, 0, 2, 0 } << "quiz" << false << "";
        // Counts that are all zero give the coming-soon sheet instead of sections.
        QTest::newRow("nothing at all") << LessonCounts {} << "full" << false << "coming soon";
    }
    void lessonOverviewSheet()
    {
        QFETCH(LessonCounts, counts);
        QFETCH(QString, form);
        QFETCH(bool, pastMode);
        QFETCH(QString, sections);
        // The fields are course id, module id, two lesson ids and the title. Both lesson ids are
        // 9101, so the paths below cannot tell the two apart.
        const LessonTarget t { "1", "1070", "9101", "9101", "Practice: general studies & more" };
        const QVariantMap sheet = lessonOverview(counts, form, pastMode, t, "en");
        QStringList kinds;
        for (const QVariant &v : sheet.value("sections").toList())
            kinds << v.toMap().value("kind").toString();
        // A sheet is reduced either to "coming soon" or to its section kinds joined by commas, so
        // one string column covers both shapes.
        QCOMPARE(sheet.value("comingSoon").toBool() ? QStringLiteral("coming soon") : kinds.join(','), sections);
        if (sheet.value("comingSoon").toBool()) {
            QCOMPARE(sheet.value("title").toString(), QStringLiteral("Content Coming Soon"));
            QCOMPARE(
                sheet.value("message").toString(), QStringLiteral("We are working on adding content to this lesson."));
        }
        for (const QVariant &v : sheet.value("sections").toList()) {
            const QVariantMap section = v.toMap();
            const QVariantList entries = section.value("entries").toList();
            if (section.value("kind") == "quiz") {
                QCOMPARE(section.value("title").toString(), QStringLiteral("Practice & Review"));
                QCOMPARE(section.value("badge").toString(), QStringLiteral("30 QUESTIONS"));
                QCOMPARE(entries.size(), 3);
                QCOMPARE(entries.at(0).toMap().value("title").toString(), QStringLiteral("Practice Quiz"));
                // The title is percent-encoded: ':' becomes %3A, spaces become %20 and '&' becomes
                // %26. This keeps the ampersand in the title from splitting the query. courseId is
                // added last.
                QCOMPARE(entries.at(0).toMap().value("path").toString(),
                    QStringLiteral("/mcq?lessonId=9101&title=Practice%3A%20general%20studies%20%26%20more&courseId=1"));
                QVERIFY(entries.at(1).toMap().value("path").toString().startsWith("/mcq/read-mode?lessonId=9101&"));
                QVERIFY(entries.at(2).toMap().value("path").toString().startsWith("/mcq/flash-card?lessonId=9101&"));
            } else if (section.value("kind") == "past") {
                QCOMPARE(section.value("title").toString(), QStringLiteral("Past Exam Collection"));
                QCOMPARE(section.value("badge").toString(), QStringLiteral("5 QUESTIONS"));
                QCOMPARE(entries.size(), 2);
                QVERIFY(entries.at(0).toMap().value("path").toString().startsWith("/mcq?lessonId=9101&"));
                // Past-question entries add isPastQuestion=true at the very end of the query.
                QVERIFY(entries.at(0).toMap().value("path").toString().endsWith("&isPastQuestion=true"));
                QVERIFY(entries.at(1).toMap().value("path").toString().startsWith("/mcq/read-mode?"));
            } else if (section.value("kind") == "subjective") {
                QCOMPARE(entries.at(0).toMap().value("path").toString(),
                    QStringLiteral("/courses/1/modules/1070/subjectives?lessonId=9101&lessonNodeId=9101&title="
                                   "Practice%3A%20general%20studies%20%26%20more"));
            } else {
                QCOMPARE(section.value("title").toString(), QStringLiteral("Study Notes"));
                QVERIFY(entries.isEmpty());
            }
        }
    }

    // The course map: BOOK and UNIT are headings with their children a level deeper (12 units each);
    // every other node is an entry whose subtree is not listed; only the current module is marked.
    void courseMap()
    {
        // Covers a BOOK holding a CHAPTER and a UNIT, a closed chapter c2 inside that UNIT, a
        // childless UNIT, a chapter with a nested chapter, and a top-level LESSON.
        const QJsonArray tree { node("BOOK", "b",
                                    { node("CHAPTER", "c1", { node("LESSON", "1") }),
                                        node("UNIT", "u", { node("CHAPTER", "c2", {}, false) }) }),
            node("UNIT", "empty"), node("CHAPTER", "c3", { node("CHAPTER", "inner") }), node("LESSON", "top") };
        const QVariantList rows = courseMapRows(tree, "c2", "en");
        QStringList shape;
        for (const QVariant &v : rows) {
            const QVariantMap r = v.toMap();
            // Each row becomes kind initial, id and indent, with '*' for the current module and
            // '!' for a locked one.
            shape << QStringLiteral("%1:%2:%3%4%5")
                         .arg(r.value("kind").toString().left(1), r.value("id").toString())
                         .arg(r.value("indent").toInt())
                         .arg(r.value("current").toBool() ? "*" : "", r.value("locked").toBool() ? "!" : "");
        }
        // Headings push their children 12 deeper each time: c1 sits at 12 under b, and c2 at 24
        // under b and u. c2 is both the current and the closed module. The childless UNIT is still
        // a heading, while c3's inner chapter and c1's lesson are not listed.
        QCOMPARE(shape.join(' '), QStringLiteral("h:b:0 e:c1:12 h:u:12 e:c2:24*! h:empty:0 e:c3:0 e:top:0"));
        QCOMPARE(rows.at(1).toMap().value("title").toString(), QStringLiteral("Tc1"));
        // The language argument only picks which title is shown. Nepali gives the "N" title.
        QCOMPARE(courseMapRows(tree, "c2", "np").at(1).toMap().value("title").toString(), QStringLiteral("Nc1"));
    }

    // The practice address reads back as the set-up screen's parameters through the router's parser.
    void practicePathRoundTrip()
    {
        // The title mixes Devanagari with '&', '=' and '?', all of which must survive encoding.
        // The final true adds the past-question flag.
        const QString path = practicePath("/mcq", { "1", "1070", "9101", "9101", "क & ख = ?" }, true);
        const frame::RouteMatch m = frame::matchRoute(path);
        QCOMPARE(m.path, QStringLiteral("/mcq"));
        QCOMPARE(m.query.value("lessonId"), QStringList { "9101" });
        QCOMPARE(m.query.value("title"), QStringList { QStringLiteral("क & ख = ?") });
        QCOMPARE(m.query.value("courseId"), QStringList { "1" });
        QCOMPARE(m.query.value("isPastQuestion"), QStringList { "true" });
    }

    void formatIndexAndBadges()
    {
        // Numbers are zero-padded to two digits, and longer numbers are never cut, so 123 stays
        // "123".
        const QList<std::pair<int, QString>> cases { { 1, "01" }, { 9, "09" }, { 10, "10" }, { 0, "00" },
            { 123, "123" } };
        for (const auto &[n, text] : cases)
            QCOMPARE(formatIndex(n), text);
        // The tested edges are 50 and up for high, 20 to 49 for medium, and below 20 for low.
        QCOMPARE(countBadgeStrength(50), QStringLiteral("high"));
        QCOMPARE(countBadgeStrength(49), QStringLiteral("medium"));
        QCOMPARE(countBadgeStrength(20), QStringLiteral("medium"));
        QCOMPARE(countBadgeStrength(19), QStringLiteral("low"));
        // CHAPTER and SUB_TOPIC share one icon, while BOOK has a different one.
        QCOMPARE(getNodeIcon("CHAPTER"), getNodeIcon("SUB_TOPIC"));
        QVERIFY(getNodeIcon("BOOK") != getNodeIcon("CHAPTER"));
    }

    // The sequence walks into BOOK and UNIT nodes with children; everything else is one module. A
    // module outside it has the number "00" and no neighbours.
    void moduleSequenceAndNeighbours_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("first") << "c1"
                               << "01"
                               << ""
                               << "c2";
        QTest::newRow("middle") << "c2"
                                << "02"
                                << "c1"
                                << "c3";
        // The childless UNIT is the fourth module, after the three chapters of the BOOK, so its
        // number is "04", with c3 before it and top after it.
        QTest::newRow("childless unit is a module") << "u"
                                                    << "04"
                                                    << "c3"
                                                    << "top";
        QTest::newRow("last") << "outer"
                              << "06"
                              << "top"
                              << "";
        // A chapter nested in a chapter is not in the sequence. Like an unknown id, it gets "00"
        // and no neighbours.
        QTest::newRow("chapter inside a chapter") << "inner"
                                                  << "00"
                                                  << ""
                                                  << "";
        QTest::newRow("unknown") << "nope"
                                 << "00"
                                 << ""
                                 << "";
    }
    void moduleSequenceAndNeighbours()
    {
        QFETCH(QString, module);
        QFETCH(QString, number);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        // The sequence itself is checked in every row, independent of the module under test.
        QCOMPARE(ids(moduleSequence(edgeCourse())), (QStringList { "c1", "c2", "c3", "u", "top", "outer" }));
        const CourseNavigation nav = useCourseNavigation(edgeCourse(), module);
        QCOMPARE(nav.number(), number);
        QCOMPARE(nav.previous ? nodeId(*nav.previous) : QString(), previous);
        QCOMPARE(nav.next ? nodeId(*nav.next) : QString(), next);
        const bool bookIsModule = ids(moduleSequence(edgeCourse())).contains("b");
        QVERIFY(!bookIsModule);
    }

    // Topic headers numbered 1, 1.1, 1.2; lessons exactly where they stand; a child without a header
    // still takes its number.
    void moduleRows()
    {
        // The module holds a lesson before any topic, a topic with two sub-topics and a lesson
        // between them, a lesson and a chapter between the topics, and a last topic.
        const QJsonObject module = node("CHAPTER", "m",
            { node("LESSON", "first"),
                node("TOPIC", "t1",
                    { node("SUB_TOPIC", "s1", { node("LESSON", "a") }), node("LESSON", "between"),
                        node("SUB_TOPIC", "s2", { node("VIDEO", "v"), node("NOTE", "n") }) }),
                node("LESSON", "middle"), node("CHAPTER", "nested", { node("LESSON", "deep") }),
                node("TOPIC", "t3", { node("LESSON", "last") }) });
        QStringList got;
        // A header's label is built from its number and the text passed in. Passing the id yields
        // labels such as "1. t1".
        for (const ModuleRow &r : flattenModuleNode(module)) {
            got << (r.kind == ModuleRow::Header ? QStringLiteral("H%1:%2").arg(r.level).arg(r.label(nodeId(r.node)))
                                                : nodeId(r.node));
        }
        // "first" comes before any topic and gets no header. s1 and s2 are 1.1 and 1.2, with
        // "between" kept in its place. t3 is numbered 3, not 2, because a child between the two
        // topics uses up number 2 without showing a header. The nested chapter shows its lesson
        // "deep" without a header.
        QCOMPARE(got,
            (QStringList { "first", "H1:1. t1", "H2:1.1. s1", "a", "between", "H2:1.2. s2", "v", "n", "middle", "deep",
                "H1:3. t3", "last" }));
        // moduleLessons counts eight leaves, VIDEO "v" and NOTE "n" included, not just LESSON
        // nodes.
        QCOMPARE(ids(moduleLessons(module)).size(), 8);
        // A chapter with no children yields no rows at all, not even a header.
        QVERIFY(flattenModuleNode(node("CHAPTER", "empty")).isEmpty());
        // Lessons for chapter jumps: LESSON nodes only, depth first.
        QCOMPARE(ids(collectLessonNodes(module)), (QStringList { "first", "a", "between", "middle", "deep", "last" }));
    }

    // A leaf counts under its lesson entity (resource id, else its own id); inner nodes sum children.
    void rollUps()
    {
        // A lesson with no resource is counted under its own id.
        QJsonObject noResource { { "id", "x" }, { "type", "LESSON" } };
        const QJsonArray tree { node("BOOK", "b",
                                    { node("CHAPTER", "c", { node("LESSON", "1"), node("LESSON", "2") }),
                                        node("CHAPTER", "d", { noResource }), node("UNIT", "empty") }),
            node("LESSON", "3") };
        // c sums L1 and L2, which is 4+1 = 5. d takes x for 7. b is 5+7+0 = 12. "3" has no "L3"
        // entry, so it stays 0, and L9 matches no node.
        const QJsonObject perLesson = parse(R"({"L1": 4, "L2": 1, "x": 7, "L9": 100})");
        const QHash<QString, int> counts = computeNodeCounts(tree, perLesson);
        QCOMPARE(counts.value("c"), 5);
        QCOMPARE(counts.value("d"), 7);
        QCOMPARE(counts.value("empty"), 0);
        QCOMPARE(counts.value("b"), 12);
        QCOMPARE(counts.value("3"), 0);
        // Nodes with nothing to count still get an explicit zero entry.
        QVERIFY(counts.contains("empty"));

        const QJsonObject subjective = parse(R"({"L1": {"total": 3, "PAST_EXAM": 1, "NORMAL": 2},
            "L2": {"total": 2, "GORKHAPATRA": 2}})");
        // Each source key is summed separately up the tree. b adds both lessons, giving a total of
        // 3+2 = 5, while d has no stats and gets default counts.
        const auto s = computeSubjectiveNodeCounts(tree, subjective);
        QCOMPARE(s.value("b"), (SubjectiveCounts { 5, 1, 2, 2 }));
        QCOMPARE(s.value("d"), SubjectiveCounts {});
    }

    void outlines()
    {
        QStringList map;
        // With no module or language given, courseMapRows yields outline rows. '#' marks a
        // heading, followed by its level and id.
        for (const OutlineRow &r : courseMapRows(edgeCourse()))
            map << QStringLiteral("%1%2%3").arg(r.heading ? "#" : "").arg(r.level).arg(nodeId(r.node));
        // As in the course map, a childless UNIT is still a heading, and "top" and "outer" are
        // plain entries at level 0.
        QCOMPARE(map, (QStringList { "#0b", "1c1", "1c2", "1c3", "#0u", "0top", "0outer" }));
        QStringList panel;
        // Given the children of "outer", the lesson outline makes the inner chapter a heading and
        // places its lesson one level below.
        for (const OutlineRow &r : lessonOutlineRows(childrenOf(edgeCourse().at(3).toObject())))
            panel << QStringLiteral("%1%2%3").arg(r.heading ? "#" : "").arg(r.level).arg(nodeId(r.node));
        QCOMPARE(panel, (QStringList { "#0inner", "1l4" }));
        const QJsonArray notes = parseArray(R"([{"note_id": "1", "hierarchy_id": "inner"},
            {"note_id": "2", "hierarchy_id": "c1"}, {"note_id": "3", "hierarchy_id": "l4"}])");
        // Only notes whose hierarchy_id lies inside "outer" are kept: "inner" and "l4". The note
        // on "c1" is dropped.
        QCOMPARE(modulePastQuestionNotes(edgeCourse().at(3).toObject(), notes).size(), 2);
    }

    // The expected keys show the form notice_<style>_dismissed_<id>_<title>|<message>, with all
    // white space removed.
    void noticeKeys_data()
    {
        QTest::addColumn<QJsonObject>("notice");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("key");
        QTest::newRow("english") << parse(
            R"({"title": {"en": "Exam date", "np": "मिति"}, "message": {"en": "On Poush 20."}})")
                                 << "banner"
                                 << "notice_banner_dismissed_7_Examdate|OnPoush20.";
        // If no English text exists, the Nepali title and message are used instead.
        QTest::newRow("nepali when no english")
            << parse(R"({"title": {"np": "सूचना"}, "message": {"np": "नयाँ नोट"}})") << "toast"
            << "notice_toast_dismissed_7_सूचना|नयाँनोट";
        // A plain string title is accepted, and a missing message becomes "unknown-msg".
        QTest::newRow("no message") << parse(R"({"title": "Plain"})") << "modal"
                                    << "notice_modal_dismissed_7_Plain|unknown-msg";
        // The expected key keeps 49 of the 60 letters, which together with the leading bar makes
        // 50 characters, so the cut is taken after the spaces are removed.
        QTest::newRow("first 50 characters")
            << parse(R"({"message": "abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij"})") << "banner"
            << "notice_banner_dismissed_7_|abcdefghijabcdefghijabcdefghijabcdefghijabcdefghi";
    }
    void noticeKeys()
    {
        QFETCH(QJsonObject, notice);
        QFETCH(QString, style);
        QFETCH(QString, key);
        QCOMPARE(noticeDismissalKey(notice, "7", style), key);
    }

    void noticesShownAndRemembered()
    {
        const QJsonArray notices = parseArray(R"([
            {"message": "a", "position": "top", "is_active": true, "type": "warning"},
            {"message": "b", "position": "top", "is_active": false},
            {"message": "c", "position": "bottom", "is_active": true, "type": "tip"},
            {"message": "d", "position": "top", "is_active": true, "type": "error"}])");
        // Only active notices at the given position count. b is inactive, so the top has a and d.
        QCOMPARE(noticesAt(notices, "top").size(), 2);
        QCOMPARE(noticesAt(notices, "bottom").at(0).toObject().value("message").toString(), QStringLiteral("c"));
        // The type "tip" reads as "info", and "error" gives the "danger" toast tone.
        QCOMPARE(noticeType(notices.at(2).toObject()), QStringLiteral("info"));
        QCOMPARE(toastTone(notices.at(3).toObject()), QStringLiteral("danger"));
        // The toast title depends on the type: "Alert" for warning, "Notice" for error. The banner
        // title for the warning is "Course update".
        QCOMPARE(toastTitle(notices.at(0).toObject(), "en"), QStringLiteral("Alert"));
        QCOMPARE(toastTitle(notices.at(3).toObject(), "en"), QStringLiteral("Notice"));
        QCOMPARE(bannerTitle(notices.at(0).toObject(), "en"), QStringLiteral("Course update"));
        // A dismissible toast stays 4000 ms and a non-dismissible one 8000 ms.
        QCOMPARE(toastDurationMs(parse(R"({"dismissible": true})")), 4000);
        QCOMPARE(toastDurationMs(parse(R"({"dismissible": false})")), 8000);

        // Titles and messages that differ only in white space share one key.
        const QJsonObject spaced = parse(R"({"title": "Exam  date", "message": "On\nPoush 20"})");
        const QJsonObject tight = parse(R"({"title": "Examdate", "message": "OnPoush20"})");
        QCOMPARE(noticeDismissalKey(spaced, "1", "modal"), noticeDismissalKey(tight, "1", "modal"));

        MemoryStore disk;
        const QJsonObject later = parse(R"({"title": "Later", "message": "read later"})");
        const QJsonObject never = parse(R"({"title": "Never", "message": "read once"})");
        // A message that is only white space is never shown as a modal.
        const QJsonObject empty = parse(R"({"title": "Empty", "message": " "})");
        {
            NoticeMemory run(&disk);
            QVERIFY(run.modalVisible(later, "1") && run.modalVisible(never, "1"));
            QVERIFY(!run.modalVisible(empty, "1"));
            // "Read later" hides the modal for this run only, while "never again" hides it for
            // good.
            run.readLater(later, "1");
            run.neverAgain(never, "1");
            QVERIFY(!run.modalVisible(later, "1") && !run.modalVisible(never, "1"));
            // A toast can be taken once per NoticeMemory, and closing a banner hides it for the
            // rest of that run.
            QVERIFY(run.takeToast(later, "1"));
            QVERIFY(!run.takeToast(later, "1")); // once per run
            QVERIFY(run.bannerVisible(later, "1"));
            run.closeBanner(later, "1");
            QVERIFY(!run.bannerVisible(later, "1"));
        }
        // In the new run, only the "never again" choice is remembered. The modal, banner and toast
        // of "later" are back, and the store holds a single key.
        NoticeMemory restarted(&disk); // a new run over the same storage
        QVERIFY(restarted.modalVisible(later, "1"));
        QVERIFY(!restarted.modalVisible(never, "1"));
        QVERIFY(restarted.bannerVisible(later, "1"));
        QVERIFY(restarted.takeToast(later, "1"));
        QCOMPARE(disk.values.size(), std::size_t(1));
    }

    void noteContentAndLanguage()
    {
        // In rich text the blank English text is dropped and the Nepali HTML loses its comment and
        // its empty lines before being trimmed. The numeric lesson_id 107 is kept as the string
        // "107".
        const NoteContent rich = normaliseNoteContent(parse(R"({"content_mode": "richtext", "title": {"np": "नेपाली"},
            "content_html": {"en": "   ", "np": "<!-- x -->\n<p>a</p>\n  \n\n<p>b</p>\n"}, "lesson_id": 107})"));
        QCOMPARE(rich.content.keys(), QStringList { "np" });
        QCOMPARE(rich.content.value("np"), QStringLiteral("<p>a</p>\n<p>b</p>"));
        QCOMPARE(rich.lessonId, QStringLiteral("107"));
        QVERIFY(!rich.isPastQuestion);
        // A language with no content gets a fixed "Content not found." paragraph.
        QCOMPARE(noteTextFor(rich, "en"), QStringLiteral("<p>Content not found.</p>"));
        QCOMPARE(NoteContent::fromJson(rich.toJson()).content, rich.content);

        // Raw HTML is only trimmed at its ends. The comment and the blank lines inside are kept.
        const NoteContent raw = normaliseNoteContent(
            parse(R"({"content_mode": "rawhtml", "content_html": {"en": "  <html><!-- kept -->\n\n\n</html> "}})"));
        QCOMPARE(raw.content.value("en"), QStringLiteral("<html><!-- kept -->\n\n\n</html>"));
        // An unrecognised content mode falls back to "richtext".
        QCOMPARE(
            normaliseNoteContent(parse(R"({"content_mode": "markdown"})")).contentMode, QStringLiteral("richtext"));

        struct Case {
            QStringList available;
            QString app, current, expected;
        };
        // The cases follow this order: keep the current language if it is available, else the app
        // language if available, else the first available one. With nothing available the result
        // here is "en".
        const Case cases[] = {
            { { "np" }, "en", "en", "np" }, // a Nepali-only note opens in Nepali
            { { "en", "np" }, "en", "np", "np" }, // a chosen language stays
            { { "en", "np" }, "np", "xx", "np" },
            { { "en" }, "np", "np", "en" },
            { {}, "en", "np", "en" },
        };
        for (const Case &c : cases)
            QCOMPARE(resolveViewLanguage(c.available, c.app, c.current), c.expected);

        // When the id is a list, its first element is taken. The round trip through toMap must
        // give back an equal value.
        const NoteParams p = NoteParams::fromMap(
            QVariantMap { { "id", QVariantList { "5", "6" } }, { "title", "T" }, { "lessonEntityId", "101" } });
        QCOMPARE(p.id, QStringLiteral("5"));
        QCOMPARE(NoteParams::fromMap(p.toMap()), p);
    }

    // Previous and next targets, first that applies: sibling, lesson, chapter.
    void noteTargets()
    {
        // l1 and l2 are open, l3 is closed, and l2 and l3 sit inside a topic, so the lesson order
        // crosses the topic boundary.
        const QJsonObject m = node("CHAPTER", "m",
            { node("LESSON", "l1"), node("TOPIC", "t", { node("LESSON", "l2"), node("LESSON", "l3", {}, false) }) });
        NoteNavContext ctx;
        ctx.params.id = "n2";
        ctx.params.lessonNodeId = "l2";
        ctx.params.lessonEntityId = "Ll2";
        // n2 is the current note. n1 has an English title, and n3 has an empty one.
        ctx.siblings = parseArray(R"([{"id": "n1", "title": {"en": "One"}}, {"id": "n2"}, {"id": "n3", "title": ""}])");
        ctx.moduleLessons = moduleLessons(m);
        ctx.previousModule = node("CHAPTER", "prevmod");
        ctx.nextModule = node("CHAPTER", "nextmod");

        // Inside the sibling list, the neighbours are the sibling notes. n3's empty title falls
        // back to "Note".
        NoteTarget prev = previousTarget(ctx, "en"), next = nextTarget(ctx, "en");
        QCOMPARE(prev.kind, NoteTarget::Sibling);
        QCOMPARE(prev.title, QStringLiteral("One"));
        QCOMPARE(prev.caption, QStringLiteral("Previous"));
        QCOMPARE(next.title, QStringLiteral("Note"));

        // With no earlier sibling, the target moves to the previous lesson, l1, titled "Prev: Tl1"
        // and open.
        ctx.params.id = "n1"; // first note: the previous lesson
        prev = previousTarget(ctx, "en");
        QCOMPARE(prev.kind, NoteTarget::Lesson);
        QCOMPARE(prev.title, QStringLiteral("Prev: Tl1"));
        QVERIFY(!prev.locked);

        // From the last sibling, the next target is lesson l3, which is drawn locked because it is
        // closed.
        ctx.params.id = "n3"; // last note: the next lesson is locked
        next = nextTarget(ctx, "en");
        QCOMPARE(next.kind, NoteTarget::Lesson);
        QCOMPARE(next.title, QStringLiteral("Next: Tl3"));
        QVERIFY(next.locked);

        // On l3 with no siblings and no later lesson, the next target is the next chapter. The
        // previous target is l2, which is open.
        ctx.params.lessonNodeId = "l3";
        ctx.siblings = {};
        ctx.params.id = "x";
        QCOMPARE(nextTarget(ctx, "en").kind, NoteTarget::Chapter);
        QCOMPARE(nextTarget(ctx, "en").caption, QStringLiteral("Start Next Chapter"));
        QVERIFY(previousTarget(ctx, "en").locked == false); // l2 is open

        // With no next module, nothing is left to go to.
        ctx.nextModule.reset(); // the last note of the last lesson of the last module
        QCOMPARE(nextTarget(ctx, "en").kind, NoteTarget::None);

        // Without a lesson node id, no lesson targets can be found. Only a previous chapter is
        // given, so next is None.
        NoteNavContext bare; // a note opened without lesson parameters: only the chapters
        bare.params.id = "pq";
        bare.moduleLessons = moduleLessons(m);
        bare.previousModule = node("CHAPTER", "prevmod");
        QCOMPARE(previousTarget(bare, "en").kind, NoteTarget::Chapter);
        QCOMPARE(previousTarget(bare, "en").caption, QStringLiteral("Previous Chapter"));
        QCOMPARE(nextTarget(bare, "en").kind, NoteTarget::None);

        // A locked previous lesson is drawn locked too.
        NoteNavContext back = ctx;
        back.params.lessonNodeId = "l3";
        back.moduleLessons
            = moduleLessons(node("CHAPTER", "m", { node("LESSON", "l2", {}, false), node("LESSON", "l3") }));
        QVERIFY(previousTarget(back, "en").locked);
    }

    // Questions A (linked to B and C), B (linked to A) and C form one group; links outside the list
    // leave a question standalone; sections by the more frequent tag; numbering across sections.
    void grouping()
    {
        const QJsonArray qs {
            question(1, { "History" }, { 2, 3 }, 1), // A
            question(2, { "History" }, { 1 }, 3), // B
            question(3, {}, {}, 2), // C
            question(4, { "History", "Geography" }, {}, 4),
            question(5, { "Geography" }, { 999 }, 5), // linked only outside
            question(6, { "Geography" }, {}, 6),
            question(7, {}, {}, 0), // no tags, no children: General, position 999
            question(8, {}, { 9 }, 7), // group without own tags: the children's tag
            question(9, { "Economy" }, {}, 8),
        };
        // Q1 links to 2 and 3, which are both in the list, so it becomes one group with 3 before 2
        // by lesson position 2 against 3. Q5's only link is outside the list, so it stays alone.
        // Q8 has no tags and takes Economy from its child 9. Q4, tagged with both History and
        // Geography, lands under Geography. Q7, with no tags and no position, is General and comes
        // last.
        const QList<SubjectiveRow> rows = buildGroupedNodes(qs, "L");
        QStringList got;
        for (const SubjectiveRow &r : rows) {
            if (r.kind == SubjectiveRow::Section) {
                got << "#" + r.section;
                continue;
            }
            QString s = QStringLiteral("%1:%2").arg(r.number).arg(r.group.parent.value("id").toInt());
            for (const QJsonObject &c : r.group.children)
                s += QStringLiteral("+%1").arg(c.value("id").toInt());
            got << s;
        }
        // The numbers 1 to 6 run across sections rather than restarting in each one.
        QCOMPARE(got,
            (QStringList {
                "#History", "1:1+3+2", "#Geography", "2:4", "3:5", "4:6", "#Economy", "5:8+9", "#General", "6:7" }));
        // Flattening puts every question back, parents followed by their children, giving all
        // nine.
        QCOMPARE(flattenGroupedRows(rows).size(), 9);
        QCOMPARE(flattenGroupedRows(rows).at(1).value("id").toInt(), 3); // children by lesson position

        // Equal section positions keep first-seen order; a lone question without tags is General.
        const auto lone = buildGroupedNodes(QJsonArray { question(1, {}, {}, 0) }, "L");
        QCOMPARE(lone.at(0).section, QStringLiteral("General"));
        QCOMPARE(lone.at(1).number, 1);

        const QJsonArray paper = parseArray(R"([{"id": 1, "paper_section": "B"}, {"id": 2},
            {"id": 3, "paper_section": "B"}, {"id": 4, "paper_section": "A"}])");
        QList<int> order;
        for (const QJsonObject &q : paperNavigationList(paper))
            order << q.value("id").toInt();
        // Questions are gathered by paper_section in the order the sections first appear: B with 1
        // and 3, then the unsectioned 2, then A with 4.
        QCOMPARE(order, (QList<int> { 1, 3, 2, 4 }));
        const auto sections = paperSections(parseArray(R"([{"marks": 5, "paper_section": "A"}, {"marks": "10"},
            {"marks": "x", "paper_section": "A"}, {"paper_section": "A", "marks": 2.5}])"));
        // Section A adds 5 and 2.5, and "x" contributes nothing, giving 7.5. The unnamed section
        // becomes "General Section" and its string marks "10" reads as 10.
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).marks, 7.5);
        QCOMPARE(sections.at(1).name, QStringLiteral("General Section"));
        QCOMPARE(sections.at(1).marks, 10.0);

        // "ALL" counts every question whatever its source.
        QCOMPARE(countBySource(qs, "ALL"), 9);
        QCOMPARE(countBySource(QJsonArray { question(1, {}, {}, 1, "PAST_EXAM") }, "PAST_EXAM"), 1);
        // An unknown source falls back to the "Normal" label.
        QCOMPARE(getSourceLabel("PAST_EXAM"), QStringLiteral("Old is Gold"));
        QCOMPARE(getSourceLabel("whatever"), QStringLiteral("Normal"));
    }

    void textConversion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("html");
        // A separator line turns the first row into header cells, and each cell gets its
        // note-table class.
        QTest::newRow("table") << "|A|B|\n|---|---|\n|1|2|"
                               << "<table class=\"note-table\"><thead><tr><th class=\"note-table-cell-header\">A</th>"
                                  "<th class=\"note-table-cell-header\">B</th></tr></thead><tbody><tr>"
                                  "<td class=\"note-table-cell\">1</td><td class=\"note-table-cell\">2</td></tr>"
                                  "</tbody></table>";
        // Lines with bars but no separator become body rows only, and emphasis inside cells is
        // converted.
        QTest::newRow("table without separator")
            << "a | *b*\nc | **d**"
            << "<table class=\"note-table\"><tbody><tr><td class=\"note-table-cell\">a</td><td "
               "class=\"note-table-cell\"><em>b</em></td></tr><tr><td class=\"note-table-cell\">c</td><td "
               "class=\"note-table-cell\"><strong>d</strong></td></tr></tbody></table>";
        QTest::newRow("quote") << "> one\n> two"
                               << "<blockquote class=\"note-quote\">one<br />two</blockquote>";
        // A blank line does not close a list, so "- a" and "* b" share one ul. "1." switches to an
        // ol, and plain text closes the list.
        QTest::newRow("lists switch and close")
            << "- a\n\n* b\n1. c\ntext"
            << "<ul class=\"note-list\"><li>a</li><li>b</li></ul>\n<ol class=\"note-list\"><li>c</li></ol>\ntext";
        QTest::newRow("escapes") << R"(line\nnext\r\nthird \\\"quoted\")"
                                 << "line<br />next<br />third \"quoted\"";
        // An asterisk followed by a space does not open italics, so "* not *" stays as written.
        QTest::newRow("bold and italic") << "**bold** and *it* but * not *"
                                         << "<strong>bold</strong> and <em>it</em> but * not *";
        // A run of newlines collapses into one <br />.
        QTest::newRow("runs of breaks") << "a\n\n\nb"
                                        << "a<br />b";
        // Newlines inside $$…$$ and $…$ are kept as they are, while the one between them becomes a
        // break.
        QTest::newRow("TeX keeps its breaks") << "$$a\nb$$\nc $x\ny$"
                                              << "$$a\nb$$<br />c $x\ny$";
        // A newline next to a block tag such as <p> is left alone, but one after an inline tag
        // like <b> becomes a break.
        QTest::newRow("no break next to a block tag") << "<p>a</p>\n<p>b</p>\nc"
                                                      << "<p>a</p>\n<p>b</p>\nc";
        QTest::newRow("inline tag is not a block") << "<b>a</b>\nb"
                                                   << "<b>a</b><br />b";
        // A line that is already HTML is not read as a table row, even when it contains a bar.
        QTest::newRow("html line with a bar is no table") << "<td>a|b</td>"
                                                          << "<td>a|b</td>";
    }
    void textConversion()
    {
        QFETCH(QString, input);
        QFETCH(QString, html);
        QCOMPARE(convertSubjectiveText(input), html);
    }

    void answerPageAndLabels()
    {
        // With the second argument true, only escapes are turned back, so "\n" becomes a newline
        // and the markdown stays.
        QCOMPARE(convertSubjectiveText(R"(a\nb **c**)", true), QStringLiteral("a\nb **c**"));
        // The breakdown goes in parentheses after the marks, and 2.5 is printed without trailing
        // zeros.
        QCOMPARE(marksSuffix(10, "5+5"), QStringLiteral(" [10(5+5)M]"));
        QCOMPARE(marksSuffix(2.5, {}), QStringLiteral(" [2.5M]"));
        QCOMPARE(marksChip(10, "5+5"), QStringLiteral("10 (5+5) Marks"));
        // Below 60 s the time is shown in seconds. Below an hour it is whole minutes, rounded
        // down, so 754 gives 12m. Above that it is hours and minutes with no day unit, so 90061
        // gives 25h 1m.
        const QList<std::pair<qint64, QString>> times { { 0, "0s" }, { 45, "45s" }, { 59, "59s" }, { 60, "1m" },
            { 754, "12m" }, { 3600, "1h 0m" }, { 3900, "1h 5m" }, { 90061, "25h 1m" } };
        for (const auto &[s, text] : times)
            QCOMPARE(formatReadingTime(s), text);

        // answer_content_html takes precedence over answer_content. The source name is
        // HTML-escaped. The JSON "\\n" reaches the function as a backslash-n and appears in the
        // page as a real newline.
        const QJsonObject withHtml
            = parse(R"({"question_text": {"en": "Q **one**"}, "marks": 10, "marks_breakdown": "5+5",
            "source_name": "PSC <2080>", "answer_content_html": {"en": "<p>A\\n</p>"}, "answer_content": {"en": "ignored"}})");
        const QString page = subjectiveAnswerHtml(withHtml, 3, "en");
        QVERIFY(page.contains("Question 3"));
        QVERIFY(page.contains("Q <strong>one</strong>"));
        QVERIFY(page.contains("PSC &lt;2080&gt;"));
        QVERIFY(page.contains("10 (5+5) Marks"));
        QVERIFY(page.contains("<p>A\n</p>"));
        QVERIFY(!page.contains("ignored"));
        // Zero marks leave out the marks chip, and a missing answer shows the "no-answer" block.
        const QString none = subjectiveAnswerHtml(parse(R"({"question_text": "Q", "marks": 0})"), 1, "en");
        QVERIFY(none.contains("No Answer Provided Yet") && none.contains("no-answer"));
        QVERIFY(!none.contains("marks-chip"));
        // A plain-string answer_content goes through the text conversion, so "- x" becomes a list
        // item.
        QVERIFY(subjectiveAnswerHtml(parse(R"({"question_text": "Q", "answer_content": "- x"})"), 1, "np")
                    .contains("<li>x</li>"));
        QCOMPARE(stripTags("<p>Q <b>1</b></p>\n"), QStringLiteral("Q 1"));
        // Cells and list items stay apart; inline markup does not split a word.
        QCOMPARE(stripTags(convertSubjectiveText("Compare:\n| A | B |\n|---|---|\n| 1 | 2 |")),
            QStringLiteral("Compare: A B 1 2"));
        QCOMPARE(stripTags("<ul><li>one</li><li>t<strong>wo</strong></li></ul>"), QStringLiteral("one two"));
    }

    void ordinals()
    {
        // 11 to 13 and 111 to 112 take "th" despite their last digit, while 101 takes "st".
        const QList<std::pair<int, QString>> cases { { 1, "1st" }, { 2, "2nd" }, { 3, "3rd" }, { 4, "4th" },
            { 11, "11th" }, { 12, "12th" }, { 13, "13th" }, { 21, "21st" }, { 22, "22nd" }, { 23, "23rd" },
            { 101, "101st" }, { 111, "111th" }, { 112, "112th" } };
        for (const auto &[n, text] : cases)
            QCOMPARE(englishOrdinal(n), text);
        // Every n from 1 to 112 must give its digits plus a two-letter suffix.
        for (int n = 1; n <= 112; ++n) { // every one ends in a suffix of the four
            const QString o = englishOrdinal(n);
            QVERIFY2(o.startsWith(QString::number(n)) && o.size() == QString::number(n).size() + 2, qPrintable(o));
        }
        QCOMPARE(paperLabel(2), QStringLiteral("2nd Paper"));
    }

    void papers()
    {
        const QJsonArray papers = parseArray(R"([
            {"paper_code": "C", "paper_number": 2, "subject_or_group": "Gov", "commission": "PSC", "exam_year": "2079"},
            {"paper_code": "A", "paper_number": 2, "subject_or_group": "Gov", "commission": "PSC", "exam_year": "2080"},
            {"paper_code": "B", "paper_number": 2, "subject_or_group": "Gov", "commission": "PSC", "exam_year": "2080"},
            {"paper_code": "D", "paper_number": 2, "commission": "Bagmati", "exam_year": "2081", "subjective_count": 4},
            {"paper_code": "E", "paper_number": 3, "subject_or_group": "Mgmt", "exam_year": "2081"},
            {"paper_code": "F", "exam_year": "2078", "objective_count": 5},
            {"paper_code": "G", "paper_number": 1, "exam_year": "2077", "objective_count": 0}])");
        // A zero first argument keeps just the listed numbers. A non-zero one puts 1 ahead of
        // them.
        QCOMPARE(
            paperChipNumbers(0, parseArray(R"([{"paper_number": 2}, {"paper_number": 3}])")), (QList<int> { 2, 3 }));
        QCOMPARE(paperChipNumbers(4, parseArray(R"([{"paper_number": 3}])")), (QList<int> { 1, 3 }));
        // 10 plus D's subjective_count of 4 gives 14. F's objective_count of 5 is not added.
        QCOMPARE(pastQuestionBlockTotal(10, papers), 14);

        // F has no paper_number and joins G under the 1st paper, hence "2 exams". C, A, B and D
        // form the 2nd paper, and E alone forms the 3rd.
        const QList<PaperTreeNode> tree = buildPaperTree(papers);
        QCOMPARE(tree.size(), 3);
        QCOMPARE(tree.at(0).label, QStringLiteral("1st Paper"));
        QCOMPARE(tree.at(0).countLabel(), QStringLiteral("2 exams"));
        const PaperTreeNode &second = tree.at(1);
        // The unnamed subject's commissions hang on the paper itself, before the named subjects.
        QCOMPARE(second.children.at(0).kind, PaperTreeNode::Commission);
        QCOMPARE(second.children.at(0).label, QStringLiteral("Bagmati"));
        QCOMPARE(second.children.at(1).kind, PaperTreeNode::Subject);
        // E has no commission, so it is filed under "General Commission".
        QCOMPARE(tree.at(2).children.at(0).children.at(0).label, QStringLiteral("General Commission"));
        QCOMPARE(tree.at(2).children.at(0).countLabel(), QStringLiteral("1 exam"));

        QStringList order;
        for (const QJsonObject &p : paperReadingOrder(papers))
            order << p.value("paper_code").toString();
        // Papers are ordered by paper number, with a missing number counting as 1, then by year,
        // newest first. A comes before B in the same year.
        QCOMPARE(order, (QStringList { "F", "G", "D", "A", "B", "C", "E" }));
        // In that order A sits between D and B, so its next neighbour's label is B's year, "2080
        // BS".
        const PaperNeighbours n = paperNeighbours(papers, "A");
        QCOMPARE(n.previous->value("paper_code").toString(), QStringLiteral("D"));
        QCOMPARE(neighbourYearLabel(n.next, "Next"), QStringLiteral("2080 BS"));
        // F comes first, so it has no previous paper, and a missing neighbour shows only the
        // caption.
        QVERIFY(!paperNeighbours(papers, "F").previous);
        QCOMPARE(neighbourYearLabel(std::nullopt, "Prev"), QStringLiteral("Prev"));

        // F counts as objective, having no paper number and five objective questions. G, as paper
        // 1 with none, and A, as paper 2, do not. While the list loads, the answer is true.
        QVERIFY(isObjectivePaper(papers.at(5).toObject(), false));
        QVERIFY(!isObjectivePaper(papers.at(6).toObject(), false)); // number 1, no objective questions
        QVERIFY(!isObjectivePaper(papers.at(1).toObject(), false));
        QVERIFY(isObjectivePaper(std::nullopt, true)); // while the list loads
    }
};

QTEST_GUILESS_MAIN(ContentLogicTest)
#include "tst_content_logic.moc"
