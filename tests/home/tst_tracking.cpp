/*
 * Exercises home-screen tracking: routeToEntity's mapping of paths to entity types and ids;
 * TrackingManager turning path changes, app state and sign-in into session and screen-view events;
 * and TrackingStore keeping that queue in a LocalStore-backed key-value store. Most tests build a
 * fresh store and manager over the temporary SQLite file made in init, with a ManualClock
 * installed as the global clock, so durations and the thirty-second timer move only when a test
 * advances it. The sender from makeManager records each batch in m_batches and answers according
 * to m_fail and m_hold; m_hold parks the request on Gate::release so a flush can be kept in
 * flight. The last test forks a child and kills it mid-write to check what survives on disk.
 */
#include "Clock.h"
#include "ErrorReporter.h"
#include "FrameServices.h"
#include "LocalStore.h"
#include "ScreenTracking.h"
#include "TrackingManager.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvana::home;

namespace {
// The error text the test sender returns on failure. Tests compare errors returned by the manager
// against it.
QString downText()
{
    return QStringLiteral("backend unreachable");
}

// Counts what a store hands to the key-value store beneath it.
class CountingKeyValue : public korvana::frame::KeyValueStore {
public:
    explicit CountingKeyValue(KeyValueStore &inner)
        : m_inner(inner)
    {
    }
    std::optional<QString> value(const QString &key) const override { return m_inner.value(key); }
    void setValue(const QString &key, const QString &value) override
    {
        ++writes;
        bytes += key.toUtf8().size() + value.toUtf8().size();
        m_inner.setValue(key, value);
    }
    void remove(const QString &key) override
    {
        ++removes;
        m_inner.remove(key);
    }
    QStringList keys(const QString &prefix) const override { return m_inner.keys(prefix); }

    int writes = 0;
    int removes = 0;
    qint64 bytes = 0;

private:
    KeyValueStore &m_inner;
};

// A course screen view whose entity id and time both follow i: the time is a fixed base plus i
// seconds, and the session id and last argument are fixed. Distinct i values give distinct,
// comparable events, and a test can recover i from entityId.
TrackingEvent numberedView(int i)
{
    return TrackingEvent::screenView(QStringLiteral("6b1f4f4e-6a43-4c43-9a39-2f1d0c1e8a10"),
        QString::fromLatin1(ScreenEntityTypes::COURSE), QString::number(i), 1'767'225'600'000 + i * 1000, 4200);
}
} // namespace

// Holds a batch until the test lets it go.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Emitting release(ok) resumes a sender held by m_hold. With ok false, that sender reports
    // downText() as a failed batch.
    void release(bool ok);
};

// Tracking logic over the real local store and a sender the test controls; the local service run is in
// tst_tracking_service.
class TstTracking : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void routeToEntity_data();
    void routeToEntity();
    void screenViewsWithDurations();
    void changingOnlyTheLessonClosesTheView();
    void twentiethEventTriggersOneFlush();
    void queueStaysBoundedDuringAnOutage();
    void triggersDuringAFlushJoinIt();
    void failedFlushKeepsEventsAndReports();
    void hidingTheWindowEndsTheSession();
    void timerFlushesEveryThirtySeconds();
    void queueSurvivesRestartForItsUser();
    void anotherUserDiscardsTheQueue();
    void signOutFlushWaitsAndKeepsOnFailure();
    void breadcrumbs();
    void queuingWritesOneEventNotTheQueue();
    void singleDocumentQueueIsMovedToRowsOnce();
    void queueSurvivesAKill_data();
    void queueSurvivesAKill();

