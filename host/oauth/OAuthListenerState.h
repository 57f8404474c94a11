#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace korvana::oauth {

using StopFlag = std::shared_ptr<std::atomic_bool>;

// One value behind its own lock; every access is a single read or write, so no caller ever holds two locks.
template<typename T> class LockedSlot {
public:
    T get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }
    void set(T value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = std::move(value);
    }
    // Returns the value and leaves the slot empty.
    T take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_value, T {});
    }
    // Replaces the value and returns the previous one.
    T exchange(T value)
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_value, std::move(value));
    }

private:
    mutable QMutex m_mutex;
    T m_value {};
};

// Shared between the host commands (event-loop thread) and the listener threads.
struct OAuthListenerState {
    LockedSlot<std::optional<QString>> pendingCode;
    LockedSlot<std::optional<QString>> expectedState;
    // Monotonic milliseconds of korvana::Clock.
    LockedSlot<std::optional<qint64>> deadline;
    LockedSlot<StopFlag> currentStop;
};

} // namespace korvana::oauth
