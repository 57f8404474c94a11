/*
 * Tracks whether the machine is online and reacts when that changes. NetworkState reads
 * reachability from QNetworkInformation when a backend supporting it loads, and otherwise reports
 * online; a test override beats both. Its changed signal fires on every reachability change and
 * every override. NetworkStatusManager, once started, pushes each reading to the query client.
 * When reachability flips, it swaps the persistent offline toast for a delayed "Back Online" toast
 * and a delayed refetch of stale queries.
 */
#include "NetworkStatus.h"
#include "CompositionRoot.h"

#include "Clock.h"
#include "QueryClient.h"
#include "Toasts.h"

#include <QNetworkInformation>

namespace korvana {

NetworkState::NetworkState(QObject *parent)
    : QObject(parent)
{
    // The default backend is tried first, and a backend chosen by the reachability feature only if
    // that fails. m_real stays false when neither loads or the loaded one lacks reachability.
    if (QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (auto *info = QNetworkInformation::instance();
            info && info->supports(QNetworkInformation::Feature::Reachability)) {
            m_real = true;
            connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkState::changed);
        }
    }
}

bool NetworkState::isConnected() const
{
    if (m_override)
        return *m_override;
    if (!m_real)
        return true;
    const auto r = QNetworkInformation::instance()->reachability();
    return r != QNetworkInformation::Reachability::Disconnected && r != QNetworkInformation::Reachability::Unknown;
}

bool NetworkState::isReachable() const
{
    // The same reading: a machine that only reaches its local network still reaches a service on this
    // machine or the LAN, so only "disconnected" and "unknown" count as offline.
    return isConnected();
}

void NetworkState::setOverride(std::optional<bool> online)
{
    m_override = online;
    emit changed();
}

NetworkState &NetworkState::instance()
{
    static NetworkState *s = (composition::lazyCreation("NetworkState"), new NetworkState());
    return *s;
}

NetworkStatusManager::NetworkStatusManager(QObject *parent)
    : QObject(parent)
{
}

void NetworkStatusManager::start()
{
    if (m_started)
        return;
    m_started = true;
    m_lastReachable = networkState().isReachable();
    queryClient().setOnline(networkState().isConnected());
    if (!m_lastReachable)
        toasts().showPersistentOfflineMessage();
    connect(&networkState(), &NetworkState::changed, this, &NetworkStatusManager::onChange);
}

void NetworkStatusManager::onChange()
{
    queryClient().setOnline(networkState().isConnected());
    const bool reachable = networkState().isReachable();
    // setOnline runs before this check, so the query client gets every reading even when
    // reachability did not flip.
    if (reachable == m_lastReachable)
        return;
    m_lastReachable = reachable;
    // A newer change supersedes the timers of an earlier one.
    delete m_toastTimer;
    delete m_refetchTimer;
    m_toastTimer = m_refetchTimer = nullptr;
    if (reachable) {
        toasts().hidePersistentOfflineMessage();
        // Example: going online at t=0 schedules the toast at 500 ms and the refetch at 600 ms.
        // Going offline again at t=300 ms deletes both timers, so neither fires and the offline
        // toast returns.
        m_toastTimer = ClockTimer::singleShot(kBackOnlineToastMs, this, [this] {
            m_toastTimer = nullptr;
            toasts().showSuccessMessage(QStringLiteral("Back Online"), QStringLiteral("Internet connection restored"));
        });
        m_refetchTimer = ClockTimer::singleShot(kRefetchMs, this, [this] {
            m_refetchTimer = nullptr;
            queryClient().refetchStaleQueries(true);
        });
    } else {
        toasts().showPersistentOfflineMessage();
    }
}

} // namespace korvana