private:
    std::unique_ptr<TrackingStore> makeStore() { return std::make_unique<TrackingStore>(*m_kv); }
    std::unique_ptr<TrackingManager> makeManager(TrackingStore &store);
    QList<QJsonObject> sentEvents() const;

    // A new temporary directory per test, so every test starts with an empty store file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<korvana::LocalStore> m_local;
    std::unique_ptr<korvana::frame::LocalStoreKeyValue> m_kv;
    std::unique_ptr<korvana::ManualClock> m_clock;
    Gate m_gate;
    // Every batch handed to the sender, including failed and held ones, in call order.
    QList<QJsonArray> m_batches;
    bool m_hold = false;
    bool m_fail = false;
};

// Runs before each test function. It builds the chain directory → LocalStore → LocalStoreKeyValue,
// installs the manual clock globally, and clears earlier error reports and breadcrumbs so tests
// cannot see one another's.
void TstTracking::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_local = std::make_unique<korvana::LocalStore>(m_dir->filePath(QStringLiteral("store.sqlite")));
    m_kv = std::make_unique<korvana::frame::LocalStoreKeyValue>(m_local.get());
    m_clock = std::make_unique<korvana::ManualClock>();
    korvana::Clock::setInstance(m_clock.get());
    korvana::sentry::resetForTests();
    m_batches.clear();
    m_hold = false;
    m_fail = false;
}

// The global clock is unset before the clock is destroyed, so nothing can reach a freed instance.
// Then the objects are released in reverse order of creation, since m_kv holds a pointer to
// m_local.
void TstTracking::cleanup()
{
    korvana::Clock::setInstance(nullptr);
    m_clock.reset();
    m_kv.reset();
    m_local.reset();
    m_dir.reset();
}

std::unique_ptr<TrackingManager> TstTracking::makeManager(TrackingStore &store)
{
    auto m = std::make_unique<TrackingManager>(store);
    // The batch is recorded before the answer, so failed and held batches also show up. m_hold and
    // m_fail are read when a batch is sent, so changing them later affects only later batches.
    m->setSender([this](QJsonArray events) -> QCoro::Task<std::optional<QString>> {
        m_batches.append(events);
        if (m_hold) {
            const bool ok = co_await qCoro(&m_gate, &Gate::release);
            co_return ok ? std::nullopt : std::optional<QString>(downText());
        }
        co_return m_fail ? std::optional<QString>(downText()) : std::nullopt;
    });
    return m;
}

QList<QJsonObject> TstTracking::sentEvents() const
{
    QList<QJsonObject> out;
    for (const QJsonArray &b : m_batches) {
        for (const QJsonValue &v : b)
            out.append(v.toObject());
    }
    return out;
}

void TstTracking::routeToEntity_data()
{
    // An empty lessonId means no lesson; an id of "-" means the entity carries no id.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lessonId");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id"); // "-" for none
    QTest::newRow("root") << "/"
                          << ""
                          << "home"
                          << "-";
    QTest::newRow("home") << "/home"
                          << ""
                          << "home"
                          << "-";
    QTest::newRow("course") << "/courses/12"
                            << ""
                            << "course"
                            << "12";
    QTest::newRow("course module") << "/courses/12/modules/34"
                                   << ""
                                   << "course"
                                   << "12";
    QTest::newRow("singular course") << "/course/7"
                                     << ""
                                     << "course"
                                     << "7";
    // Subjective routes take the module id, not the course id. For example,
    // /courses/12/modules/34/subjectives gives 34.
    QTest::newRow("subjectives") << "/courses/12/modules/34/subjectives"
                                 << ""
                                 << "subjective_qn"
                                 << "34";
    QTest::newRow("subjective viewer") << "/courses/12/modules/34/subjective-viewer/9"
                                       << ""
                                       << "subjective_qn"
                                       << "34";
    QTest::newRow("checkout") << "/checkout/5"
                              << ""
                              << "checkout"
                              << "5";
    QTest::newRow("course checkout") << "/courses/5/checkout"
                                     << ""
                                     << "checkout"
                                     << "5";
    QTest::newRow("payment upload") << "/payment-upload/8"
                                    << ""
                                    << "qr"
                                    << "8";
    QTest::newRow("notes") << "/notes/56"
                           << ""
                           << "notes"
                           << "56";
    QTest::newRow("notes without id") << "/notes"
                                      << ""
                                      << "home"
                                      << "-";
    // The mcq routes take their id from the lessonId argument, and flash cards take it from the
    // query string. Without either, the id is empty.
    QTest::newRow("mcq session") << "/mcq/session"
                                 << "3"
                                 << "mcq"
                                 << "3";
    QTest::newRow("mcq without lesson") << "/mcq"
                                        << ""
                                        << "mcq"
                                        << "-";
    QTest::newRow("read mode") << "/mcq/read-mode"
                               << "9"
                               << "read_mode"
                               << "9";
    QTest::newRow("flash cards from the query") << "/mcq/flash-card?lessonId=4"
                                                << ""
                                                << "flashcard"
                                                << "4";
    // A route that matches no entity falls back to home with no id.
    QTest::newRow("exam is home") << "/exam/3/result"
                                  << ""
                                  << "home"
                                  << "-";
}

