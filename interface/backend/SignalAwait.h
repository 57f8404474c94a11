#pragma once

// The one way to co_await a Qt signal:
//
//   co_await korvana::signalOf(entry, &QueryEntry::settled);          // bool: false when the sender died
//   std::optional<bool> ok = co_await signalOf(this, &Tracker::flushFinished); // the signal's argument
//
// Rule: the waiting coroutine always resumes from the event loop (a queued call), never inside the emit.
// By the time it runs, the emitter has finished emitting and every other slot has run, so the waiter
// never re-enters the sender half-way through a change. It resumes once: after the first emission
// following the co_await, with the signal's arguments, or after the sender is destroyed, with nothing.
// ManualClock::advance() lets such resumptions run between the timers it fires, as the event loop would.
// The sender and the waiting coroutine live on the same thread.

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace korvana {

namespace detail {

template<typename Signal> struct SignalArgs;
template<typename C, typename... A> struct SignalArgs<void (C::*)(A...)> {
    using type = std::tuple<std::decay_t<A>...>;
};

template<typename Tuple, typename Indices> struct TupleHead;
template<typename Tuple, std::size_t... I> struct TupleHead<Tuple, std::index_sequence<I...>> {
    using type = std::tuple<std::tuple_element_t<I, Tuple>...>;
};

// Qt's private-signal tag (an empty class ending the list) is never asked for: Qt passes it as a
// reference to nothing.
template<typename Tuple> struct DropPrivateTag {
    using type = Tuple;
};
template<typename... A>
requires(sizeof...(A) > 0) struct DropPrivateTag<std::tuple<A...>> {
    using All = std::tuple<A...>;
    using type = std::conditional_t<std::is_empty_v<std::tuple_element_t<sizeof...(A) - 1, All>>,
        typename TupleHead<All, std::make_index_sequence<sizeof...(A) - 1>>::type, All>;
};

// What co_await gives: bool for a signal without arguments, else the arguments (one, or a tuple).
template<typename Args> struct SignalResult {
    using type = std::optional<Args>;
};
template<> struct SignalResult<std::tuple<>> {
    using type = bool;
};
template<typename A> struct SignalResult<std::tuple<A>> {
    using type = std::optional<A>;
};

// Receives the queued resumptions of the waiters on its thread, for as long as the thread runs.
inline QObject *resumer()
{
    static thread_local QObject r;
    return &r;
}

} // namespace detail

template<typename Sender, typename Signal> class SignalAwaiter {
public:
    using Args = typename detail::DropPrivateTag<typename detail::SignalArgs<Signal>::type>::type;
    using Result = typename detail::SignalResult<Args>::type;

    SignalAwaiter(Sender *sender, Signal signal)
        : m_sender(sender)
        , m_signal(signal)
    {
    }
    // Moved only before it suspends (the compiler may move it into the coroutine frame).
    SignalAwaiter(SignalAwaiter &&other) noexcept
        : m_sender(std::move(other.m_sender))
        , m_signal(other.m_signal)
    {
        Q_ASSERT(!other.m_pending);
    }
    SignalAwaiter(const SignalAwaiter &) = delete;
    SignalAwaiter &operator=(const SignalAwaiter &) = delete;
    SignalAwaiter &operator=(SignalAwaiter &&) = delete;
    ~SignalAwaiter()
    {
        // A frame destroyed while its resumption is queued: the queued call finds nothing to resume.
        QObject::disconnect(m_fired);
        QObject::disconnect(m_gone);
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_pending = std::make_shared<std::coroutine_handle<>>(handle);
        m_resumer = detail::resumer();
        connectFired(std::make_index_sequence<std::tuple_size_v<Args>>());
        m_gone = QObject::connect(m_sender.data(), &QObject::destroyed, [this] { settle(); });
    }

    Result await_resume()
    {
        if constexpr (std::tuple_size_v<Args> == 0)
            return m_emitted;
        else if constexpr (std::tuple_size_v<Args> == 1)
            return m_args ? Result(std::get<0>(std::move(*m_args))) : Result();
        else
            return std::move(m_args);
    }

private:
    template<std::size_t... I> void connectFired(std::index_sequence<I...>)
    {
        // Exactly the wanted arguments, so Qt never hands over its private-signal tag.
        m_fired = QObject::connect(m_sender.data(), m_signal, [this](const std::tuple_element_t<I, Args> &...args) {
            m_emitted = true;
            m_args.emplace(args...);
            settle();
        });
    }

    void settle()
    {
        QObject::disconnect(m_fired);
        QObject::disconnect(m_gone);
        std::weak_ptr<std::coroutine_handle<>> pending = m_pending;
        QMetaObject::invokeMethod(
            m_resumer,
            [pending] {
                if (const auto handle = pending.lock())
                    handle->resume();
            },
            Qt::QueuedConnection);
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::shared_ptr<std::coroutine_handle<>> m_pending; // the suspended waiter, while this awaiter lives
    QObject *m_resumer = nullptr;
    QMetaObject::Connection m_fired;
    QMetaObject::Connection m_gone;
    bool m_emitted = false;
    std::optional<Args> m_args;
};

template<typename Sender, typename Signal> SignalAwaiter<Sender, Signal> signalOf(Sender *sender, Signal signal)
{
    return SignalAwaiter<Sender, Signal>(sender, signal);
}

} // namespace korvana
