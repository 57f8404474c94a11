/*
 * Gives code one clock to read time from and a timer that follows it. Clock reads wall and
 * monotonic time from the system; setInstance can install a ManualClock, whose time moves only
 * through advance(). A ClockTimer started while a manual clock is current registers with it and
 * fires from advance() in due order; otherwise it runs a QTimer. The clock current at start()
 * decides, so a manual clock must be installed before the timers it should drive start.
 */
#include "Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace korvana {

namespace {
Clock g_system;
// Null restores the system clock.
Clock *g_current = &g_system;
} // namespace

qint64 Clock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 Clock::monotonicMs() const
{
    // Started on the first call, so monotonic time counts from that call.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}

Clock &Clock::instance()
{
    return *g_current;
}

void Clock::setInstance(Clock *clock)
{
    g_current = clock ? clock : &g_system;
}

ManualClock::ManualClock(qint64 startMs)
    : m_now(startMs)
    , m_start(startMs)
{
}

ManualClock::~ManualClock()
{
    // Registered timers forget this clock, so their later stop or destruction never touches it.
    for (const auto &t : std::as_const(m_timers))
        if (t)
            t->m_manual = nullptr;
    if (g_current == this)
        g_current = &g_system;
}

void ManualClock::add(ClockTimer *t)
{
    if (!m_timers.contains(t))
        m_timers.append(t);
}

void ManualClock::remove(ClockTimer *t)
{
    m_timers.removeAll(t);
}

// Fires timers due by now+ms, earliest first; a repeating timer can fire again in the same
// advance: interval 100, advance(250) from 0 fires at 100 and 200, then time ends at 250.
void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now.load() + ms;
    for (;;) {
        m_timers.removeAll(nullptr);
        ClockTimer *next = nullptr;
        for (const auto &t : std::as_const(m_timers))
            if (t->m_due <= target && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        // max keeps time from moving back for a timer whose due time already lies behind now.
        m_now.store(std::max(m_now.load(), next->m_due));
        next->fire();
        // What the timer posted (queued calls, coroutines waiting on its signal) runs before the next
        // timer fires, as under the event loop.
        runPosted();
    }
    m_now.store(target);
}

void ManualClock::runPosted()
{
    if (!QCoreApplication::instance())
        return;
    // One sweep delivers only what was posted before it: sweep until a sweep delivers nothing.
    struct Counter : QObject {
        int delivered = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::DeferredDelete)
                ++delivered;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // Capped at 1000 sweeps so events that keep posting more cannot loop forever; DeferredDelete
    // is not counted, so deleteLater alone ends the sweeps.
    for (int sweep = 0; sweep < 1000; ++sweep) {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents();
        if (counter.delivered == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

ClockTimer::ClockTimer(QObject *parent)
    : QObject(parent)
{
    connect(&m_real, &QTimer::timeout, this, [this] {
        if (m_singleShot)
            m_real.stop();
        emit timeout();
    });
}

ClockTimer::~ClockTimer()
{
    if (m_manual)
        m_manual->remove(this);
}

bool ClockTimer::isActive() const
{
    // On a manual clock a timer counts as active until fired once (single-shot) or stopped.
    return m_manual ? true : m_real.isActive();
}

void ClockTimer::start()
{
    // Any pending run on either clock is dropped first, so a restart never registers the timer
    // twice.
    stop();
    Clock &c = Clock::instance();
    if (c.isManual()) {
        m_manual = static_cast<ManualClock *>(&c);
        // Due time counts from the manual clock's current time: started at 500 with interval 200,
        // it fires when advance reaches 700.
        m_due = m_manual->nowMs() + m_interval;
        m_manual->add(this);
    } else {
        m_real.setSingleShot(m_singleShot);
        m_real.start(m_interval);
    }
}

void ClockTimer::stop()
{
    m_real.stop();
    if (m_manual) {
        m_manual->remove(this);
        m_manual = nullptr;
    }
}

void ClockTimer::fire()
{
    if (m_singleShot) {
        stop();
    } else {
        // Moves forward at least 1 ms, so a zero interval cannot make advance fire forever at one
        // instant.
        m_due += std::max(1, m_interval);
    }
    emit timeout();
}

ClockTimer *ClockTimer::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    auto *t = new ClockTimer(context);
    t->setSingleShot(true);
    t->setInterval(ms);
    // The context both parents the timer and owns the connection; deleteLater after fn lets the
    // timer outlive its own emit.
    QObject::connect(t, &ClockTimer::timeout, context, [t, fn = std::move(fn)] {
        fn();
        t->deleteLater();
    });
    t->start();
    return t;
}

} // namespace korvana