void TstTracking::routeToEntity()
{
    QFETCH(QString, path);
    QFETCH(QString, lessonId);
    QFETCH(QString, type);
    QFETCH(QString, id);
    // An empty column becomes a null QString, so the route sees no lesson rather than an empty
    // one.
    const ScreenEntity e = korvana::home::routeToEntity(path, lessonId.isEmpty() ? QString() : lessonId);
    QCOMPARE(e.type, type);
    QCOMPARE(e.id.value_or(QStringLiteral("-")), id);
}

void TstTracking::screenViewsWithDurations()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    // t0 is read before the first path change, and both the session start and the first view must
    // carry this time.
    const qint64 t0 = m_clock->nowMs();
    m->setCurrentPath(QStringLiteral("/courses/12"));
    m_clock->advance(5'000);
    m->setCurrentPath(QStringLiteral("/courses/12/modules/34"));
    m_clock->advance(3'600);
    m->setCurrentPath(QStringLiteral("/notes/56"));
    m_clock->advance(400);
    m->setCurrentPath(QStringLiteral("/home"));

    // There are four events: the session start and three closed views. The last path, /home, is
    // still open and is not queued until the next change.
    const QList<TrackingEvent> q = store->pendingEvents();
    QCOMPARE(q.size(), 4);
    QCOMPARE(q[0].kind, TrackingEvent::Kind::SessionStart);
    QCOMPARE(q[0].atMs, t0);
    const QString session = q[0].id;
    QVERIFY(!QUuid::fromString(session).isNull());
    const QJsonObject v1 = q[1].toJson();
    QCOMPARE(v1.value("event_type").toString(), QStringLiteral("screen_view"));
    QCOMPARE(v1.value("session_id").toString(), session);
    QCOMPARE(v1.value("entity_type").toString(), QStringLiteral("course"));
    QCOMPARE(v1.value("entity_id").toString(), QStringLiteral("12"));
    QCOMPARE(v1.value("entered_at").toString(), TrackingEvent::isoTime(t0));
    // The 5'000 ms on /courses/12 gives 5 seconds.
    QCOMPARE(v1.value("duration_seconds").toInt(), 5);
    QCOMPARE(q[2].entityType, QStringLiteral("course"));
    QCOMPARE(q[2].durationSeconds, 4); // 3.6 s rounds to 4
    QCOMPARE(q[3].entityType, QStringLiteral("notes"));
    QCOMPARE(q[3].entityId, std::optional<QString>(QStringLiteral("56")));
    QCOMPARE(q[3].durationSeconds, 0); // 0.4 s
    QCOMPARE(store->activeEntityType(), QStringLiteral("home"));
    // The home view carries a JSON null, not a missing member.
    m_clock->advance(1'000);
    m->setCurrentPath(QStringLiteral("/exam"));
    const QJsonObject home = store->pendingEvents().last().toJson();
    QVERIFY(home.contains("entity_id") && home.value("entity_id").isNull());
}

void TstTracking::changingOnlyTheLessonClosesTheView()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    // Repeating the same path with the same lesson queues nothing. Changing only the lesson closes
    // the read-mode view with its 2 seconds and opens a view for lesson 10.
    m->setCurrentPath(QStringLiteral("/mcq/read-mode"), QStringLiteral("9"));
    m_clock->advance(2'000);
    m->setCurrentPath(QStringLiteral("/mcq/read-mode"), QStringLiteral("9")); // no change
    m->setCurrentPath(QStringLiteral("/mcq/read-mode"), QStringLiteral("10"));
    const QList<TrackingEvent> q = store->pendingEvents();
    QCOMPARE(q.size(), 2);
    QCOMPARE(q[1].entityType, QStringLiteral("read_mode"));
    QCOMPARE(q[1].entityId, std::optional<QString>(QStringLiteral("9")));
    QCOMPARE(q[1].durationSeconds, 2);
    QCOMPARE(store->activeEntityId(), std::optional<QString>(QStringLiteral("10")));
}

void TstTracking::twentiethEventTriggersOneFlush()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m_hold = true; // keep the batch in flight so the count stays visible
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/p/0")); // session start: 1 event
    for (int i = 1; i <= 18; ++i)
        m->setCurrentPath(QStringLiteral("/p/%1").arg(i));
    // Nineteen path changes give the session start plus eighteen views, /p/0 to /p/17, each closed
    // by the next path: 19 events, one short of the trigger.
    QCOMPARE(store->pendingCount(), 19);
    QCOMPARE(m_batches.size(), 0);
    m->setCurrentPath(QStringLiteral("/p/19")); // the 20th
    QCOMPARE(m_batches.size(), 1);
    QCOMPARE(m_batches[0].size(), 20);
    m->setCurrentPath(QStringLiteral("/p/20")); // the 21st joins nothing new
    QCOMPARE(m_batches.size(), 1);
    emit m_gate.release(true); // delivered through the event loop
    // After release, the 20 sent events are removed. Only the /p/19 view, closed by /p/20 while
    // the batch was in flight, remains.
    QTRY_COMPARE(store->pendingCount(), 1); // only the snapshot went
    QVERIFY(!m->isFlushing());
    QCOMPARE(m->flushCount(), 1);
}

void TstTracking::queueStaysBoundedDuringAnOutage()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m_fail = true;
    m->setUser(QStringLiteral("u1"));
    // 260 path changes queue the session start and 259 closed views, 260 events in all. Every
    // flush fails, so the store must stay within MAX_BUFFER_SIZE at each step by dropping the
    // oldest.
    for (int i = 0; i < 260; ++i) {
        m->setCurrentPath(QStringLiteral("/courses/%1").arg(i));
        QVERIFY(store->pendingCount() <= TrackingStore::MAX_BUFFER_SIZE);
    }
    m->requestFlush();
    // The failed flush must leave exactly 200 events, dropping none beyond the bound.
    QCOMPARE(store->pendingCount(), 200);
    // The newest are kept: the last queued view is the one of course 258.
    QCOMPARE(store->pendingEvents().last().entityId, std::optional<QString>(QStringLiteral("258")));
    // And what persists is bounded the same way.
    TrackingStore reloaded(*m_kv);
    QCOMPARE(reloaded.pendingCount(), 200);
}

