// The note viewer's jumps and the reading timer on the manual clock: a newer press supersedes an
// older one, failures keep the note and clear themselves, chapter jumps skip what has no notes, the
// panel opens its lesson 120 ms after closing, neighbours are fetched ahead, and reading periods are
// measured while the window is active only.
#include "Clock.h"
#include "Hierarchy.h"
#include "NoteNavigation.h"
#include "SignalAwait.h"
#include "Subjective.h"

#include <QtTest>

#include <map>
#include <memory>

using namespace korvana;
using namespace korvana::courses::content;

namespace {

// A read the test answers by hand: open() resumes every waiter with the given notes or a failure.
class Gate : public QObject {
    Q_OBJECT
public:
    void open(QJsonArray notes = {}, bool fail = false)
    {
        m_notes = notes;
        m_fail = fail;
        emit opened();
        ManualClock::runPosted();
    }
    QJsonArray notes() const { return m_notes; }
    bool failed() const { return m_fail; }
signals:
    void opened();

private:
    QJsonArray m_notes;
    bool m_fail = false;
};

QJsonObject lesson(const QString &id, bool open = true)
{
    return QJsonObject { { "id", id }, { "type", "LESSON" }, { "title", QJsonObject { { "en", "Lesson " + id } } },
        { "is_accessible", open }, { "resource", QJsonObject { { "id", "E" + id } } } };
}

QJsonArray notesOf(std::initializer_list<const char *> ids)
{
    QJsonArray out;
    for (const char *id : ids)
        out << QJsonObject { { "id", id }, { "title", QJsonObject { { "en", QStringLiteral("Note %1").arg(id) } } } };
    return out;
}

// Reads and prefetches through gates (when one is set for the key) or answer at once.
struct Backend {
    std::map<QString, Gate *> readGates; // lesson entity → gate
    std::map<QString, Gate *> prefetchGates; // note id → gate
    std::map<QString, QJsonArray> notes; // immediate answers
    QSet<QString> failingReads;
    QStringList reads;
    QStringList prefetched;

    QCoro::Task<QJsonArray> read(QString entity)
    {
        reads << entity;
        if (auto it = readGates.find(entity); it != readGates.end()) {
            co_await signalOf(it->second, &Gate::opened);
            if (it->second->failed())
                throw std::runtime_error("read failed");
            co_return it->second->notes();
        }
        if (failingReads.contains(entity))
            throw std::runtime_error("read failed");
        co_return notes[entity];
    }
    QCoro::Task<void> prefetch(QString noteId)
    {
        if (auto it = prefetchGates.find(noteId); it != prefetchGates.end()) {
            co_await signalOf(it->second, &Gate::opened);
            if (it->second->failed())
                throw std::runtime_error("prefetch failed");
        }
        prefetched << noteId;
    }
};

} // namespace

class NoteTransitionsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    Backend m_backend;
    NoteTransitionController *m_controller = nullptr;
    NoteNavigator *m_nav = nullptr;
    QList<NoteParams> m_commits;
    NoteParams m_current;

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
        m_backend = Backend {};
        m_commits.clear();
        m_controller = new NoteTransitionController(this);
        m_nav = new NoteNavigator(
            m_controller, [this](QString e) { return m_backend.read(e); },
            [this](QString id) { return m_backend.prefetch(id); }, [this](const NoteParams &p) { m_commits << p; },
            this);
        m_nav->setLanguage("en");
        m_current = NoteParams { "n1", "Note n1", "1", "m1", "l1", "E1", "Lesson l1" };
    }
    void cleanup()
    {
        delete m_nav;
        delete m_controller;
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // "Next" pressed twice opens only the second note; the first request ends silently.
    void nextTwiceOpensTheSecond()
    {
        Gate first, second;
        m_backend.prefetchGates = { { "n2", &first }, { "n3", &second } };
        auto a = m_nav->siblingJump(m_current, notesOf({ "n2" }).at(0).toObject(), true);
        QCOMPARE(m_controller->stage(), QStringLiteral("prefetching"));
        QVERIFY(m_controller->running());
        QCOMPARE(m_controller->overlayText(), QStringLiteral("Loading note..."));
        auto b = m_nav->siblingJump(m_current, notesOf({ "n3" }).at(0).toObject(), true);
        QCOMPARE(m_controller->requestId(), 2);
        QCOMPARE(m_controller->targetLabel(), QStringLiteral("Note n3"));
        second.open();
        QCOMPARE(m_commits.size(), 1);
        QCOMPARE(m_commits.at(0).id, QStringLiteral("n3"));
        QCOMPARE(m_commits.at(0).lessonEntityId, QStringLiteral("E1")); // the rest unchanged
        QCOMPARE(m_controller->stage(), QStringLiteral("idle"));
        first.open(); // the older press comes back late
        QCOMPARE(m_commits.size(), 1);
        QCOMPARE(m_controller->stage(), QStringLiteral("idle"));
        QVERIFY(m_controller->message().isEmpty());
    }

    // A failed jump keeps the note, shows its message and clears after 2,400 ms; a newer press
    // before then keeps the clearing from touching the newer request.
    void failureClearsItself_data()
    {
        QTest::addColumn<int>("kind"); // 0 lesson without notes, 1 failed read, 2 failed prefetch
        QTest::addColumn<QString>("message");
        QTest::newRow("no notes") << 0 << "No notes found in the selected lesson.";
        QTest::newRow("read fails") << 1 << "Failed to load lesson notes.";
        QTest::newRow("sibling prefetch fails") << 2 << "Unable to open this note. Please try again.";
    }
    void failureClearsItself()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Gate gate;
        if (kind == 2) {
            m_backend.prefetchGates = { { "n2", &gate } };
            auto t = m_nav->siblingJump(m_current, notesOf({ "n2" }).at(0).toObject(), true);
            gate.open({}, true);
        } else {
            if (kind == 1)
                m_backend.failingReads << "El2";
            auto t = m_nav->cousinNav(m_current, lesson("l2"), true);
            ManualClock::runPosted();
        }
        QVERIFY(m_commits.isEmpty());
        QCOMPARE(m_controller->stage(), QStringLiteral("failed"));
        QCOMPARE(m_controller->message(), message);
        m_clock->advance(2399);
        QCOMPARE(m_controller->stage(), QStringLiteral("failed"));
        m_clock->advance(1);
        QCOMPARE(m_controller->stage(), QStringLiteral("idle"));
        QVERIFY(m_controller->message().isEmpty());

        // A failure followed by a newer press: the old timer must not clear the new request.
        auto f = m_nav->cousinNav(m_current, lesson("l9"), true);
        ManualClock::runPosted();
        QCOMPARE(m_controller->stage(), QStringLiteral("failed"));
        m_clock->advance(1000);
        Gate slow;
        m_backend.prefetchGates = { { "n7", &slow } };
        auto g = m_nav->siblingJump(m_current, notesOf({ "n7" }).at(0).toObject(), true);
        m_clock->advance(5000);
        QCOMPARE(m_controller->stage(), QStringLiteral("prefetching"));
        slow.open();
        QCOMPARE(m_commits.last().id, QStringLiteral("n7"));
        // Pressing the card clears at once.
        auto h = m_nav->cousinNav(m_current, lesson("l9"), true);
        ManualClock::runPosted();
        m_controller->clearFailure();
        QCOMPARE(m_controller->stage(), QStringLiteral("idle"));
    }

    // From the first note of a lesson, "Previous" leads to the previous lesson's last note.
    void previousLessonEndsOnItsLastNote()
    {
        m_backend.notes["El0"] = notesOf({ "a", "b", "c" });
        auto t = m_nav->cousinNav(m_current, lesson("l0"), false);
        ManualClock::runPosted();
        QCOMPARE(m_commits.size(), 1);
        const NoteParams p = m_commits.first();
        QCOMPARE(p.id, QStringLiteral("c"));
        QCOMPARE(p.title, QStringLiteral("Note c"));
        QCOMPARE(p.lessonNodeId, QStringLiteral("l0"));
        QCOMPARE(p.lessonEntityId, QStringLiteral("El0"));
        QCOMPARE(p.lessonTitle, QStringLiteral("Lesson l0"));
        QCOMPARE(p.moduleId, QStringLiteral("m1"));
        QCOMPARE(m_backend.prefetched, QStringList { "c" }); // fetched before the parameters change
        QCOMPARE(m_controller->source(), QStringLiteral("prev"));
    }

    // Chapter jumps skip locked lessons and lessons without notes; a failed read is passed over and
    // changes the final message.
    void chapterJumps_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("failing"); // entity whose read fails, or empty
        QTest::addColumn<QString>("expectedNote"); // empty: the jump fails
        QTest::addColumn<QString>("message");
        QTest::newRow("forward") << true << ""
                                 << "x1"
                                 << "";
        QTest::newRow("backward") << false << ""
                                  << "y2"
                                  << "";
        QTest::newRow("forward past a failed read") << true << "Eb"
                                                    << "x1"
                                                    << "";
    }
    void chapterJumps()
    {
        QFETCH(bool, forward);
        QFETCH(QString, failing);
        QFETCH(QString, expectedNote);
        QJsonObject module { { "id", "m2" }, { "type", "CHAPTER" }, { "title", QJsonObject { { "en", "Two" } } },
            { "children",
                QJsonArray { lesson("a", false), lesson("b"), lesson("c"),
                    QJsonObject { { "id", "t" }, { "type", "TOPIC" },
                        { "children", QJsonArray { lesson("d"), lesson("e", false) } } } } } };
        m_backend.notes["Ea"] = notesOf({ "locked" });
        m_backend.notes["Ec"] = notesOf({ "x1", "x2" });
        m_backend.notes["Ed"] = notesOf({ "y1", "y2" });
        m_backend.notes["Ee"] = notesOf({ "locked2" });
        if (!failing.isEmpty())
            m_backend.failingReads << failing;
        auto t = m_nav->moduleNav(m_current, module, forward);
        ManualClock::runPosted();
        QCOMPARE(m_commits.size(), 1);
        QCOMPARE(m_commits.first().id, expectedNote);
        QCOMPARE(m_commits.first().moduleId, QStringLiteral("m2"));
        QVERIFY(!m_backend.reads.contains("Ea") && !m_backend.reads.contains("Ee"));
        QCOMPARE(m_controller->source(), forward ? QStringLiteral("chapter-next") : QStringLiteral("chapter-prev"));
    }

    void chapterWithoutNotes()
    {
        QJsonObject module { { "id", "m3" }, { "type", "CHAPTER" },
            { "children", QJsonArray { lesson("p"), lesson("q"), lesson("r", false) } } };
        m_backend.notes["Er"] = notesOf({ "only-locked" });
        auto t = m_nav->moduleNav(m_current, module, true);
        ManualClock::runPosted();
        QVERIFY(m_commits.isEmpty());
        QCOMPARE(m_controller->message(), QStringLiteral("No notes are available in the selected chapter."));
        m_backend.failingReads << "Eq";
        auto u = m_nav->moduleNav(m_current, module, true);
        ManualClock::runPosted();
        QCOMPARE(m_controller->message(), QStringLiteral("Failed to load chapter notes. Please try again."));
        // Without a course id nothing happens.
        NoteParams noCourse = m_current;
        noCourse.courseId.clear();
        const int before = m_controller->requestId();
        auto v = m_nav->moduleNav(noCourse, module, true);
        QCOMPARE(m_controller->requestId(), before);
    }

    // The panel's lesson opens 120 ms after the panel closes, marked as loading meanwhile.
    void sidebarOpensAfterTheDelay()
    {
        m_backend.notes["El5"] = notesOf({ "s1", "s2" });
        auto t = m_nav->sidebarOpen(m_current, lesson("l5"));
        QCOMPARE(m_nav->loadingLessonId(), QStringLiteral("l5"));
        QCOMPARE(m_controller->source(), QStringLiteral("sidebar"));
        m_clock->advance(119);
        QVERIFY(m_commits.isEmpty());
        m_clock->advance(1);
        ManualClock::runPosted();
        QCOMPARE(m_commits.size(), 1);
        QCOMPARE(m_commits.first().id, QStringLiteral("s1"));
        QCOMPARE(m_commits.first().title, QStringLiteral("Lesson l5"));
        QVERIFY(m_nav->loadingLessonId().isEmpty());

        QJsonObject noResource = lesson("l6");
        noResource.remove("resource");
        auto u = m_nav->sidebarOpen(m_current, noResource);
        m_clock->advance(120);
        QCOMPARE(m_controller->message(), QStringLiteral("No notes are available in the selected lesson."));
    }

    // Neighbours are fetched ahead: both siblings, and the next lesson's first note when the next
    // target is that lesson and it is open; a prefetched note then commits without another read.
    void prefetchingNeighbours()
    {
        NoteNavContext ctx;
        ctx.params = m_current;
        ctx.siblings = notesOf({ "n0", "n1", "n2" });
        ctx.moduleLessons = { lesson("l1"), lesson("l2") };
        QStringList cached { "n0" };
        auto t = prefetchAdjacentNotes(
            ctx, [this](QString e) { return m_backend.read(e); }, [this](QString id) { return m_backend.prefetch(id); },
            [&](QString id) { return cached.contains(id); });
        ManualClock::runPosted();
        QCOMPARE(m_backend.prefetched, QStringList { "n2" });
        QVERIFY(m_backend.reads.isEmpty());

        ctx.params.id = "n2"; // last note: the next lesson's first note
        m_backend.notes["El2"] = notesOf({ "z1", "z2" });
        auto u = prefetchAdjacentNotes(
            ctx, [this](QString e) { return m_backend.read(e); }, [this](QString id) { return m_backend.prefetch(id); },
            [&](QString id) { return cached.contains(id); });
        ManualClock::runPosted();
        QCOMPARE(m_backend.prefetched, (QStringList { "n2", "n1", "z1" }));

        ctx.moduleLessons = { lesson("l1"), lesson("l2", false) }; // locked: nothing read
        m_backend.reads.clear();
        auto v = prefetchAdjacentNotes(
            ctx, [this](QString e) { return m_backend.read(e); }, [this](QString id) { return m_backend.prefetch(id); },
            [](QString) { return true; });
        ManualClock::runPosted();
        QVERIFY(m_backend.reads.isEmpty());
    }

    // 0.4 s of reading records nothing, 2.6 s records 3; time in another window is not counted; each
    // period is recorded once.
    void readingTime()
    {
        QList<std::pair<QString, qint64>> recorded;
        ReadingTimer timer([&](const QString &q, qint64 s) { recorded << std::make_pair(q, s); });
        timer.setActive(true);
        timer.setQuestion("1");
        m_clock->advance(400);
        timer.setQuestion("2");
        QVERIFY(recorded.isEmpty());
        m_clock->advance(2600);
        timer.setActive(false); // focus lost: the period ends
        QCOMPARE(recorded, (QList<std::pair<QString, qint64>> { { "2", 3 } }));
        m_clock->advance(60'000); // in another window
        timer.setActive(false);
        timer.setActive(true);
        m_clock->advance(1500);
        timer.setQuestion("3");
        QCOMPARE(recorded.last(), std::make_pair(QStringLiteral("2"), qint64(2)));
        timer.setActive(false);
        m_clock->advance(10'000);
        timer.setQuestion("4"); // shown while inactive: nothing runs
        timer.setActive(true);
        m_clock->advance(5000);
        timer.close();
        timer.close();
        QCOMPARE(recorded.size(), 3);
        QCOMPARE(recorded.last(), std::make_pair(QStringLiteral("4"), qint64(5)));
    }
};

QTEST_GUILESS_MAIN(NoteTransitionsTest)
#include "tst_note_transitions.moc"
