#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana::frame {
class Router;
}

namespace korvana::account {

// Google's token-revocation address for a provider token (POST, query parameter `token`).
QUrl googleRevokeUrl(const QString &providerToken);
// Sends the revocation without waiting; failures are ignored.
void revokeGoogleToken(const QString &providerToken);

// What sign-out reaches outside this feature; the composition root fills it (tests record the order).
struct SignOutHooks {
    // `flushTrackingOnSignOut` of the activity tracking; the error text when the queue could not be sent.
    std::function<QCoro::Task<std::optional<QString>>()> flushTracking;
    // Fire-and-forget revocation of the Google provider token (default: revokeGoogleToken).
    std::function<void(const QString &)> revokeProviderToken;
    bool inDesktopHost = true;
};

// `useSignOut`: push token → Google revocation → tracking flush → backend sign-out → "/login".
// Failures of the first three are only logged; a failed sign-out shows the alert "Logout Error".
class SignOut : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSigningOut READ isSigningOut NOTIFY changed)
public:
    explicit SignOut(frame::Router *router = nullptr, SignOutHooks hooks = {}, QObject *parent = nullptr);

    bool isSigningOut() const { return m_busy; }
    Q_INVOKABLE void start() { signOut(); }
    // Returns whether the backend sign-out succeeded.
    QCoro::Task<bool> signOut();

signals:
    void changed();
    void alert(const QString &title, const QString &message);

private:
    QPointer<frame::Router> m_router;
    SignOutHooks m_hooks;
    bool m_busy = false;
};

} // namespace korvana::account
