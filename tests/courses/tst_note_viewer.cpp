// The note viewer's screen logic on the manual clock, over reads the test answers by hand: footer
// presses while a jump runs, a failed jump that keeps the note, a prefetched neighbour that opens
// without loading, locked lessons on either side, the view language and unknown or malformed ids.
#include "Clock.h"
#include "NoteViewer.h"
#include "SignalAwait.h"

#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

using namespace korvana;
using namespace korvana::courses::content;

namespace {

// A read the test answers by hand.
class Gate : public QObject {
    Q_OBJECT
public:
    void open(bool fail = false)
    {
        m_fail = fail;
        emit opened();
        ManualClock::runPosted();
    }
    bool failed() const { return m_fail; }
signals:
    void opened();

private:
    bool m_fail = false;
};

QJsonObject note(const QString &id, const QJsonObject &content)
{
    return QJsonObject { { "content", content }, { "contentMode", "richtext" },
        { "meta", QJsonObject { { "lessonId", "E1" }, { "title", QJsonObject { { "en", "Note " + id } } } } } };
}

QJsonObject lessonNode(const QString &id, bool open)
{
    return QJsonObject { { "id", id }, { "type", "LESSON" }, { "title", QJsonObject { { "en", "Lesson " + id } } },
        { "is_accessible", open }, { "resource", QJsonObject { { "id", "E" + id } } } };
}

QJsonArray items(std::initializer_list<const char *> ids)
{
    QJsonArray out;
    for (const char *id : ids)
        out << QJsonObject { { "id", id }, { "title", QJsonObject { { "en", QStringLiteral("Note %1").arg(id) } } } };
    return out;
}

// The service as the viewer sees it: notes by id, lesson notes by entity, one course; gates hold reads.
struct FakeService {
    std::map<QString, QJsonValue> notes; // id → NoteContent JSON (null: no such note)
    std::map<QString, QJsonArray> lessons; // entity → notes
    std::map<QString, Gate *> noteGates;
    QSet<QString> failingLessons;
    QSet<QString> cache;
    QStringList noteReads; // every read of a note that reached the service
    QJsonObject course;

    QCoro::Task<QJsonValue> readNote(QString id)
    {
        noteReads << id;
        if (auto it = noteGates.find(id); it != noteGates.end()) {
            co_await signalOf(it->second, &Gate::opened);
            if (it->second->failed())
                throw std::runtime_error("note read failed");
        }
        cache << id;
        co_return notes.count(id) ? notes[id] : QJsonValue(QJsonValue::Null);
    }
    QCoro::Task<QJsonArray> readLesson(QString entity)
    {
        if (failingLessons.contains(entity))
            throw std::runtime_error("lesson read failed");
        co_return lessons[entity];
    }

    NoteViewer::Sources sources()
    {
        NoteViewer::Sources s;
        s.note = [this](QString id) { return readNote(id); };
        s.cachedNote = [this](QString id) -> std::optional<QJsonValue> {
            if (!cache.contains(id))
                return std::nullopt;
            return notes.count(id) ? notes[id] : QJsonValue(QJsonValue::Null);
        };
        s.siblings = [this](QString e) { return readLesson(e); };
        s.lessonNotes = [this](QString e) { return readLesson(e); };
        s.prefetch = [this](QString id) -> QCoro::Task<void> {
            if (!cache.contains(id))
                co_await readNote(id);
        };
        s.course = [this](QString) { return course; };
        s.loadCourse = [](QString) {};
        return s;
    }
};

} // namespace

class NoteViewerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeService> m_service;

    // Course 1, module m1: lessons l0 (locked), l1 (three notes 11–13), l2 (open or locked; note 21), then m2.
    void seed(bool nextLessonOpen)
    {
        m_service = std::make_unique<FakeService>();
        for (const char *id : { "11", "12", "13", "21" })
            m_service->notes[id] = note(id, QJsonObject { { "en", QStringLiteral("<p>text of %1</p>").arg(id) } });
        m_service->lessons["El1"] = items({ "11", "12", "13" });
        m_service->lessons["El2"] = items({ "21" });
        m_service->lessons["El0"] = items({ "31" });
        const QJsonObject m1 { { "id", "m1" }, { "type", "CHAPTER" }, { "title", QJsonObject { { "en", "One" } } },
            { "children",
                QJsonArray { lessonNode("l0", false), lessonNode("l1", true), lessonNode("l2", nextLessonOpen) } } };
        const QJsonObject m2 { { "id", "m2" }, { "type", "CHAPTER" }, { "title", QJsonObject { { "en", "Two" } } },
            { "children", QJsonArray {} } };
        m_service->course = QJsonObject { { "children", QJsonArray { m1, m2 } } };
    }

    std::unique_ptr<NoteViewer> open(const QString &id)
    {
        auto v = std::make_unique<NoteViewer>(m_service->sources(), nullptr);
        v->setAppLanguage("en");
        v->setParams(QVariantMap { { "id", id }, { "title", "Note " + id }, { "courseId", "1" }, { "moduleId", "m1" },
            { "lessonNodeId", "l1" }, { "lessonEntityId", "El1" }, { "lessonTitle", "Lesson l1" } });
        ManualClock::runPosted();
        return v;
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
        m_service.reset();
    }

    // "Next" pressed twice while the first jump is still fetching: one jump, one note opened, and the
    // second press neither starts a request nor lets the first one open a second note.
    void nextPressedTwiceOpensOneNote()
    {
        seed(true);
        Gate slow;
        m_service->noteGates = { { "12", &slow } };
        auto viewer = open("11");
        QCOMPARE(viewer->status(), QStringLiteral("ready"));
        QCOMPARE(viewer->next().value("caption").toString(), QStringLiteral("Next"));
        QSignalSpy navigated(viewer.get(), &NoteViewer::navigate);

        viewer->goNext();
        QVERIFY(viewer->transitionRunning());
        QCOMPARE(viewer->next().value("busy").toBool(), true);
        QCOMPARE(viewer->previous().value("enabled").toBool(), false);
        const int request = viewer->transition()->requestId();
        viewer->goNext();
        QCOMPARE(viewer->transition()->requestId(), request);
        QCOMPARE(viewer->noteId(), QStringLiteral("11")); // nothing changes before the note is here
        QCOMPARE(viewer->pageHtml(), QStringLiteral("<p>text of 11</p>"));

        slow.open();
        QCOMPARE(navigated.size(), 1);
        QVERIFY(navigated.first().first().toString().startsWith("/notes/12?"));
        QCOMPARE(viewer->noteId(), QStringLiteral("12"));
        QCOMPARE(viewer->pageHtml(), QStringLiteral("<p>text of 12</p>"));
        QCOMPARE(viewer->status(), QStringLiteral("ready"));
        QVERIFY(!viewer->transitionRunning());
        QCOMPARE(viewer->params().value("lessonEntityId").toString(), QStringLiteral("El1"));
    }

    // A jump that fails keeps the note shown and its address, shows its message, and the message
    // clears itself after 2,400 ms.
    void failedJumpKeepsTheNote_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("message");
        QTest::newRow("next lesson's notes cannot be read") << "El2"
                                                            << "Failed to load lesson notes.";
        QTest::newRow("next lesson has no notes") << ""
                                                  << "No notes found in the selected lesson.";
    }
    void failedJumpKeepsTheNote()
    {
        QFETCH(QString, failing);
        QFETCH(QString, message);
        seed(true);
        if (failing.isEmpty())
            m_service->lessons["El2"] = {};
        else
            m_service->failingLessons << failing;
        auto viewer = open("13");
        QCOMPARE(viewer->next().value("kind").toString(), QStringLiteral("lesson"));
        QCOMPARE(viewer->next().value("title").toString(), QStringLiteral("Next: Lesson l2"));
        QSignalSpy navigated(viewer.get(), &NoteViewer::navigate);
        const QVariantMap before = viewer->params();

        viewer->goNext();
        ManualClock::runPosted();
        QCOMPARE(viewer->failureMessage(), message);
        QVERIFY(navigated.isEmpty());
        QCOMPARE(viewer->params(), before);
        QCOMPARE(viewer->pageHtml(), QStringLiteral("<p>text of 13</p>"));
        QCOMPARE(viewer->status(), QStringLiteral("ready"));
        m_clock->advance(2399);
        QCOMPARE(viewer->failureMessage(), message);
        m_clock->advance(1);
        QVERIFY(viewer->failureMessage().isEmpty());
        QVERIFY(!viewer->transitionRunning());
    }

    // Neighbours are fetched ahead, so a jump to one opens it without a loading state and without
    // another read of the note.
    void prefetchedNeighbourOpensAtOnce()
    {
        seed(true);
        auto viewer = open("11");
        QVERIFY(m_service->cache.contains("12")); // the next sibling, fetched ahead
        const int reads = m_service->noteReads.size();
        QStringList statuses;
        connect(viewer.get(), &NoteViewer::changed, this, [&] { statuses << viewer->status(); });
        viewer->goNext();
        QCOMPARE(viewer->noteId(), QStringLiteral("12")); // committed within the press
        QCOMPARE(m_service->noteReads.size(), reads);
        QVERIFY2(!statuses.contains("loading"), qPrintable(statuses.join(',')));
        QCOMPARE(viewer->pageHtml(), QStringLiteral("<p>text of 12</p>"));

        // On the last note the next lesson's first note is fetched ahead too.
        auto last = open("13");
        QVERIFY(m_service->cache.contains("21"));
    }

    // A locked lesson on either side is drawn locked and asks for access; nothing starts.
    void lockedLessonsAskForAccess()
    {
        seed(false);
        m_service->lessons["El1"] = items({ "11" });
        auto viewer = open("11");
        QSignalSpy access(viewer.get(), &NoteViewer::accessRequired);
        QCOMPARE(viewer->next().value("locked").toBool(), true);
        QCOMPARE(viewer->previous().value("locked").toBool(), true);
        QCOMPARE(viewer->previous().value("title").toString(), QStringLiteral("Prev: Lesson l0"));
        viewer->goNext();
        viewer->goPrevious();
        QCOMPARE(access.size(), 2);
        QCOMPARE(viewer->transition()->requestId(), 0);
        QVERIFY(!m_service->cache.contains("21")); // a locked lesson is not fetched ahead
        QCOMPARE(viewer->openLesson("l0"), QStringLiteral("locked"));
        QCOMPARE(viewer->openLesson("l1"), QStringLiteral("current"));
    }

    // Unknown and malformed ids show the error state; a malformed one is never sent to the service.
    void unknownAndMalformedIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("asked");
        QTest::newRow("unknown") << "999999" << true;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("negative") << "-4" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("injection") << "1;drop" << false;
        QTest::newRow("too long") << "123456789012345678901234567890" << false;
    }
    void unknownAndMalformedIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, asked);
        seed(true);
        auto viewer = open(id);
        QCOMPARE(viewer->status(), QStringLiteral("error"));
        QCOMPARE(m_service->noteReads.contains(id), asked);
        QCOMPARE(viewer->title(), QStringLiteral("Note ") + id);
    }

    // A note with text only in Nepali opens in Nepali under an English application, with one label.
    void nepaliOnlyNote()
    {
        seed(true);
        m_service->notes["11"] = note("11", QJsonObject { { "np", "<p>नेपाली</p>" } });
        auto viewer = open("11");
        QCOMPARE(viewer->availableLanguages(), QStringList { "np" });
        QCOMPARE(viewer->viewLanguage(), QStringLiteral("np"));
        QCOMPARE(viewer->pageHtml(), QStringLiteral("<p>नेपाली</p>"));
        viewer->setViewLanguage("en"); // not available: refused
        QCOMPARE(viewer->viewLanguage(), QStringLiteral("np"));
    }
};

QTEST_GUILESS_MAIN(NoteViewerTest)
#include "tst_note_viewer.moc"