void TstTracking::triggersDuringAFlushJoinIt()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/home"));
    m->setCurrentPath(QStringLiteral("/courses/1"));
    m_hold = true;
    // Two flush requests and a network trigger arrive while the first batch is held. They must all
    // join that one request, whose batch holds the session start and the /home view.
    m->requestFlush();
    m->requestFlush();
    m->networkConnected();
    QCOMPARE(m_batches.size(), 1);
    QCOMPARE(m_batches[0].size(), 2);
    m->setCurrentPath(QStringLiteral("/courses/2")); // queued while in flight
    emit m_gate.release(true);
    // Only the sent events are removed. The /courses/1 view, queued while the batch was in flight,
    // stays, as checked below.
    QTRY_COMPARE(store->pendingCount(), 1);
    QTRY_VERIFY(!m->isFlushing());
    QTest::qWait(50); // the joined triggers have returned without a second request
    QCOMPARE(m_batches.size(), 1);
    QCOMPARE(store->pendingEvents().first().entityId, std::optional<QString>(QStringLiteral("1")));
}

void TstTracking::failedFlushKeepsEventsAndReports()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/home"));
    m->setCurrentPath(QStringLiteral("/courses/1"));
    const QList<TrackingEvent> before = store->pendingEvents();
    m_fail = true;
    // flush() returns false when the sender fails. It keeps the queue exactly as it was and
    // records a warning report tagged with the tracking component and the flush action.
    QVERIFY(!QCoro::waitFor(m->flush()));
    QCOMPARE(store->pendingEvents(), before);
    const auto reports = korvana::sentry::reports();
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last().context.tags.value("component").toString(), QStringLiteral("tracking"));
    QCOMPARE(reports.last().context.tags.value("action").toString(), QStringLiteral("flush"));
    QCOMPARE(reports.last().context.level, QStringLiteral("warning"));
    // The next trigger retries the same events.
    m_fail = false;
    // The retry sends the identical batch, so both recorded batches are equal and the queue is
    // then empty.
    QVERIFY(QCoro::waitFor(m->flush()));
    QCOMPARE(m_batches.size(), 2);
    QCOMPARE(m_batches[0], m_batches[1]);
    QCOMPARE(store->pendingCount(), 0);
}

