#pragma once

#include <QString>

#include <memory>

namespace korvana {
class AuthProvider;
class LocalStore;
class NetworkStatusManager;
class QueryClient;
class SecretStore;
class SupabaseClient;
} // namespace korvana

namespace korvana::updater {
class DesktopUpdater;
}
namespace korvana::account {
class DesktopOAuthCallback;
}
namespace korvana::frame {
class FrameRoot;
}

namespace korvana::app {

// The composition root: every program-wide object of the interface, created here in this order and
// destroyed in the reverse one, before any QML is loaded.
//
//   configuration and log    (the host's start-up, before this object)
//   local store              the device's key-value storage
//   secret store             session tokens (OS credential store, else a private file)
//   window visibility, network state
//   backend client           base URL and key from the configuration record
//   query cache              follows window visibility and the network
//   toasts, message boxes, API client
//   session (AuthProvider)   started: restores the stored session
//   preference, language, theme and reader stores, the preference store bound to the session
//   router, sidebar state and pending-navigation store
//   activity tracking        mounted on the session, the network and the window
//   network status watcher   reports reachability to the session and the query cache
//   sign-in completion, desktop updater (runs its start-up check)
//
// QML singletons hand out these instances; once the root is complete, anything created on first use
// elsewhere stops the program with a message (see CompositionRoot.h).
class AppServices {
public:
    struct Options {
        QString dataFolder; // the local store's folder; empty: the per-user data folder
        QString startCode; // a sign-in code found in the start address, if any
        bool checkForUpdates = true;
    };

    explicit AppServices(const Options &options);
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;

    static AppServices *current();

    LocalStore &localStore() const { return *m_localStore; }
    SupabaseClient &backend() const { return *m_backend; }
    QueryClient &queryCache() const { return *m_queryCache; }
    AuthProvider &session() const { return *m_session; }

private:
    std::unique_ptr<LocalStore> m_localStore;
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<SupabaseClient> m_backend;
    std::unique_ptr<QueryClient> m_queryCache;
    std::unique_ptr<AuthProvider> m_session;
    std::unique_ptr<frame::FrameRoot> m_frame;
    std::unique_ptr<NetworkStatusManager> m_networkWatcher;
    std::unique_ptr<account::DesktopOAuthCallback> m_oauthCallback;
    std::unique_ptr<updater::DesktopUpdater> m_updater;
};

} // namespace korvana::app
