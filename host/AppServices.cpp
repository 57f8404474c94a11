/*
 * The program's composition root. Its constructor creates the shared services in dependency order
 * (local store, secret store, backend client, query cache, session, then the preference, course,
 * practice and tracking hookups, the network watcher, the OAuth callback and the updater) and
 * registers each one as its class's instance. The destructor clears those registrations and
 * destroys the services in roughly reverse order. Only one may exist at a time, and it reads
 * AppConfig::current(), so a record set by setCurrent must be in place before construction.
 */
#include "AppServices.h"

#include "ApiClient.h"
#include "AppConfig.h"
#include "AppVisibility.h"
#include "AuthProvider.h"
#include "BundledFonts.h"
#include "CourseServices.h"
#include "CompositionRoot.h"
#include "DesktopOAuthCallback.h"
#include "DesktopUpdater.h"
#include "DesktopUpdates.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "HostUpdater.h"
#include "LocalStore.h"
#include "NetworkStatus.h"
#include "PracticeServices.h"
#include "ProfileOperations.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"
#include "Toasts.h"
#include "TrackingServices.h"

#include <QDir>

namespace korvana::app {

namespace {
AppServices *g_current = nullptr;
}

AppServices::AppServices(const Options &options)
{
    // g_current is set only at the end of the constructor and cleared in the destructor, so a
    // second live root aborts the program here.
    if (g_current)
        qFatal("AppServices exists already: the program has one composition root");
    const host::AppConfig &config = host::AppConfig::current();

    // An empty data folder passes an empty path to LocalStore. Otherwise the store uses the file
    // local-store.sqlite in that folder.
    m_localStore = std::make_unique<LocalStore>(options.dataFolder.isEmpty()
            ? QString()
            : QDir(options.dataFolder).filePath(QStringLiteral("local-store.sqlite")));
    LocalStore::setInstance(m_localStore.get());

    m_secretStore = std::make_unique<SecretStore>(SecretStore::Backend::Auto, options.dataFolder);
    SecretStore::setInstance(m_secretStore.get());

    // Writes behind (practice attempts among them) are on disk before the window hides or the program quits.
    m_localStore->followLifecycle(appVisibility());
    networkState();

    m_backend = std::make_unique<SupabaseClient>(SupabaseClient::Options { config.backendUrl, config.backendAnonKey });
    SupabaseClient::setInstance(m_backend.get());

    m_queryCache = std::make_unique<QueryClient>();
    // The query cache's focused state follows the window's visibility.
    QObject::connect(&appVisibility(), &AppVisibility::visibleChanged, m_queryCache.get(), &QueryClient::setFocused);
    QueryClient::setInstance(m_queryCache.get());

    toasts();
    messageBoxes();
    ApiClient::instance();

    // The session is given the backend and the query cache, so both must already exist at this
    // point.
    m_session = std::make_unique<AuthProvider>(nullptr, m_backend.get(), m_queryCache.get());
    m_session->start(options.startCode);

    frame::appKeyValueStore();
    frame::followLanguage(frame::useSelectedLanguage());
    frame::useSelectedTheme();
    frame::PreferencesStore &preferences = frame::usePreferencesStore();
    frame::useReaderStore();
    frame::connectPreferencesToSession(*m_session, preferences);
    // When start() has already produced a session, the preference store is bound to that user
    // right away, after the session hookup has been connected.
    if (m_session->hasSession())
        preferences.setActiveUser(m_session->userId());
    m_frame = std::make_unique<frame::FrameRoot>(frame::appKeyValueStore());

    // Course detail and enrollment answers belong to the signed-in user.
    courses::connectCoursesToSession(*m_session, courses::useCourseStore(), courses::useEnrollmentStatusCache());
    // Each sign-in records this device; a failure is logged and goes no further.
    QObject::connect(m_session.get(), &AuthProvider::signedInDevice, m_session.get(),
        [] { [[maybe_unused]] auto task = account::logUserDevice(); });

    home::mountTracking(*m_session);
    // Pending practice attempts come back from the device and go out for their owner.
    practice::startPracticeServices(m_session.get());

    m_networkWatcher = std::make_unique<NetworkStatusManager>();
    m_networkWatcher->start();

    m_oauthCallback = std::make_unique<account::DesktopOAuthCallback>();
    account::setProgramOAuthCallback(m_oauthCallback.get());

    // The update endpoint and the public key come from the configuration record. A check starts
    // only when options.checkForUpdates is set.
    updater::HostUpdaterConfig updaterConfig = updater::HostUpdaterConfig::forThisProgram();
    updaterConfig.endpoint = config.updateEndpoint;
    updaterConfig.publicKey = config.updatePublicKey;
    m_updater = std::make_unique<updater::DesktopUpdater>(account::desktopUpdaterEnvironment(updaterConfig));
    account::setProgramUpdater(m_updater.get());
    if (options.checkForUpdates)
        m_updater->startCheck();

    // Publishing comes last, so current() returns null for the whole of construction.
    g_current = this;
    composition::setRootActive(true);
}

// Each registration is cleared before the object it names is reset. The session goes before the
// query cache and the backend it was given.
AppServices::~AppServices()
{
    composition::setRootActive(false);
    g_current = nullptr;
    account::setProgramUpdater(nullptr);
    m_updater.reset();
    account::setProgramOAuthCallback(nullptr);
    m_oauthCallback.reset();
    m_networkWatcher.reset();
    m_frame.reset();
    m_session.reset();
    QueryClient::setInstance(nullptr);
    m_queryCache.reset();
    SupabaseClient::setInstance(nullptr);
    m_backend.reset();
    SecretStore::setInstance(nullptr);
    m_secretStore.reset();
    LocalStore::setInstance(nullptr);
    m_localStore.reset();
}

// Returns null before construction has finished and after destruction.
AppServices *AppServices::current()
{
    return g_current;
}

} // namespace korvana::app