void TstTracking::hidingTheWindowEndsTheSession()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/courses/3"));
    const QString first = store->sessionId();
    m_clock->advance(7'000);
    // Hiding the window closes the open view with its 7 seconds, ends the session and sends all
    // three events. The end event carries the old session id and ended_at, not started_at.
    m->setAppActive(false);
    QVERIFY(store->sessionId().isEmpty());
    QCOMPARE(store->pendingCount(), 0);
    const QList<QJsonObject> sent = sentEvents();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[1].value("duration_seconds").toInt(), 7);
    QCOMPARE(sent[2].value("id").toString(), first);
    QVERIFY(sent[2].contains("ended_at") && !sent[2].contains("started_at"));
    // Nothing is tracked while hidden.
    m->setCurrentPath(QStringLiteral("/courses/4"));
    QCOMPARE(store->pendingCount(), 0);
    // Becoming active starts a new session and opens a view for the path set while hidden, so that
    // path is remembered even though it was not tracked.
    m->setAppActive(true);
    QVERIFY(!store->sessionId().isEmpty());
    QVERIFY(store->sessionId() != first);
    QCOMPARE(store->activeEntityId(), std::optional<QString>(QStringLiteral("4")));
}

void TstTracking::timerFlushesEveryThirtySeconds()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    // start() arms the timer, which runs on the manual clock, so it fires only when the test
    // advances time.
    m->start();
    m->setUser(QStringLiteral("u1"));
    m_batches.clear(); // nothing was queued yet, so the sign-in trigger sent nothing
    m->setCurrentPath(QStringLiteral("/home"));
    // At 29'999 ms nothing is sent; one more millisecond reaches the thirty seconds and sends
    // exactly one batch.
    m_clock->advance(29'999);
    QCOMPARE(m_batches.size(), 0);
    m_clock->advance(1);
    QCOMPARE(m_batches.size(), 1);
    m_clock->advance(30'000); // empty queue: no request
    QCOMPARE(m_batches.size(), 1);
}

void TstTracking::queueSurvivesRestartForItsUser()
{
    {
        auto store = makeStore();
        auto m = makeManager(*store);
        m_fail = true;
        m->setUser(QStringLiteral("u1"));
        m->setCurrentPath(QStringLiteral("/courses/1"));
        m_clock->advance(1'000);
        m->setCurrentPath(QStringLiteral("/courses/2"));
    }
    // One row per event beside the owner's record.
    const QJsonObject rec = QJsonDocument::fromJson(m_local->getString("tracking-store").toUtf8()).object();
    QCOMPARE(rec.value("version").toInt(-1), 1);
    QCOMPARE(rec.value("state").toObject().value("userId").toString(), QStringLiteral("u1"));
    QCOMPARE(m_kv->keys(QLatin1String(TrackingStore::EventKeyPrefix)).size(), 2);

    m_fail = false;
    m_batches.clear();
    auto store = makeStore();
    auto m = makeManager(*store);
    // A new store rebuilds the queue from those rows before any user is known.
    QCOMPARE(store->pendingCount(), 2);
    m->networkConnected(); // at start nobody is signed in yet: nothing can be sent on anyone's behalf
    QCOMPARE(m_batches.size(), 0);
    // Naming the queue's owner as the user sends both events at once in one batch.
    m->setUser(QStringLiteral("u1"));
    QCOMPARE(m_batches.size(), 1);
    QCOMPARE(m_batches[0].size(), 2);
    QCOMPARE(store->pendingCount(), 0);
}

void TstTracking::anotherUserDiscardsTheQueue()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m_fail = true;
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/courses/1"));
    m->setUser(QString()); // signed out: the session ends, the queue waits for u1
    QCOMPARE(store->pendingCount(), 3); // start, view, end
    QVERIFY(store->sessionId().isEmpty());
    // A different user discards u1's three events instead of sending them under u2's name.
    m->setUser(QStringLiteral("u2"));
    m_fail = false;
    // u2 starts afresh: only their own session start is queued.
    const QList<TrackingEvent> q = store->pendingEvents();
    QCOMPARE(q.size(), 1);
    QCOMPARE(q[0].kind, TrackingEvent::Kind::SessionStart);
}

void TstTracking::signOutFlushWaitsAndKeepsOnFailure()
{
    auto store = makeStore();
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    m->setCurrentPath(QStringLiteral("/notes/5"));
    m_fail = true;
    // The sign-out flush closes the view, ends the session and tries to send. It returns the
    // sender's error and keeps all three events for a later attempt.
    const std::optional<QString> err = QCoro::waitFor(m->flushTrackingOnSignOut());
    QCOMPARE(err, std::optional<QString>(downText()));
    QCOMPARE(store->pendingCount(), 3); // start, view, end
    m->setUser(QString());
    m_fail = false;
    m->setUser(QStringLiteral("u1")); // the same user again: their events go out
    QVERIFY(QCoro::waitFor(m->flush()));
    QCOMPARE(store->pendingCount(), 0);

    // A sign-out during a running flush waits for it and then sends what came after.
    m->setCurrentPath(QStringLiteral("/notes/6"));
    m_hold = true;
    m->requestFlush();
    // The held batch is already recorded, so clearing m_batches leaves only what the sign-out
    // sends to count. m_hold is lowered so that later batch is not held as well.
    m_batches.clear();
    m_hold = false;
    auto task = m->flushTrackingOnSignOut();
    emit m_gate.release(true);
    QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QString>());
    QCOMPARE(store->pendingCount(), 0);
    QCOMPARE(m_batches.size(), 1); // after the running batch: the rest
    QCOMPARE(m_batches[0].size(), 2); // the last view and the session end
}

