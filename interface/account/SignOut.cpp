/*
 * Runs the sign-out sequence and provides the default revocation of the provider token. signOut
 * awaits push-token removal, tracking flush and backend sign-out in turn, while revocation is only
 * started. m_busy marks a run in progress, announced through changed.
 */
#include "SignOut.h"

#include "AuthProvider.h"
#include "Log.h"
#include "Router.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace korvana::account {

QUrl googleRevokeUrl(const QString &providerToken)
{
    QUrl url(QStringLiteral("https://oauth2.googleapis.com/revoke"));
    // The token is percent-encoded first and StrictMode keeps setQuery from decoding it again, so
    // & or + stay inside the value.
    url.setQuery(
        QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(providerToken)), QUrl::StrictMode);
    return url;
}

void revokeGoogleToken(const QString &providerToken)
{
    // One manager is created on first use and kept for the process; each reply deletes itself when
    // finished and its result is never read.
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    QNetworkRequest req(googleRevokeUrl(providerToken));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    req.setTransferTimeout(10'000);
    QNetworkReply *reply = nam->post(req, QByteArray());
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

SignOut::SignOut(frame::Router *router, SignOutHooks hooks, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_hooks(std::move(hooks))
{
    if (!m_hooks.revokeProviderToken)
        m_hooks.revokeProviderToken = revokeGoogleToken;
}

QCoro::Task<bool> SignOut::signOut()
{
    // A second call during a run returns false without running any step.
    if (m_busy)
        co_return false;
    QPointer<SignOut> self(this);
    // Copied before the first await so later steps use these hooks even if the object is destroyed
    // while suspended; after that only `self` says whether members may be touched.
    const SignOutHooks hooks = m_hooks;
    m_busy = true;
    emit changed();

    if (const auto error = co_await deletePushToken(QString::fromLatin1(AuthProvider::kDesktopPushToken)))
        logError(QStringLiteral("useSignOut"), QStringLiteral("Failed to remove push token"), *error);

    const QString providerToken = supabase().auth().currentSession().providerToken;
    if (hooks.inDesktopHost && !providerToken.isEmpty())
        hooks.revokeProviderToken(providerToken);

    if (hooks.flushTracking) {
        if (const auto error = co_await hooks.flushTracking())
            logError(QStringLiteral("useSignOut"), QStringLiteral("Warning: Failed to flush tracking events"), *error);
    }

    const std::optional<BackendError> error = co_await supabase().auth().signOut();
    if (error) {
        const QString text = error->message.isEmpty() ? QStringLiteral("An unknown error occurred.") : error->message;
        // The message box shows even when the object is gone; the alert signal only when it is
        // alive.
        messageBoxes().show(QStringLiteral("Logout Error"), text);
        if (self)
            emit alert(QStringLiteral("Logout Error"), text);
    } else if (self && m_router) {
        m_router->replace(QStringLiteral("/login"));
    }
    if (self) {
        m_busy = false;
        emit changed();
    }
    co_return !error;
}

} // namespace korvana::account
