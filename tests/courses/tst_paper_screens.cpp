// What the past-question screens and the course screen's extra sections draw, as plain functions:
// the course block's total and chips, the paper tree's visible rows, the paper screen (objective or
// written, neighbours), written sections, categories, analysis tiles, the vote section and the
// information sheet's bullets.
#include "PaperScreens.h"

#include <QJsonDocument>
#include <QtTest>

using namespace korvana::courses::papers;

namespace {

QJsonArray parseArray(const char *json)
{
    // Any fixture syntax error aborts the whole run through qFatal, so a typo in the literal JSON
    // fails loudly instead of silently giving an empty array that could still satisfy an emptiness
    // check.
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray(json), &e);
    if (e.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(e.errorString()));
    return d.array();
}

// Unlike parseArray this does not check the parse result: malformed text or a top-level array
// gives an empty QJsonObject. The last bullets() check relies on an empty object standing for
// absent counts.
QJsonObject parseObject(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The papers of a course: paper 1 objective (2080, 2079) and written (2078), paper 2 by subject and an
// unnamed subject, paper 3 without commission.
const char *kPapers = R"([
    {"paper_code": "P1-80", "paper_number": 1, "commission": "PSC", "exam_year": "2080", "objective_count": 40,
     "raw_citation": "PSC 2080 Paper I"},
    {"paper_code": "P1-79", "paper_number": 1, "commission": "PSC", "exam_year": "2079", "objective_count": 35},
    {"paper_code": "P1-78", "paper_number": 1, "commission": "PSC", "exam_year": "2078", "objective_count": 0,
     "subjective_count": 3},
    {"paper_code": "P2-80", "paper_number": 2, "subject_or_group": "Governance", "commission": "PSC",
     "exam_year": "2080", "subjective_count": 6, "level": "Officer", "service_sector": "Administration"},
    {"paper_code": "P2-81", "paper_number": 2, "commission": "Bagmati", "exam_year": "2081", "subjective_count": 2},
    {"paper_code": "P3-81", "paper_number": 3, "subject_or_group": "Management", "exam_year": "2081",
     "subjective_count": 1}])";

// Reads one field from every row map as text. A missing field gives an empty string, ints give
// their digits and bools give "true" or "false". That is why depth, locked and guided are compared
// as string lists, with section rows showing up as "".
QStringList column(const QVariantList &rows, const char *field)
{
    QStringList out;
    for (const QVariant &r : rows)
        out << r.toMap().value(QLatin1String(field)).toString();
    return out;
}

} // namespace