void TstTracking::breadcrumbs()
{
    // Breadcrumbs are added only on a change, so the repeated /courses/1 adds none; the first path
    // and the first app state are reported as coming from "initial".
    ScreenTracking st;
    st.setPath(QStringLiteral("/home"));
    st.setPath(QStringLiteral("/courses/1"));
    st.setPath(QStringLiteral("/courses/1"));
    st.setAppState(QStringLiteral("active"));
    st.setAppState(QStringLiteral("background"));
    QStringList messages;
    for (const auto &b : korvana::sentry::breadcrumbs())
        messages << b.message;
    QCOMPARE(messages,
        QStringList({ QStringLiteral("Navigate: initial → /home"), QStringLiteral("Navigate: /home → /courses/1"),
            QStringLiteral("AppState: initial → active"), QStringLiteral("AppState: active → background") }));
}

void TstTracking::queuingWritesOneEventNotTheQueue()
{
    // Each event costs one small write however long the queue is; rewriting the queue would cost the
    // whole queue's size on every event (about 200 times more by the last one).
    CountingKeyValue counting(*m_kv);
    TrackingStore store(counting);
    store.setActiveUser(QStringLiteral("u1"));
    // The allowance for one write is the compact JSON of one event plus the key prefix and a fixed
    // margin. Every enqueue below must stay within it plus two bytes.
    const qint64 oneEvent = QJsonDocument(numberedView(100).toJson()).toJson(QJsonDocument::Compact).size()
        + qint64(qstrlen(TrackingStore::EventKeyPrefix)) + 12;
    for (int i = 0; i < TrackingStore::MAX_BUFFER_SIZE; ++i) {
        const int writesBefore = counting.writes;
        const qint64 bytesBefore = counting.bytes;
        store.enqueue(numberedView(100 + i));
        // Exactly one write per event: the owner record and the earlier rows are not rewritten.
        QCOMPARE(counting.writes - writesBefore, 1);
        QVERIFY2(
            counting.bytes - bytesBefore <= oneEvent + 2, qPrintable(QString::number(counting.bytes - bytesBefore)));
    }
    QCOMPARE(counting.removes, 0);
    // Past the bound each event also deletes the oldest row, nothing more.
    store.enqueue(numberedView(300));
    QCOMPARE(counting.removes, 1);
    // And on disk: about one event's bytes per event.
    QVERIFY(m_local->flush());
    const korvana::LocalStore::WriteStats stats = m_local->writeStats();
    QVERIFY2(stats.bytes < quint64(oneEvent * 205 + 200), qPrintable(QString::number(stats.bytes)));
    // Reopening over the same file yields the same events in the same order.
    QCOMPARE(TrackingStore(*m_kv).pendingEvents(), store.pendingEvents());
}

