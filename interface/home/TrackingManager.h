#pragma once

#include "TrackingStore.h"

#include <QJsonArray>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {
class AuthProvider;
class BackendError;
class ClockTimer;
class NetworkState;
} // namespace korvana

namespace korvana::home {

// `useTrackingManager`: turns the signed-in user, the current screen path, the window's state and the
// network into activity sessions and screen views, and sends the queue to `flush_activity_events`
// every 30 s, as soon as 20 events wait, when the window goes inactive, when the network reports a
// connection and on sign-out. One flush runs at a time; other triggers join it.
class TrackingManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool flushing READ isFlushing NOTIFY flushingChanged)
public:
    static constexpr int FlushIntervalMs = 30'000;
    static constexpr int FlushThreshold = 20;

    // Sends one batch; the backend's error message on failure.
    using Sender = std::function<QCoro::Task<std::optional<QString>>(QJsonArray events)>;

    explicit TrackingManager(TrackingStore &store, QObject *parent = nullptr);
    ~TrackingManager() override;

    TrackingStore &store() { return m_store; }
    // The default sender calls `flush_activity_events` through the process-wide backend client.
    void setSender(Sender sender) { m_sender = std::move(sender); }
    static Sender backendSender();

    // Starts the 30 s timer (the manager is inert until then).
    void start();

    // Wiring to the session, the network watcher and the application state.
    void attachSession(AuthProvider &auth);
    void attachNetwork(NetworkState &network);
    void followApplicationState();

    // Inputs (also for tests and for the QML router).
    Q_INVOKABLE void setUser(const QString &userId);
    Q_INVOKABLE void setCurrentPath(const QString &path, const QString &lessonId = {});
    Q_INVOKABLE void setAppActive(bool active);
    Q_INVOKABLE void networkConnected();

    // Sends the queue (joining a running flush). With `drain`, a joined flush is followed by another
    // one for events queued meanwhile. True when nothing was left to send or the batch was accepted.
    QCoro::Task<bool> flush(bool drain = false);
    Q_INVOKABLE void requestFlush();
    bool isFlushing() const { return m_inFlight; }
    int flushCount() const { return m_flushCount; }

    // `flushTrackingOnSignOut`: ends the session and waits for the queue to be sent; the error when it
    // could not be.
    QCoro::Task<std::optional<QString>> flushTrackingOnSignOut();

signals:
    void flushingChanged();
    void flushFinished(bool ok);

private:
    void startSessionForPath();
    void closeActiveScreen(qint64 nowMs);
    void endCurrentSession();
    void onPendingChanged(int before, int after);

    TrackingStore &m_store;
    Sender m_sender;
    ClockTimer *m_timer = nullptr;
    QString m_path;
    QString m_lessonId;
    bool m_hasPath = false;
    bool m_active = true;
    bool m_inFlight = false;
    int m_flushCount = 0;
    std::optional<QString> m_lastError;
};

} // namespace korvana::home
