// Coroutines as the backend writes them (QCoro::Task with by-value parameters that throw after a
// co_await), and the one way to await a signal. Run under AddressSanitizer and
// UndefinedBehaviorSanitizer by scripts/test: a parameter copy destroyed twice or used after its frame
// is gone fails there, and the live-copy count below fails in any build.

#include <QtTest>

#include <QJsonObject>
#include <QTimer>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <tuple>

#include "BackendError.h"
#include "Clock.h"
#include "SignalAwait.h"

using namespace korvana;

namespace {

// Counts its live copies, so a copy destroyed twice or never shows in the count.
struct Tracked {
    static inline int alive = 0;
    QString text;
    explicit Tracked(QString t)
        : text(std::move(t))
    {
        ++alive;
    }
    Tracked(const Tracked &o)
        : text(o.text)
    {
        ++alive;
    }
    Tracked(Tracked &&o) noexcept
        : text(std::move(o.text))
    {
        ++alive;
    }
    Tracked &operator=(const Tracked &) = default;
    Tracked &operator=(Tracked &&) = default;
    ~Tracked() { --alive; }
};

// Resumes from the event loop a little later, like a network reply.
QCoro::Task<void> later()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await signalOf(&timer, &QTimer::timeout);
}

enum class ThrowAt { BeforeAwait, AfterAwait, AfterTwoAwaits, Never };

// The pattern of the query cache, AuthProvider and the preference operations: by-value parameters, an
// error thrown once the coroutine has been suspended and resumed.
QCoro::Task<QString> thrower(QString name, QJsonObject body, std::shared_ptr<int> shared, Tracked tracked, ThrowAt at)
{
    if (at == ThrowAt::BeforeAwait)
        throw BackendError(name + body.value(QStringLiteral("k")).toString() + tracked.text, QStringLiteral("E0"));
    co_await later();
    if (at == ThrowAt::AfterAwait)
        throw BackendError(name + body.value(QStringLiteral("k")).toString() + tracked.text, QStringLiteral("E1"));
    co_await later();
    if (at == ThrowAt::AfterTwoAwaits)
        throw BackendError(name + body.value(QStringLiteral("k")).toString() + tracked.text, QStringLiteral("E2"));
    co_return name + QString::number(*shared) + tracked.text;
}

// One more frame with by-value parameters between the thrower and the catcher.
QCoro::Task<QString> relay(QString name, QJsonObject body, std::shared_ptr<int> shared, Tracked tracked, ThrowAt at)
{
    const QString inner = co_await thrower(name, body, shared, tracked, at);
    co_return inner + QStringLiteral("|") + tracked.text;
}

QJsonObject bodyOf(const QString &v)
{
    QJsonObject o;
    o.insert(QStringLiteral("k"), v);
    return o;
}

struct Outcome {
    QString value;
    QString error;
    QString code;
};

// The awaiting coroutine catches; arguments are temporaries made in the co_await expression.
QCoro::Task<Outcome> catchInCoroutine(std::shared_ptr<int> shared, ThrowAt at, bool viaRelay)
{
    Outcome out;
    try {
        if (viaRelay)
            out.value = co_await relay(
                QStringLiteral("n-"), bodyOf(QStringLiteral("b-")), shared, Tracked(QStringLiteral("t")), at);
        else
            out.value = co_await thrower(
                QStringLiteral("n-"), bodyOf(QStringLiteral("b-")), shared, Tracked(QStringLiteral("t")), at);
    } catch (const BackendError &e) {
        out.error = e.message;
        out.code = e.code;
    }
    co_return out;
}

class Emitter : public QObject {
    Q_OBJECT
signals:
    void ping();
    void flag(bool on);
    void pair(int n, const QString &s);
};

// Awaits one signal and writes down what it got and when.
template<typename Signal> QCoro::Task<void> waitOnce(Emitter *e, Signal signal, QStringList *log)
{
    log->append(QStringLiteral("waiting"));
    const auto got = co_await signalOf(e, signal);
    if constexpr (std::is_same_v<std::decay_t<decltype(got)>, bool>)
        log->append(got ? QStringLiteral("resumed") : QStringLiteral("sender gone"));
    else if constexpr (std::is_same_v<std::decay_t<decltype(got)>, std::optional<bool>>)
        log->append(got ? QStringLiteral("resumed %1").arg(int(*got)) : QStringLiteral("sender gone"));
    else
        log->append(got ? QStringLiteral("resumed %1 %2").arg(std::get<0>(*got)).arg(std::get<1>(*got))
                        : QStringLiteral("sender gone"));
}

} // namespace

