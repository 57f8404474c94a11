#pragma once

// Network state. NetworkState reads QNetworkInformation (reachability) where a backend exists and
// reports "connected" otherwise. NetworkStatusManager turns changes into toasts and refetches.
//
//   networkState().isReachable();  connect(&networkState(), &NetworkState::changed, ...)
//   networkState().setOverride(false);   // tests: pretend the network went away

#include <QObject>

#include <optional>

namespace korvana {

class ClockTimer;

class NetworkState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool isReachable READ isReachable NOTIFY changed)
public:
    explicit NetworkState(QObject *parent = nullptr);
    bool isConnected() const;
    bool isReachable() const; // unknown reachability counts as not reachable
    bool hasRealSource() const { return m_real; }
    void setOverride(std::optional<bool> online);

    static NetworkState &instance();

signals:
    void changed();

private:
    bool m_real = false;
    std::optional<bool> m_override;
};

inline NetworkState &networkState()
{
    return NetworkState::instance();
}

class NetworkStatusManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kBackOnlineToastMs = 500;
    static constexpr int kRefetchMs = 600;

    explicit NetworkStatusManager(QObject *parent = nullptr);
    void start();

private:
    void onChange();
    bool m_lastReachable = true;
    bool m_started = false;
    ClockTimer *m_toastTimer = nullptr;
    ClockTimer *m_refetchTimer = nullptr;
};

} // namespace korvana
