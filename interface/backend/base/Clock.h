#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>

namespace korvana {

class ClockTimer;

// Every "now" and every timer of the program goes through the current clock, so tests can
// move time (countdowns, quotas, deadlines, write-behind) without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time in milliseconds since the epoch (UTC).
    virtual qint64 nowMs() const;
    // Monotonic milliseconds for durations and deadlines.
    virtual qint64 monotonicMs() const;
    virtual bool isManual() const { return false; }

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    static Clock &instance();
    // Installs a clock for the whole process (tests); nullptr restores the system clock.
    static void setInstance(Clock *clock);
};

// A clock that only moves when told to; advance() fires due timers in order, on the calling thread,
// delivering the events each one posts before the next fires.
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'767'225'600'000); // 2026-01-01T00:00:00Z
    ~ManualClock() override;

    qint64 nowMs() const override { return m_now.load(); }
    qint64 monotonicMs() const override { return m_now.load() - m_start; }
    bool isManual() const override { return true; }

    void setNowMs(qint64 ms) { m_now.store(ms); }
    void advance(qint64 ms);
    // Delivers the posted events of this thread, and those they post in turn, as the event loop would
    // between two timers, without moving time (code awaiting a signal resumes from there).
    static void runPosted();

private:
    friend class ClockTimer;
    void add(ClockTimer *t);
    void remove(ClockTimer *t);

    std::atomic<qint64> m_now;
    qint64 m_start;
    QList<QPointer<ClockTimer>> m_timers;
};

// QTimer-like timer that follows the current clock.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject *parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool s) { m_singleShot = s; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const;

    void start();
    void start(int ms)
    {
        m_interval = ms;
        start();
    }
    void stop();

    // Fires `fn` once after `ms` unless `context` is destroyed first; returns the timer (owned by context).
    static ClockTimer *singleShot(int ms, QObject *context, std::function<void()> fn);

signals:
    void timeout();

private:
    friend class ManualClock;
    void fire();

    int m_interval = 0;
    bool m_singleShot = false;
    QTimer m_real;
    ManualClock *m_manual = nullptr;
    qint64 m_due = 0;
};

} // namespace korvana
