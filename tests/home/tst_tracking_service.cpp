// Activity tracking against the local service on a throwaway PostgreSQL: batches reach
// flush_activity_events and its table as they were queued, by count, after a restart and after an outage.
#include "AuthProvider.h"
#include "BackendHarness.h"
#include "Clock.h"
#include "FrameServices.h"
#include "TrackingManager.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace korvana;
using namespace korvana::home;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

class TstTrackingService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void twentyScreenViewsTriggerOneFlush();
    void eventsReachTheTableIntact();
    void failedFlushKeepsTheEventsAndTheQueueStaysBounded();
    void restartSendsTheQueueOnceTheSessionIsBack();

private:
    QList<QJsonObject> storedPayloads(const QString &where = QStringLiteral("true"));
    int storedCount() { return storedPayloads().size(); }

    BackendHarness m_h;
    std::unique_ptr<frame::LocalStoreKeyValue> m_kv;
    std::unique_ptr<ManualClock> m_clock;
    QString m_userId;
    QUrl m_deadUrl;
};

QList<QJsonObject> TstTrackingService::storedPayloads(const QString &where)
{
    QString error;
    const QByteArray rows = m_h.service.sql(
        QStringLiteral("select payload::text from public.activity_events where %1 order by id").arg(where), &error);
    if (!error.isEmpty())
        qWarning() << error;
    QList<QJsonObject> out;
    for (const QByteArray &line : rows.split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

void TstTrackingService::initTestCase()
{
    QString error;
    QVERIFY2(m_h.start(&error), qPrintable(error));
    m_kv = std::make_unique<frame::LocalStoreKeyValue>(m_h.store.get());

    const AuthResult r = QCoro::waitFor(
        m_h.client->auth().signInWithPassword(LocalService::reviewerEmail(), m_h.service.reviewerPassword()));
    QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
    m_userId = r.session.user.id;
    QCOMPARE(m_userId, LocalService::reviewerId());

    // A port nobody listens on stands for the backend being unreachable.
    m_deadUrl = BackendHarness::deadUrl();
    QVERIFY(!m_deadUrl.isEmpty());
}

void TstTrackingService::init()
{
    m_h.service.sql(QStringLiteral("delete from public.activity_events"));
    m_h.store->remove(QStringLiteral("tracking-store"));
    m_clock = std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch());
    Clock::setInstance(m_clock.get());
    SupabaseClient::setInstance(m_h.client.get());
}

void TstTrackingService::cleanup()
{
    Clock::setInstance(nullptr);
    m_clock.reset();
}

void TstTrackingService::twentyScreenViewsTriggerOneFlush()
{
    TrackingStore store(*m_kv);
    TrackingManager m(store);
    m.setUser(m_userId);
    m.setCurrentPath(QStringLiteral("/home"));
    QVERIFY(QCoro::waitFor(m.flush())); // the session start goes first, on its own
    const int before = m.flushCount();

    for (int i = 1; i <= 19; ++i) {
        m_clock->advance(1'000);
        m.setCurrentPath(QStringLiteral("/courses/%1").arg(i));
    }
    QCOMPARE(store.pendingCount(), 19);
    QCOMPARE(m.flushCount(), before);
    m_clock->advance(1'000);
    m.setCurrentPath(QStringLiteral("/notes/77")); // the 20th screen view
    QCOMPARE(m.flushCount(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m.isFlushing(), 15000);
    QCOMPARE(store.pendingCount(), 0);
    QCOMPARE(m.flushCount(), before + 1);
    QCOMPARE(storedPayloads(QStringLiteral("event_type = 'screen_view'")).size(), 20);
    QCOMPARE(storedCount(), 21);
}

void TstTrackingService::eventsReachTheTableIntact()
{
    TrackingStore store(*m_kv);
    TrackingManager m(store);
    m.setUser(m_userId);
    m.setCurrentPath(QStringLiteral("/courses/12/modules/34/subjectives"));
    m_clock->advance(2'600);
    m.setCurrentPath(QStringLiteral("/mcq/read-mode"), QStringLiteral("9"));
    m_clock->advance(400);
    m.setCurrentPath(QStringLiteral("/exam/5"));
    m_clock->advance(61'000);
    m.setAppActive(false); // ends the session and flushes
    QTRY_VERIFY_WITH_TIMEOUT(!m.isFlushing(), 15000);
    QCOMPARE(store.pendingCount(), 0);

    const QList<QJsonObject> stored = storedPayloads();
    QCOMPARE(stored.size(), 5);
    QCOMPARE(stored[0].value("event_type").toString(), QStringLiteral("session"));
    QVERIFY(stored[0].contains("started_at"));
    const QString session = stored[0].value("id").toString();
    const QList<std::tuple<QString, QJsonValue, int>> views {
        { "subjective_qn", QJsonValue("34"), 3 },
        { "read_mode", QJsonValue("9"), 0 },
        { "home", QJsonValue(QJsonValue::Null), 61 },
    };
    for (int i = 0; i < 3; ++i) {
        const QJsonObject v = stored[i + 1];
        QCOMPARE(v.value("event_type").toString(), QStringLiteral("screen_view"));
        QCOMPARE(v.value("session_id").toString(), session);
        QCOMPARE(v.value("entity_type").toString(), std::get<0>(views[i]));
        QCOMPARE(v.value("entity_id"), std::get<1>(views[i]));
        QCOMPARE(v.value("duration_seconds").toInt(-1), std::get<2>(views[i]));
        QCOMPARE(v.keys().size(), 6);
    }
    QCOMPARE(stored[4].value("id").toString(), session);
    QVERIFY(stored[4].contains("ended_at"));

    // The columns the reports read agree with what was sent.
    const QByteArray cols
        = m_h.service.sql(QStringLiteral("select entity_type, coalesce(entity_id, '-'), duration_seconds, "
                                         "(extract(epoch from entered_at) * 1000)::bigint from public.activity_events "
                                         "where event_type = 'screen_view' order by id limit 1"));
    const QList<QByteArray> parts = cols.trimmed().split('|');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts[0], QByteArray("subjective_qn"));
    QCOMPARE(parts[1], QByteArray("34"));
    QCOMPARE(parts[2], QByteArray("3"));
    const qint64 entered
        = QDateTime::fromString(stored[1].value("entered_at").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    QCOMPARE(parts[3].toLongLong(), entered);
    QCOMPARE(m_h.service
                 .sql(QStringLiteral("select count(*) from public.activity_events where user_id = '%1'").arg(m_userId))
                 .trimmed(),
        QByteArray("5"));
}

void TstTrackingService::failedFlushKeepsTheEventsAndTheQueueStaysBounded()
{
    // The same signed-in session, but the backend cannot be reached.
    auto dead = m_h.makeDetachedClient(m_deadUrl);
    SupabaseClient::setInstance(dead.get());
    TrackingStore store(*m_kv);
    TrackingManager m(store);
    m.setUser(m_userId);
    for (int i = 0; i < 240; ++i) {
        m_clock->advance(1'000);
        m.setCurrentPath(QStringLiteral("/courses/%1").arg(i));
        QVERIFY(store.pendingCount() <= TrackingStore::MAX_BUFFER_SIZE);
        if (m.isFlushing())
            QTRY_VERIFY_WITH_TIMEOUT(!m.isFlushing(), 15000);
    }
    QVERIFY(!QCoro::waitFor(m.flush()));
    QCOMPARE(store.pendingCount(), 200);
    const QList<TrackingEvent> kept = store.pendingEvents();
    QCOMPARE(kept.last().entityId, std::optional<QString>(QStringLiteral("238"))); // the newest survive
    QCOMPARE(storedCount(), 0);

    // The connection returns: everything kept arrives, once.
    SupabaseClient::setInstance(m_h.client.get());
    m.networkConnected();
    QTRY_VERIFY_WITH_TIMEOUT(store.pendingCount() == 0 && !m.isFlushing(), 15000);
    const QList<QJsonObject> stored = storedPayloads();
    QCOMPARE(stored.size(), 200);
    QCOMPARE(stored.first(), kept.first().toJson());
    QCOMPARE(stored.last(), kept.last().toJson());
}

void TstTrackingService::restartSendsTheQueueOnceTheSessionIsBack()
{
    QList<TrackingEvent> queued;
    {
        auto dead = m_h.makeDetachedClient(m_deadUrl);
        SupabaseClient::setInstance(dead.get());
        TrackingStore store(*m_kv);
        TrackingManager m(store);
        m.setUser(m_userId);
        m.setCurrentPath(QStringLiteral("/courses/3"));
        m_clock->advance(4'000);
        m.setCurrentPath(QStringLiteral("/notes/8"));
        m_clock->advance(1'000);
        QVERIFY(QCoro::waitFor(m.flushTrackingOnSignOut()).has_value());
        queued = store.pendingEvents();
        QCOMPARE(queued.size(), 4);
        SupabaseClient::setInstance(m_h.client.get());
    } // the program ends with four events queued

    // Next start: the stored session comes back through the session context, and with it the queue.
    TrackingStore store(*m_kv);
    QCOMPARE(store.pendingEvents(), queued);
    TrackingManager m(store);
    AuthProvider auth(nullptr, m_h.client.get(), m_h.queryClient.get());
    m.attachSession(auth);
    m.networkConnected(); // nobody known yet: nothing is sent
    QCOMPARE(m.flushCount(), 0);
    auth.start();
    QTRY_VERIFY_WITH_TIMEOUT(!auth.isLoading() && auth.hasSession(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(store.pendingCount() == 0 && !m.isFlushing(), 15000);
    const QList<QJsonObject> stored = storedPayloads();
    QCOMPARE(stored.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(stored[i], queued[i].toJson());
}

QTEST_MAIN(TstTrackingService)
#include "tst_tracking_service.moc"