// Data-driven slots pair with a _data slot of the same name. QTEST compares a value with the
// column of the same name in the current data row.
class PaperScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected total is the counts' "total" plus the sum of every paper's subjective_count.
    // The expected chips name each paper number once, in ascending order, with English ordinal
    // suffixes.
    void block_data()
    {
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("papers");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("chips");
        // 0 + 4 gives "4". Paper 3 has no subjective_count, so it adds nothing but still gets a
        // chip.
        QTest::newRow("papers 2 and 3, no past questions")
            << R"({"total": 0})"
            << R"([{"paper_number": 2, "subjective_count": 4}, {"paper_number": 3}])" << true << "4"
            << QStringList { "2nd Paper", "3rd Paper" };
        // 12340 + 5 = 12345, shown with a thousands comma. A non-zero total adds the "1st Paper"
        // chip although no listed paper has number 1. Paper 11 takes the suffix "th", not "st".
        QTest::newRow("past questions add the 1st paper, digits grouped")
            << R"({"total": 12340})"
            << R"([{"paper_number": 11, "subjective_count": 5}, {"paper_number": 2}])" << true << "12,345"
            << QStringList { "1st Paper", "2nd Paper", "11th Paper" };
        // Nothing to count hides the block, yet totalText and chips are still filled.
        QTest::newRow("papers without written questions and no past questions: nothing")
            << R"({"total": 0})"
            << R"([{"paper_number": 2}])" << false << "0" << QStringList { "2nd Paper" };
        // 3 + 1 = 4, filed under paper 1.
        QTest::newRow("absent paper number reads as 1")
            << R"({"total": 3})"
            << R"([{"subjective_count": 1}])" << true << "4" << QStringList { "1st Paper" };
    }
    void block()
    {
        QFETCH(QString, counts);
        QFETCH(QString, papers);
        // The fixtures travel as QString columns and go back to UTF-8 bytes here, because the
        // parse helpers take const char *.
        const QVariantMap b
            = pastQuestionsBlock(parseObject(counts.toUtf8().constData()), parseArray(papers.toUtf8().constData()));
        QTEST(b.value("visible").toBool(), "visible");
        QTEST(b.value("totalText").toString(), "total");
        QTEST(b.value("chips").toStringList(), "chips");
    }

    void treeRows()
    {
        const QJsonArray papers = parseArray(kPapers);
        // All closed: the three paper groups only.
        QVariantList rows = paperTreeRows(papers, {}, false);
        QCOMPARE(column(rows, "label"), (QStringList { "1st Paper", "2nd Paper", "3rd Paper" }));
        // Counts are the papers per paper number (3, 2, 1), with the singular "exam" only for one.
        QCOMPARE(column(rows, "countLabel"), (QStringList { "3 exams", "2 exams", "1 exam" }));

        // Paper 2 open: the unnamed subject's commission first, then the subject; the subject open shows
        // its commission, and that commission open its paper with the year and counts.
        rows = paperTreeRows(papers, { "p:2", "p:2/s:Governance", "p:2/s:Governance/c:PSC" }, true);
        // Rows run: paper 1, paper 2, Bagmati (the unnamed subject's commission), Governance, PSC
        // under it, the P2-80 entry, and paper 3 last.
        QCOMPARE(column(rows, "kind"),
            (QStringList { "paper", "paper", "commission", "subject", "commission", "entry", "paper" }));
        QCOMPARE(column(rows, "label").mid(2, 4), (QStringList { "Bagmati", "Governance", "PSC", "P2-80" }));
        // From paper 2 on, depth grows by one per level. The unnamed subject adds no level, so
        // Bagmati sits at depth 1, beside Governance.
        QCOMPARE(column(rows, "depth").mid(1, 5), (QStringList { "0", "1", "1", "2", "3" }));
        const QVariantMap entry = rows.at(5).toMap();
        QCOMPARE(entry.value("meta").toString(), QStringLiteral("2080 BS • 6 Qs"));
        QCOMPARE(entry.value("code").toString(), QStringLiteral("P2-80"));
        // The third argument is true in this call, and the entry comes out locked. With false in
        // the next call, an entry is open.
        QVERIFY(entry.value("locked").toBool());

        // Paper 1's commission: year descending, the citation or else the code, counts above 0 only.
        rows = paperTreeRows(papers, { "p:1", "p:1/c:PSC" }, false);
        // The first two rows are paper 1 and its PSC commission. P1-80 shows its raw_citation; the
        // others fall back to their code.
        QCOMPARE(column(rows, "label").mid(2),
            (QStringList { "PSC 2080 Paper I", "P1-79", "P1-78", "2nd Paper", "3rd Paper" }));
        // A positive objective_count is shown as MCQs. P1-78 has 0 objective questions, so its 3
        // subjective questions show as "Qs".
        QCOMPARE(column(rows, "meta").mid(2, 3),
            (QStringList { "2080 BS • 40 MCQs", "2079 BS • 35 MCQs", "2078 BS • 3 Qs" }));
        QVERIFY(!rows.at(2).toMap().value("locked").toBool());
    }

    // Neighbours follow the tree's order: P1-80, P1-79, P1-78, P2-81 (unnamed subject), P2-80,
    // P3-81. A neighbour's label is its year plus " BS". At either end the label stays "Prev" or
    // "Next".
    void paperScreen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("titleParam");
        QTest::addColumn<bool>("listLoading");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("objective");
        QTest::addColumn<QString>("citation");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::newRow("first paper, objective") << "P1-80"
                                                << "" << false << true << true << "PSC 2080 Paper I"
                                                << "Prev"
                                                << "2079 BS";
        // Paper 1 with objective_count 0 counts as written. Its neighbours are P1-79 (2079) and
        // P2-81 (2081).
        QTest::newRow("paper 1 without objective questions is written") << "P1-78"
                                                                        << "" << false << true << false << "P1-78"
                                                                        << "2079 BS"
                                                                        << "2081 BS";
        QTest::newRow("last paper") << "P3-81"
                                    << "" << false << true << false << "P3-81"
                                    << "2080 BS"
                                    << "Next";
        // While the list loads the code cannot be looked up, yet known is expected true and the
        // screen objective. The citation comes from the title parameter. The neighbour labels
        // still come from the list passed in, which is already full.
        QTest::newRow("while the list loads: objective, the title parameter")
            << "P2-80"
            << "From the tree" << true << true << true << "From the tree"
            << "2081 BS"
            << "2081 BS";
        // With an empty title parameter the citation falls back to the code itself. Neither
        // neighbour exists.
        QTest::newRow("unknown code: written, the title parameter else the code")
            << "NOPE"
            << "" << false << false << false << "NOPE"
            << "Prev"
            << "Next";
    }
    void paperScreen()
    {
        QFETCH(QString, code);
        QFETCH(QString, titleParam);
        QFETCH(bool, listLoading);
        const QVariantMap s = korvana::courses::papers::paperScreen(parseArray(kPapers), code, titleParam, listLoading);
        QTEST(s.value("known").toBool(), "known");
        QTEST(s.value("objective").toBool(), "objective");
        QTEST(s.value("citation").toString(), "citation");
        QTEST(s.value("previous").toMap().value("label").toString(), "previous");
        QTEST(s.value("next").toMap().value("label").toString(), "next");
        // Every row, the unknown code included, expects navigation. Only a list of one paper hides
        // it, as checked in paperScreenCard.
        QVERIFY(s.value("showNavigation").toBool());
        // Only the previous button is checked: it is enabled exactly when a real neighbour
        // replaced the "Prev" placeholder.
        const bool ends = s.value("previous").toMap().value("label") == "Prev";
        QCOMPARE(s.value("previous").toMap().value("enabled").toBool(), !ends);
    }

    void paperScreenCard()
    {
        const QVariantMap s = korvana::courses::papers::paperScreen(parseArray(kPapers), "P2-80", {}, false);
        QCOMPARE(s.value("commission").toString(), QStringLiteral("PSC"));
        // Chips are the year with " BS", then level and service sector, in that order.
        QCOMPARE(s.value("chips").toStringList(), (QStringList { "Year: 2080 BS", "Officer", "Administration" }));
        QCOMPARE(s.value("subject").toString(), QStringLiteral("Governance"));
        QCOMPARE(s.value("countText").toString(), QStringLiteral("0 questions available"));
        QVERIFY(!korvana::courses::papers::paperScreen(parseArray(R"([{"paper_code": "A"}])"), "A", {}, false)
                     .value("showNavigation")
                     .toBool());
        // Objective actions: the course as the lesson, 50 questions when the count is 0.
        QCOMPARE(objectivePaperPath("/mcq/session", "7", "SO 1", "PSC & co", 0),
            QStringLiteral("/mcq/session?lessonId=7&title=PSC%20%26%20co&limit=50&source=all&isPastQuestion=true"
                           "&paperCode=SO%201&courseId=7"));
        // A positive count replaces the default limit of 50.
        QVERIFY(objectivePaperPath("/mcq/read-mode", "7", "A", "A", 40).contains("limit=40"));
        // Only the title is percent-encoded in the query. The course id and paper code form path
        // segments.
        QCOMPARE(
            paperPath("7", "SO-2080", "PSC 2080"), QStringLiteral("/courses/7/past-papers/SO-2080?title=PSC%202080"));
    }

    void writtenRows()
    {
        const QJsonArray questions = parseArray(R"([
            {"id": 11, "question_text": {"en": "Define <b>governance</b>.", "np": "सुशासन"}, "marks": 10,
             "marks_breakdown": "5+5", "paper_section": "A", "question_number": "1", "is_free": true,
             "has_answer": true, "lesson_sorting": {"103": 2}},
            {"id": 12, "question_text": {"en": "Explain."}, "marks": "5", "paper_section": "A",
             "question_number": "2", "is_free": false, "has_answer": false, "lesson_sorting": {}},
            {"id": 13, "question_text": "Discuss.", "marks": null, "is_free": true, "has_answer": false}])");
        // Section A sums 10 and the string "5" to "15 marks". Question 13 lacks paper_section, so
        // it opens a "General Section" whose only marks are null and show no marks text.
        QVariantList rows = writtenPaperRows(questions, "1", "SO-80", false, "en");
        QCOMPARE(column(rows, "kind"), (QStringList { "section", "question", "question", "section", "question" }));
        QCOMPARE(column(rows, "name").value(0), QStringLiteral("Section: A"));
        QCOMPARE(column(rows, "marksText").value(0), QStringLiteral("15 marks"));
        QCOMPARE(column(rows, "name").value(3), QStringLiteral("Section: General Section"));
        QCOMPARE(column(rows, "marksText").value(3), QString());
        // Section rows have no number. A question without question_number shows "Q".
        QCOMPARE(column(rows, "number"), (QStringList { "", "1", "2", "", "Q" }));
        // Markup is stripped from the text, and the marks and their breakdown are appended as
        // "[10(5+5)M]".
        QCOMPARE(rows.at(1).toMap().value("text").toString(), QStringLiteral("Define governance. [10(5+5)M]"));
        QCOMPARE(column(rows, "locked"), (QStringList { "", "false", "true", "", "false" }));
        // guided follows has_answer. locked follows is_free while access is held.
        QCOMPARE(column(rows, "guided"), (QStringList { "", "true", "false", "", "false" }));
        // lessonId is the key of lesson_sorting ("103"). An empty lesson_sorting leaves the
        // parameter empty but present.
        QCOMPARE(rows.at(1).toMap().value("path").toString(),
            QStringLiteral(
                "/courses/1/modules/past-paper/subjective-viewer?questionId=11&lessonId=103&paperCode=SO-80"));
        QVERIFY(rows.at(2).toMap().value("path").toString().contains("lessonId=&"));
        // Without access every question is locked.
        rows = writtenPaperRows(questions, "1", "SO-80", true, "np");
        QCOMPARE(column(rows, "locked"), (QStringList { "", "true", "true", "", "true" }));
        QVERIFY(rows.at(1).toMap().value("text").toString().startsWith(QStringLiteral("सुशासन")));
    }

    void categories()
    {
        const QJsonObject counts = parseObject(R"({"total": 6, "stats": {
            "by_org": {"PSC": 6}, "by_year": {"2079": 1, "2081": 3, "2080": 2}, "by_level": {},
            "by_commission": {"PSC": 5, "Bagmati": 1}}})");
        const QVariantList cards = categoryCards(counts);
        // Cards go year, commission, organization. by_level is empty, so it makes no card. The
        // count label stays plural even for one category.
        QCOMPARE(column(cards, "title"), (QStringList { "By Exam Year", "By Commission", "By Organization" }));
        QCOMPARE(column(cards, "param"), (QStringList { "pastExamYear", "pastCommission", "pastOrgCode" }));
        QCOMPARE(column(cards, "countLabel"), (QStringList { "3 Categories", "2 Categories", "1 Categories" }));
        const QVariantList years = cards.at(0).toMap().value("rows").toList();
        // The years descend both by name and by count here, so this order fits either sort.
        QCOMPARE(column(years, "name"), (QStringList { "2081", "2080", "2079" }));
        QCOMPARE(column(years, "label"),
            (QStringList { "Practice 3 Questions", "Practice 2 Questions", "Practice 1 Question" }));
        // A zero total yields no cards at all.
        QVERIFY(categoryCards(parseObject(R"({"total": 0})")).isEmpty());
    }

    void tiles()
    {
        const QJsonArray notes = parseArray(R"([
            {"note_id": "5", "note_title": {"en": "Analysis 2080", "np": "विश्लेषण"}, "is_free": true, "hierarchy_id": "1010"},
            {"note_id": "6", "note_title": {"en": "Trends"}, "is_free": false, "hierarchy_id": "1020"},
            {"note_id": "5", "note_title": {"en": "Again"}, "is_free": true, "hierarchy_id": "1030"}])");
        // Note 5 appears twice and only its first entry (hierarchy 1010) survives. "Trends" has no
        // Nepali title and falls back to English.
        QVariantList t = analysisTiles(notes, "np", true);
        QCOMPARE(column(t, "noteId"), (QStringList { "5", "6" }));
        QCOMPARE(column(t, "title"), (QStringList { "विश्लेषण", "Trends" }));
        QCOMPARE(column(t, "hierarchyId"), (QStringList { "1010", "1020" }));
        // With the third argument true, the non-free note is locked.
        QCOMPARE(column(t, "locked"), (QStringList { "false", "true" }));
        // Access held, or still loading: nothing locked.
        QCOMPARE(column(analysisTiles(notes, "en", false), "locked"), (QStringList { "false", "false" }));
    }

    void vote()
    {
        const QJsonArray list = parseArray(R"([
            {"id": 8, "title": {"en": "Office", "np": "कार्यालय"}, "vote_count": 2, "user_has_voted": false},
            {"id": 4, "title": {"en": "Interview"}, "vote_count": 8, "user_has_voted": true},
            {"id": 9, "title": {"en": "Zero"}, "vote_count": 0}])");
        // The current course's row comes first with the suffix, then the rest in list order.
        QVariantMap s = voteSection(list, "4", "en");
        const QVariantList rows = s.value("rows").toList();
        QCOMPARE(column(rows, "title"), (QStringList { "Interview (This Course)", "Office", "Zero" }));
        // Each ratio is the row's votes over the largest count: 2 / 8 = 0.25, and 8 / 8 = 1.
        QCOMPARE(rows.at(1).toMap().value("ratio").toDouble(), 0.25);
        QCOMPARE(rows.at(0).toMap().value("ratio").toDouble(), 1.0);
        // voted follows the current course's user_has_voted. With course 8 it is false, although
        // course 4 has a vote.
        QVERIFY(s.value("voted").toBool());
        QVERIFY(s.value("inList").toBool());
        s = voteSection(list, "8", "np");
        QVERIFY(!s.value("voted").toBool());
        QCOMPARE(
            s.value("rows").toList().at(1).toMap().value("title").toString(), QStringLiteral("कार्यालय (This Course)"));
        // inList is false for an id that matches no row.
        QVERIFY(!voteSection(list, "77", "en").value("inList").toBool());
        // Nobody voted yet: the bars are empty, not a division by zero.
        s = voteSection(parseArray(R"([{"id": 1, "vote_count": 0}])"), "1", "en");
        QCOMPARE(s.value("rows").toList().at(0).toMap().value("ratio").toDouble(), 0.0);
    }

    void bullets()
    {
        // A leading dash and the spaces around it are dropped, while dashes inside a line stay.
        // Blank lines and a lone "-" vanish, and "-x" becomes "x".
        QCOMPARE(bulletLines(QStringLiteral("- Notes\n  -   Questions with - dashes\n\n   \nModel sets\n-\n-x")),
            (QStringList { "Notes", "Questions with - dashes", "Model sets", "x" }));
        QVERIFY(bulletLines(QString()).isEmpty());
        const QJsonObject course
            = parseObject(R"({"title": {"en": "SO", "np": "शाखा"}, "sub_title": {"en": "All papers"},
            "course_includes": {"en": "- A\n- B"}, "learning_outcomes": null})");
        const QVariantMap info
            = courseInfo(course, parseObject(R"({"videos": 0, "notes": 1200, "questions": 3})"), "en");
        QCOMPARE(info.value("title").toString(), QStringLiteral("SO"));
        QCOMPARE(info.value("subtitle").toString(), QStringLiteral("All papers"));
        // Zero counts (videos) are left out, and the rest get thousands separators.
        QCOMPARE(column(info.value("counts").toList(), "value"), (QStringList { "1,200", "3" }));
        QCOMPARE(info.value("includes").toStringList(), (QStringList { "A", "B" }));
        // A null outcomes field gives an empty list rather than failing.
        QVERIFY(info.value("outcomes").toStringList().isEmpty());
        // Empty stats give no count rows at all.
        QVERIFY(courseInfo(course, {}, "np").value("counts").toList().isEmpty());
    }
};

// Runs the slots in declaration order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(PaperScreensTest)
#include "tst_paper_screens.moc"
