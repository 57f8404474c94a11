// The written-question list and viewer logic without QML, over answers put into the query cache: the
// list's chips, rows, marks and read totals, where a press leads; the viewer's navigation list, title,
// neighbours and view language; and its reading periods on the manual clock: 0.4 s records nothing,
// 2.6 s records 3, time in another window is not counted, each period is recorded once, with the
// lesson and course it belongs to.
#include "Clock.h"
#include "QueryClient.h"
#include "SubjectiveListLogic.h"
#include "SubjectiveViewerLogic.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace korvana;

namespace {

QJsonArray parseArray(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

// Lesson 101: A (1) linked to B (2) and C (3); D (4) tagged History and Geography; E (5) a locked
// Gorkhapatra question in Geography; F (6) with maths and no tag.
QJsonArray lessonQuestions()
{
    return parseArray(R"([
        {"id": 1, "question_text": {"en": "Question A", "np": "प्रश्न क"}, "marks": 10, "marks_breakdown": "5+5",
         "source_type": "PAST_EXAM", "source_name": "PSC 2079", "is_free": true, "has_answer": true,
         "macro_tags": ["History"], "linked_question_ids": [2, 3], "lesson_sorting": {"101": 1}},
        {"id": 2, "question_text": {"en": "Question B"}, "marks": 5, "source_type": "NORMAL", "is_free": true,
         "has_answer": true, "macro_tags": ["History"], "linked_question_ids": [1], "lesson_sorting": {"101": 3}},
        {"id": 3, "question_text": {"en": "Question C"}, "marks": 5, "source_type": "GORKHAPATRA",
         "source_name": "Gorkhapatra 2081", "is_free": true, "has_answer": false, "macro_tags": [],
         "linked_question_ids": [], "lesson_sorting": {"101": 2}},
        {"id": 4, "question_text": {"en": "Question D"}, "marks": 0, "source_type": "NORMAL", "is_free": true,
         "has_answer": false, "macro_tags": ["History", "Geography"], "linked_question_ids": [],
         "lesson_sorting": {"101": 4}},
        {"id": 5, "question_text": {"en": "Question E"}, "marks": 4, "source_type": "GORKHAPATRA",
         "source_name": "", "is_free": false, "has_answer": true, "macro_tags": ["Geography"],
         "linked_question_ids": [], "lesson_sorting": {"101": 5}},
        {"id": 6, "question_text": {"en": "Area $\\pi r^2$"}, "marks": 2, "source_type": "NORMAL", "is_free": true,
         "has_answer": true, "has_math": true, "macro_tags": [], "linked_question_ids": [],
         "lesson_sorting": {"101": 6}}])");
}

QStringList ids(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &q : list)
        out << QString::number(q.value("id").toInteger());
    return out;
}

} // namespace

class SubjectiveScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;

    struct Record {
        QString question, lesson, course;
        qint64 seconds;
        bool operator==(const Record &) const = default;
    };

    void seed()
    {
        queryClient().clear();
        queryClient().setQueryData(QJsonArray { "subjective-questions", "1", "101" }, lessonQuestions());
        queryClient().setQueryData(QJsonArray { "subjective-reading-progress", QJsonArray { 1, 2, 3, 4, 5, 6 } },
            QJsonDocument::fromJson(R"({"2": {"is_read": true, "total_reading_time_seconds": 3700},
                "3": {"is_read": true, "total_reading_time_seconds": 20}})")
                .object());
        const auto detail = [](int id, const char *text) {
            queryClient().setQueryData(QJsonArray { "subjective-question-by-id", QString::number(id) },
                QJsonObject { { "id", id }, { "question_text", QJsonDocument::fromJson(text).object() }, { "marks", 5 },
                    { "source_name", "PSC" } });
        };
        detail(1, R"({"en": "Question A", "np": "प्रश्न क"})");
        detail(2, R"({"en": "Question B"})");
        detail(3, R"({"np": "केवल नेपाली"})");
        queryClient().setQueryData(QJsonArray { "subjective-question-by-id", "4" },
            QJsonObject { { "id", 4 }, { "question_text", "No source" }, { "marks", 0 } });
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
        seed();
    }
    void cleanup()
    {
        queryClient().clear();
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // Chips with their counts (empty sources hidden), sections and numbering, the cards' marks and
    // tags in order, read totals, and where a press leads.
    void listRows()
    {
        SubjectiveListLogic list;
        list.setLanguage("en");
        list.setCourseId("1");
        list.setModuleId("1010");
        list.setLessonId("101");
        QCOMPARE(list.status(), QStringLiteral("ready"));

        QStringList chips;
        for (const QVariant &c : list.chips())
            chips << c.toMap().value("text").toString();
        QCOMPARE(chips, (QStringList { "All (6)", "Old is Gold (1)", "Gorkhapatra (2)", "Normal (3)" }));

        QStringList shape;
        for (const QVariant &v : list.rows()) {
            const QVariantMap r = v.toMap();
            if (r.value("kind") == "section") {
                shape << "#" + r.value("title").toString();
                continue;
            }
            QString s = r.value("number").toString() + ":" + r.value("question").toMap().value("id").toString();
            for (const QVariant &c : r.value("children").toList())
                s += "+" + c.toMap().value("id").toString();
            shape << s;
        }
        // A's group, then D (History and Geography tie at two uses: the first listed wins), then
        // Geography (E) and General (F).
        QCOMPARE(shape, (QStringList { "#History", "1:1+3+2", "2:4", "#Geography", "3:5", "#General", "4:6" }));

        const QVariantMap a = list.rows().at(1).toMap().value("question").toMap();
        QCOMPARE(a.value("marks").toString(), QStringLiteral("[10(5+5)M]"));
        QCOMPARE(a.value("rich").toBool(), false);
        const auto tagTexts = [](const QVariantMap &card) {
            QStringList out;
            for (const QVariant &t : card.value("tags").toList())
                out << t.toMap().value("text").toString();
            return out;
        };
        QCOMPARE(tagTexts(a), (QStringList { "Ans", "Old is Gold", "• PSC 2079" }));
        const QVariantMap c = list.rows().at(1).toMap().value("children").toList().at(0).toMap();
        QCOMPARE(tagTexts(c), (QStringList { "Qn Only", "Gorkhapatra", "• Gorkhapatra 2081", "Read" }));
        const QVariantMap e = list.rows().at(4).toMap().value("question").toMap();
        QCOMPARE(tagTexts(e), (QStringList { "Locked", "Ans", "Gorkhapatra" }));
        const QVariantMap d = list.rows().at(2).toMap().value("question").toMap();
        QCOMPARE(d.value("marks").toString(), QString()); // no marks, no "[0M]"
        const QVariantMap f = list.rows().at(6).toMap().value("question").toMap();
        QVERIFY(f.value("rich").toBool());
        QCOMPARE(f.value("marks").toString(), QStringLiteral("2 Marks"));

        QCOMPARE(list.readCount(), 2);
        QCOMPARE(list.readingTime(), QStringLiteral("1h 2m")); // 3,720 s

        QCOMPARE(list.viewerPath("5"), QString()); // locked: "Access required" instead
        QCOMPARE(list.viewerPath("3"),
            QStringLiteral("/courses/1/modules/1010/subjective-viewer?questionId=3&lessonId=101&activeFilter=ALL"));
        list.setFilter("GORKHAPATRA");
        QCOMPARE(list.rows().size(), 4); // General (C, position 2), then Geography (E)
        QCOMPARE(list.rows().at(0).toMap().value("title").toString(), QStringLiteral("General"));
        QVERIFY(list.viewerPath("3").endsWith("&activeFilter=GORKHAPATRA"));
        list.setFilter("BOGUS"); // an unknown filter shows everything
        QCOMPARE(list.filter(), QStringLiteral("ALL"));

        // Nepali: the words of the screen follow the interface language.
        list.setLanguage("np");
        QCOMPARE(list.chips().at(0).toMap().value("text").toString(), QStringLiteral("सबै (6)"));
        QCOMPARE(
            list.rows().at(1).toMap().value("question").toMap().value("text").toString(), QStringLiteral("प्रश्न क"));
        QCOMPARE(list.emptyText(), QStringLiteral("छानिएको फिल्टरमा कुनै प्रश्न भेटिएन।"));
    }

    // A lesson without questions reads as empty, not as loading forever; a filter that matches nothing
    // says so.
    void emptyLesson()
    {
        queryClient().setQueryData(QJsonArray { "subjective-questions", "1", "102" }, QJsonArray());
        SubjectiveListLogic list;
        list.setLanguage("en");
        list.setCourseId("1");
        list.setLessonId("102");
        QCOMPARE(list.status(), QStringLiteral("empty"));
        QCOMPARE(list.emptyText(), QStringLiteral("No questions found for the selected filter."));
        QVERIFY(!list.chipsVisible());
        QCOMPARE(list.readingTime(), QStringLiteral("0s"));
    }

    // The navigation list follows the list's filter and grouping; title, neighbours and addresses.
    void viewerNavigation()
    {
        SubjectiveViewerLogic viewer;
        viewer.setRecorder([](const QString &, const QString &, const QString &, qint64) {});
        viewer.setAppLanguage("en");
        viewer.setCourseId("1");
        viewer.setModuleId("1010");
        viewer.setLessonId("101");
        viewer.setQuestionId("3");
        QCOMPARE(ids(viewer.navigationList()), (QStringList { "1", "3", "2", "4", "5", "6" }));
        QCOMPARE(viewer.title(), QStringLiteral("Question 2 of 6"));
        QCOMPARE(viewer.previousId(), QStringLiteral("1"));
        QCOMPARE(viewer.nextId(), QStringLiteral("2"));
        QCOMPARE(viewer.listTotal(), QStringLiteral("6 Total"));
        QCOMPARE(viewer.pathFor("2"),
            QStringLiteral("/courses/1/modules/1010/subjective-viewer?questionId=2&lessonId=101&activeFilter=ALL"));
        const QVariantMap entry = viewer.entries().at(1).toMap();
        QCOMPARE(entry.value("text").toString(), QStringLiteral("Q2. Question C"));
        QCOMPARE(entry.value("badges").toString(), QStringLiteral("Gorkhapatra Qn Only • 5M"));
        QVERIFY(entry.value("current").toBool());
        QCOMPARE(
            viewer.entries().at(4).toMap().value("badges").toString(), QStringLiteral("Gorkhapatra Locked Ans • 4M"));

        // A Nepali-only question opens in Nepali though the interface is English.
        QCOMPARE(viewer.status(), QStringLiteral("ready"));
        QCOMPARE(viewer.availableLanguages(), QStringList { "np" });
        QCOMPARE(viewer.viewLanguage(), QStringLiteral("np"));
        QVERIFY(viewer.html().contains(QStringLiteral("केवल नेपाली")));
        QVERIFY(viewer.html().contains(QStringLiteral("उत्तर अझै उपलब्ध छैन")));
        // A chosen language stays while the question has it.
        viewer.setQuestionId("1");
        viewer.setViewLanguage("np");
        QCOMPARE(viewer.viewLanguage(), QStringLiteral("np"));
        viewer.setQuestionId("2"); // English only
        QCOMPARE(viewer.viewLanguage(), QStringLiteral("en"));
        QVERIFY(viewer.html().contains(QStringLiteral("Question 3")));
        QVERIFY(viewer.html().contains(QStringLiteral("No Answer Provided Yet")));
        QVERIFY(viewer.html().contains(QStringLiteral("• <span class=\"source-name\">PSC</span>")));

        // Without a source name or marks the meta line stays empty (no lone bullet).
        viewer.setQuestionId("4");
        QVERIFY(viewer.html().contains(QStringLiteral("<div class=\"question-meta\"></div>")));
        viewer.setQuestionId("2");

        // Under a filter the list holds only that source; the ends have no neighbour.
        viewer.setActiveFilter("NORMAL");
        QCOMPARE(ids(viewer.navigationList()), (QStringList { "2", "4", "6" }));
        QCOMPARE(viewer.previousId(), QString());
        viewer.setQuestionId("6");
        QCOMPARE(viewer.nextId(), QString());
        QCOMPARE(viewer.title(), QStringLiteral("Question 3 of 3"));
        // A question outside the list: no position, no neighbours.
        viewer.setQuestionId("1");
        QCOMPARE(viewer.currentIndex(), -1);
        QCOMPARE(viewer.title(), QStringLiteral("Subjective Question"));
        QVERIFY(viewer.previousId().isEmpty() && viewer.nextId().isEmpty());
    }

    // A paper's questions by section in first-seen order ("General Section" for none).
    void viewerPaperList()
    {
        queryClient().setQueryData(QJsonArray { "subjective-questions-by-paper", "1", "P2" }, parseArray(R"([
            {"id": 21, "paper_section": "Section A", "is_free": true},
            {"id": 24, "is_free": true},
            {"id": 22, "paper_section": "Section B", "is_free": true},
            {"id": 23, "paper_section": "Section A", "is_free": true}])"));
        SubjectiveViewerLogic viewer;
        viewer.setRecorder([](const QString &, const QString &, const QString &, qint64) {});
        viewer.setCourseId("1");
        viewer.setModuleId("past-paper");
        viewer.setPaperCode("P2");
        viewer.setQuestionId("22");
        QCOMPARE(ids(viewer.navigationList()), (QStringList { "21", "23", "24", "22" }));
        QCOMPARE(viewer.currentIndex(), 3);
        QCOMPARE(viewer.pathFor("21"),
            QStringLiteral("/courses/1/modules/past-paper/subjective-viewer?questionId=21&paperCode=P2"));
    }

    // A missing question shows the server's message (or "Question not found.") instead of a page.
    void viewerMissingQuestion()
    {
        queryClient().setQueryData(QJsonArray { "subjective-question-by-id", "77" }, QJsonValue());
        SubjectiveViewerLogic viewer;
        viewer.setRecorder([](const QString &, const QString &, const QString &, qint64) {});
        viewer.setAppLanguage("en");
        viewer.setQuestionId("77");
        QCOMPARE(viewer.status(), QStringLiteral("error"));
        QCOMPARE(viewer.errorMessage(), QStringLiteral("Question not found."));
        QVERIFY(viewer.html().isEmpty());
        SubjectiveViewerLogic none;
        QCOMPARE(none.status(), QStringLiteral("error")); // no questionId at all
        // A malformed id is never sent: the enrolment hint at once.
        for (const char *bad : { "abc", "1.5", "-3", "0" }) {
            viewer.setQuestionId(QString::fromLatin1(bad));
            QCOMPARE(viewer.status(), QStringLiteral("error"));
            QCOMPARE(viewer.errorMessage(),
                QStringLiteral("Question not found. You may need to enroll in this course to access it."));
        }
        SubjectiveListLogic list;
        list.setCourseId("1");
        list.setLessonId("1; drop");
        QCOMPARE(list.status(), QStringLiteral("empty"));
    }

    // Reading periods on the manual clock, through the viewer as the screen drives it.
    void readingTime()
    {
        QList<Record> recorded;
        {
            SubjectiveViewerLogic viewer;
            viewer.setRecorder([&](const QString &q, const QString &l, const QString &c, qint64 s) {
                recorded << Record { q, l, c, s };
            });
            viewer.setCourseId("1");
            viewer.setModuleId("1010");
            viewer.setLessonId("101");
            viewer.setWindowActive(true);
            viewer.setQuestionId("1");
            m_clock->advance(400);
            viewer.setQuestionId("3"); // 0.4 s: nothing
            QVERIFY(recorded.isEmpty());
            m_clock->advance(2600);
            viewer.setQuestionId("2"); // 2.6 s: 3
            QCOMPARE(recorded, (QList<Record> { { "3", "101", "1", 3 } }));

            m_clock->advance(1200);
            viewer.setWindowActive(false); // focus lost: the period ends once
            QCOMPARE(recorded.size(), 2);
            QCOMPARE(recorded.last(), (Record { "2", "101", "1", 1 }));
            m_clock->advance(120'000); // in another window
            viewer.setWindowActive(false);
            QCOMPARE(recorded.size(), 2);
            viewer.setWindowActive(true);
            m_clock->advance(4000);
            viewer.close(); // the screen is left
            QCOMPARE(recorded.size(), 3);
            QCOMPARE(recorded.last(), (Record { "2", "101", "1", 4 }));
            viewer.close();
            m_clock->advance(9000);
        } // destroyed after close: nothing more
        QCOMPARE(recorded.size(), 3);

        // Without a lesson nothing can be filed; a screen destroyed without close() still records.
        recorded.clear();
        {
            SubjectiveViewerLogic viewer;
            viewer.setRecorder([&](const QString &q, const QString &l, const QString &c, qint64 s) {
                recorded << Record { q, l, c, s };
            });
            viewer.setCourseId("1");
            viewer.setWindowActive(true);
            viewer.setQuestionId("1");
            m_clock->advance(5000);
            viewer.setQuestionId("2");
            QVERIFY(recorded.isEmpty());
            viewer.setLessonId("101");
            m_clock->advance(7400);
        }
        QCOMPARE(recorded, (QList<Record> { { "2", "101", "1", 7 } }));
    }
};

QTEST_GUILESS_MAIN(SubjectiveScreensTest)
#include "tst_subjective_screens.moc"