void TstTracking::singleDocumentQueueIsMovedToRowsOnce()
{
    // The queue as an earlier version kept it: the whole list inside "tracking-store".
    QJsonArray events;
    for (int i = 0; i < 3; ++i)
        events.append(numberedView(i).toJson());
    // The old layout is version 0, with the events inside state.pendingEvents next to userId.
    const QJsonObject old { { "state", QJsonObject { { "pendingEvents", events }, { "userId", "u1" } } },
        { "version", 0 } };
    m_local->setString(QStringLiteral("tracking-store"), QString::fromUtf8(QJsonDocument(old).toJson()));

    QList<TrackingEvent> expected;
    for (int i = 0; i < 3; ++i)
        expected.append(numberedView(i));
    {
        // Opening the store moves the old list into rows and keeps its owner and order.
        TrackingStore store(*m_kv);
        QCOMPARE(store.pendingEvents(), expected);
        QCOMPARE(store.queueOwner(), QStringLiteral("u1"));
    }
    // The record is rewritten as version 1 without pendingEvents, and there is one row per event,
    // three in all.
    const QJsonObject rec = QJsonDocument::fromJson(m_local->getString("tracking-store").toUtf8()).object();
    QCOMPARE(rec.value("version").toInt(), 1);
    QVERIFY(!rec.value("state").toObject().contains("pendingEvents"));
    QCOMPARE(m_kv->keys(QLatin1String(TrackingStore::EventKeyPrefix)).size(), 3);
    // Opened again: the same three, not six; and the owner's next session sends them.
    auto store = makeStore();
    QCOMPARE(store->pendingEvents(), expected);
    auto m = makeManager(*store);
    m->setUser(QStringLiteral("u1"));
    QCOMPARE(m_batches.size(), 1);
    QCOMPARE(m_batches[0].size(), 3);
    // The batch keeps queue order, so its first entry is the oldest event, numberedView(0).
    QCOMPARE(m_batches[0][0].toObject(), numberedView(0).toJson());
}

