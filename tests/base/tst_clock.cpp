/*
 * Tests the clock layer: a manual clock that fires timers only when advanced, a timer under the
 * real clock, and text redaction of registered secrets and token-shaped values.
 */
#include <QtTest>

#include "Clock.h"
#include "Redact.h"

using namespace korvana;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void manualClockFiresTimersInOrder()
    {
        ManualClock clock;
        // Timers made after this read the manual clock; it is cleared at the end so the next test
        // runs on real time.
        Clock::setInstance(&clock);
        QStringList fired;
        ClockTimer repeating;
        repeating.setInterval(30);
        connect(
            &repeating, &ClockTimer::timeout, this, [&] { fired << QStringLiteral("r@%1").arg(clock.monotonicMs()); });
        repeating.start();
        ClockTimer::singleShot(45, this, [&] { fired << QStringLiteral("s@%1").arg(clock.monotonicMs()); });

        clock.advance(100);
        // The 30 ms repeat fires at 30, 60 and 90 with the 45 ms single shot between them, all
        // within one advance of 100.
        QCOMPARE(fired, QStringList({ "r@30", "s@45", "r@60", "r@90" }));
        QCOMPARE(clock.monotonicMs(), 100);

        repeating.stop();
        clock.advance(100);
        QCOMPARE(fired.size(), 4);
        Clock::setInstance(nullptr);
    }

    void systemClockTimerFires()
    {
        ClockTimer t;
        t.setSingleShot(true);
        QSignalSpy spy(&t, &ClockTimer::timeout);
        t.start(10);
        QVERIFY(spy.wait(2000));
        // Waiting past the first signal would catch a second firing if the single-shot flag were
        // ignored.
        QTest::qWait(50);
        QCOMPARE(spy.count(), 1);
    }

    void redactsSecretsAndTokens()
    {
        redact::registerSecret(QStringLiteral("refresh-secret-123"));
        const QString line = redact::apply(
            QStringLiteral("token=refresh-secret-123 auth=Bearer abc.def jwt=eyJhbGciOi.eyJzdWIiOiJ4.sig_part"));
        QVERIFY(!line.contains(QStringLiteral("refresh-secret-123")));
        QVERIFY(!line.contains(QStringLiteral("abc.def")));
        QVERIFY(!line.contains(QStringLiteral("eyJ")));
        // One marker each: registered secret, bearer value, three-part token.
        QCOMPARE(line.count(QStringLiteral("[redacted]")), 3);
        redact::unregisterSecret(QStringLiteral("refresh-secret-123"));
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
