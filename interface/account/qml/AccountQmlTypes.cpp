#include "AccountQmlTypes.h"

#include "AppConfig.h"
#include "DesktopUpdates.h"

korvana::oauth::OAuthHost *KorvanaOAuthHostForeign::create(QQmlEngine *, QJSEngine *)
{
    auto *host = korvana::oauth::OAuthHost::instance();
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

korvana::account::DesktopOAuthCallback *KorvanaDesktopOAuthCallbackForeign::create(QQmlEngine *, QJSEngine *)
{
    static auto *callback = new korvana::account::DesktopOAuthCallback;
    QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
    return callback;
}

korvana::updater::DesktopUpdater *KorvanaDesktopUpdaterForeign::create(QQmlEngine *, QJSEngine *)
{
    static korvana::updater::DesktopUpdater *updater = [] {
        korvana::updater::HostUpdaterConfig config = korvana::updater::HostUpdaterConfig::forThisProgram();
        const korvana::host::AppConfig &app = korvana::host::AppConfig::current();
        config.endpoint = app.updateEndpoint;
        config.publicKey = app.updatePublicKey;
        auto *u = new korvana::updater::DesktopUpdater(korvana::account::desktopUpdaterEnvironment(config));
        u->startCheck();
        return u;
    }();
    QJSEngine::setObjectOwnership(updater, QJSEngine::CppOwnership);
    return updater;
}
