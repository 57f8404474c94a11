#pragma once

// co_await a Qt signal, resumed directly inside the emission (QCoro's own signal awaiter resumes later,
// from the event loop, which a manual clock in a test never reaches).
//
//   co_await korvana::signalOf(entry, &QueryEntry::settled);
//
// The coroutine also resumes when the sender is destroyed.

#include <QObject>
#include <QPointer>

#include <coroutine>

namespace korvana {

template<typename Sender, typename Signal> class SignalAwaiter {
public:
    SignalAwaiter(Sender *sender, Signal signal)
        : m_sender(sender)
        , m_signal(signal)
    {
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto wake = [this, handle]() {
            QObject::disconnect(m_fired);
            QObject::disconnect(m_gone);
            handle.resume();
        };
        m_fired = QObject::connect(m_sender.data(), m_signal, m_sender.data(), wake, Qt::DirectConnection);
        m_gone = QObject::connect(m_sender.data(), &QObject::destroyed, wake);
    }
    void await_resume() const noexcept { }

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
};

template<typename Sender, typename Signal> SignalAwaiter<Sender, Signal> signalOf(Sender *sender, Signal signal)
{
    return SignalAwaiter<Sender, Signal>(sender, signal);
}

} // namespace korvana
