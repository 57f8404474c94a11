/*
 * Supplies the QML singleton instances for the OAuth host, the desktop OAuth callback and the
 * desktop updater, each an object that already exists outside the QML engine.
 */
#include "AccountQmlTypes.h"

#include "CompositionRoot.h"
#include "DesktopUpdates.h"

korvana::oauth::OAuthHost *KorvanaOAuthHostForeign::create(QQmlEngine *, QJSEngine *)
{
    auto *host = korvana::oauth::OAuthHost::instance();
    // CppOwnership keeps the JavaScript engine from deleting the shared object when QML drops its
    // references.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

korvana::account::DesktopOAuthCallback *KorvanaDesktopOAuthCallbackForeign::create(QQmlEngine *, QJSEngine *)
{
    auto *callback = &korvana::composition::require(korvana::account::programOAuthCallback(), "DesktopOAuthCallback");
    QJSEngine::setObjectOwnership(callback, QJSEngine::CppOwnership);
    return callback;
}

korvana::updater::DesktopUpdater *KorvanaDesktopUpdaterForeign::create(QQmlEngine *, QJSEngine *)
{
    auto *updater = &korvana::composition::require(korvana::account::programUpdater(), "DesktopUpdaterContext");
    QJSEngine::setObjectOwnership(updater, QJSEngine::CppOwnership);
    return updater;
}