class TestCoroutines : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QCOMPARE(Tracked::alive, 0); }

    void exceptionsLeaveCoroutinesWithByValueParameters_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("viaRelay");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("code");
        const auto at = [](ThrowAt a) { return int(a); };
        QTest::newRow("before the first co_await") << at(ThrowAt::BeforeAwait) << false << ""
                                                   << "n-b-t"
                                                   << "E0";
        QTest::newRow("after a co_await") << at(ThrowAt::AfterAwait) << false << ""
                                          << "n-b-t"
                                          << "E1";
        QTest::newRow("after two co_awaits") << at(ThrowAt::AfterTwoAwaits) << false << ""
                                             << "n-b-t"
                                             << "E2";
        QTest::newRow("no throw") << at(ThrowAt::Never) << false << "n-7t"
                                  << ""
                                  << "";
        QTest::newRow("through a relay, before") << at(ThrowAt::BeforeAwait) << true << ""
                                                 << "n-b-t"
                                                 << "E0";
        QTest::newRow("through a relay, after") << at(ThrowAt::AfterAwait) << true << ""
                                                << "n-b-t"
                                                << "E1";
        QTest::newRow("through a relay, no throw") << at(ThrowAt::Never) << true << "n-7t|t"
                                                   << ""
                                                   << "";
    }

    // Caught by the awaiting coroutine: the error arrives intact, built from parameters read after
    // resuming, and every parameter copy in every frame is destroyed exactly once.
    void exceptionsLeaveCoroutinesWithByValueParameters()
    {
        QFETCH(int, at);
        QFETCH(bool, viaRelay);
        QFETCH(QString, value);
        QFETCH(QString, error);
        QFETCH(QString, code);
        auto shared = std::make_shared<int>(7);
        const Outcome out = QCoro::waitFor(catchInCoroutine(shared, ThrowAt(at), viaRelay));
        QCOMPARE(out.value, value);
        QCOMPARE(out.error, error);
        QCOMPARE(out.code, code);
        QCOMPARE(Tracked::alive, 0);
        QCOMPARE(shared.use_count(), 1);
    }

    // Caught by a .then() continuation's error callback, with the task started from plain code.
    void exceptionsReachThenContinuations_data()
    {
        QTest::addColumn<int>("at");
        QTest::newRow("before the first co_await") << int(ThrowAt::BeforeAwait);
        QTest::newRow("after a co_await") << int(ThrowAt::AfterAwait);
        QTest::newRow("after two co_awaits") << int(ThrowAt::AfterTwoAwaits);
    }

    void exceptionsReachThenContinuations()
    {
        QFETCH(int, at);
        auto shared = std::make_shared<int>(7);
        QString value;
        QString error;
        QCoro::waitFor(thrower(
            QStringLiteral("n-"), bodyOf(QStringLiteral("b-")), shared, Tracked(QStringLiteral("t")), ThrowAt(at))
                           .then([&](const QString &v) { value = v; },
                               [&](const std::exception &e) { error = QString::fromUtf8(e.what()); }));
        QCOMPARE(value, QString());
        QVERIFY2(error.contains(QStringLiteral("n-b-t")), qPrintable(error));
        QCOMPARE(Tracked::alive, 0);
        QCOMPARE(shared.use_count(), 1);
    }

    // The rule for awaiting a signal: the waiter resumes from the event loop after the emission has
    // finished (the emitter's own code after the emit and every other slot have run), once, with the
    // signal's arguments.
    void signalWaitResumesFromTheEventLoop()
    {
        Emitter e;
        QStringList log;
        auto task = waitOnce(&e, &Emitter::pair, &log);
        connect(&e, &Emitter::pair, this, [&] { log << QStringLiteral("other slot"); });
        emit e.pair(1, QStringLiteral("a"));
        log << QStringLiteral("emit returned");
        emit e.pair(2, QStringLiteral("b")); // before the waiter ran: it still gets the first
        QCOMPARE(log, QStringList({ "waiting", "other slot", "emit returned", "other slot" }));
        QTRY_VERIFY(task.isReady());
        QCOMPARE(log.last(), QStringLiteral("resumed 1 a"));
        QCOMPARE(log.count(QStringLiteral("resumed 1 a")), 1);
    }

    void signalWaitResults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<QString>("last");
        QTest::newRow("no arguments") << 0 << false << "resumed";
        QTest::newRow("one argument") << 1 << false << "resumed 1";
        QTest::newRow("no arguments, sender destroyed") << 0 << true << "sender gone";
        QTest::newRow("one argument, sender destroyed") << 1 << true << "sender gone";
        QTest::newRow("two arguments, sender destroyed") << 2 << true << "sender gone";
    }

    // What the waiter gets; a sender destroyed while it waits also resumes it, from the event loop.
    void signalWaitResults()
    {
        QFETCH(int, kind);
        QFETCH(bool, destroy);
        QFETCH(QString, last);
        auto *e = new Emitter;
        QStringList log;
        auto task = kind == 0 ? waitOnce(e, &Emitter::ping, &log)
            : kind == 1       ? waitOnce(e, &Emitter::flag, &log)
                              : waitOnce(e, &Emitter::pair, &log);
        if (destroy) {
            delete e;
        } else {
            emit e->ping();
            emit e->flag(true);
            delete e;
        }
        QCOMPARE(log, QStringList({ "waiting" }));
        QTRY_VERIFY(task.isReady());
        QCOMPARE(log, QStringList({ "waiting", last }));
    }

    // A sender that is already gone: the waiter goes on at once with nothing.
    void signalWaitOnAGoneSender()
    {
        QPointer<Emitter> gone(new Emitter);
        delete gone.data();
        QStringList log;
        auto task = waitOnce(gone.data(), &Emitter::ping, &log);
        QVERIFY(task.isReady());
        QCOMPARE(log, QStringList({ "waiting", "sender gone" }));
    }

    // Qt's private signals (QTimer::timeout carries a private tag) are awaited without touching the tag.
    void signalWaitOnAPrivateSignal()
    {
        QTimer timer;
        timer.setSingleShot(true);
        bool fired = false;
        auto task = [](QTimer *t, bool *out) -> QCoro::Task<void> { *out = co_await signalOf(t, &QTimer::timeout); }(
                                                 &timer, &fired);
        timer.start(1);
        QTRY_VERIFY(task.isReady());
        QVERIFY(fired);
    }

    // Under a manual clock, advance() lets a waiter resume between the timers it fires, so a wait that
    // starts another timer sees that one fire within the same advance.
    void manualClockRunsWaitersBetweenTimers()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        QList<qint64> woke;
        auto task = [](QList<qint64> *out) -> QCoro::Task<void> {
            for (int i = 0; i < 3; ++i) {
                ClockTimer timer;
                timer.setSingleShot(true);
                timer.start(10);
                co_await signalOf(&timer, &ClockTimer::timeout);
                out->append(Clock::instance().monotonicMs());
            }
        }(&woke);
        clock.advance(25);
        QCOMPARE(woke, QList<qint64>({ 10, 20 }));
        clock.advance(5);
        QCOMPARE(woke, QList<qint64>({ 10, 20, 30 }));
        QVERIFY(task.isReady());
        Clock::setInstance(nullptr);
    }

    // A started task that nobody awaits and that throws: its frame and parameters still go.
    void abandonedThrowingTaskFreesItsParameters()
    {
        auto shared = std::make_shared<int>(7);
        {
            auto task = thrower(QStringLiteral("n-"), bodyOf(QStringLiteral("b-")), shared,
                Tracked(QStringLiteral("t")), ThrowAt::AfterAwait);
            QTRY_VERIFY(task.isReady());
        }
        QCOMPARE(Tracked::alive, 0);
        QCOMPARE(shared.use_count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCoroutines)
#include "tst_coroutines.moc"