void TstTracking::queueSurvivesAKill_data()
{
    // A value of at least 0 is how long the parent waits after the child's first event before
    // killing it.
    QTest::addColumn<int>("killAfterMs"); // -1: right after a flush of 150 events
    QTest::newRow("flushed, then killed") << -1;
    QTest::newRow("killed mid-burst") << 30;
    QTest::newRow("killed later mid-burst") << 90;
}

void TstTracking::queueSurvivesAKill()
{
    // A child queues numbered events and dies without closing anything. Reopened, the queue holds
    // consecutive events in the order queued: a flushed run wholly, a killed burst up to some event.
    QFETCH(int, killAfterMs);
    // A file apart from store.sqlite, so the child's store has nothing to share with the one from
    // init.
    const QString path = m_dir->filePath(QStringLiteral("killed.sqlite"));
    int pipeFds[2];
    QVERIFY(::pipe(pipeFds) == 0);
    // The child writes one byte to the pipe after its first event, so the parent kills it only
    // once the queue is not empty. In the -1 case it instead flushes after event 149, signals, and
    // kills itself.
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        korvana::LocalStore local(path);
        korvana::frame::LocalStoreKeyValue kv(&local);
        TrackingStore store(kv);
        store.setActiveUser(QStringLiteral("u1"));
        const char ready = 1;
        for (int i = 0;; ++i) {
            store.enqueue(numberedView(i));
            if (killAfterMs < 0 && i == 149) {
                local.flush();
                [[maybe_unused]] auto w = ::write(pipeFds[1], &ready, 1);
                ::raise(SIGKILL);
            }
            if (i == 0) {
                [[maybe_unused]] auto w = ::write(pipeFds[1], &ready, 1);
            }
            // Sleeping 200 µs between events spreads the burst, so the parent's kill lands in the
            // middle of queuing.
            QThread::usleep(200);
        }
    }
    ::close(pipeFds[1]);
    pollfd started { pipeFds[0], POLLIN, 0 };
    // The parent waits up to thirty seconds for the child's byte before timing or killing.
    QVERIFY(::poll(&started, 1, 30'000) == 1);
    if (killAfterMs >= 0) {
        QThread::msleep(killAfterMs);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(pipeFds[0]);
    // Both the child's own kill and the parent's must end in SIGKILL, so no orderly shutdown ran
    // in the child.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    korvana::LocalStore local(path);
    korvana::frame::LocalStoreKeyValue kv(&local);
    TrackingStore store(kv);
    QCOMPARE(store.queueOwner(), QStringLiteral("u1"));
    const QList<TrackingEvent> q = store.pendingEvents();
    // A flushed run of 150 events must survive wholly, since 150 is within MAX_BUFFER_SIZE.
    if (killAfterMs < 0)
        QCOMPARE(q.size(), 150);
    QVERIFY(!q.isEmpty());
    QVERIFY(q.size() <= TrackingStore::MAX_BUFFER_SIZE);
    // The survivors must be consecutive from wherever they start: each entry equals
    // numberedView(first + i).
    const int first = q.first().entityId->toInt();
    for (int i = 0; i < q.size(); ++i)
        QCOMPARE(q[i], numberedView(first + i));
    if (killAfterMs < 0)
        QCOMPARE(first, 0);
}

QTEST_MAIN(TstTracking)
#include "tst_tracking.moc"
