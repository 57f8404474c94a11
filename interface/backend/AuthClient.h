#pragma once

// The auth session of the backend client (reached as supabase().auth()).
//
//   supabase().auth().onAuthStateChange(this, [](const QString &event, const AuthSession &s) { ... });
//       // first INITIAL_SESSION (once the stored session is known), then SIGNED_IN, SIGNED_OUT,
//       // TOKEN_REFRESHED; plain signal: authStateChange
//   auto r = co_await supabase().auth().signInWithPassword(email, password);   // r.error / r.session
//   QUrl u = supabase().auth().getAuthorizationUrl("google", redirect, {{"prompt", "select_account"}});
//   auto r = co_await supabase().auth().exchangeCodeForSession(code);
//   co_await supabase().auth().signOut();
//
// The session record lives in the local store under "sb-<first host label>-auth-token" and the PKCE
// verifier under the same key + "-code-verifier". The access and refresh tokens are kept apart in the
// credential store (SecretStore) and never written to the local store or a log.
// Tokens refresh automatically shortly before they expire. "SIGNED_IN" is also sent when the window
// becomes visible again after being hidden while the session is still valid.

#include "AuthSession.h"
#include "BackendError.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {

class SupabaseClient;
class LocalStore;
class SecretStore;
class ClockTimer;

struct AuthResult {
    AuthSession session; // null on failure
    std::optional<BackendError> error;
};

struct UserResult {
    AuthUser user;
    std::optional<BackendError> error;
};

class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(SupabaseClient *client, LocalStore *store, SecretStore *secrets, QObject *parent = nullptr);
    ~AuthClient() override;

    QString storageKey() const; // "sb-<label>-auth-token"
    QString codeVerifierKey() const { return storageKey() + QStringLiteral("-code-verifier"); }

    // Loads the stored session (refreshing it when it has expired) and reports INITIAL_SESSION once.
    // Called by the client on creation; awaiting it again returns the same outcome.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    // The current session, refreshed first when it is about to expire. A dead refresh token signs out.
    QCoro::Task<AuthResult> getSession();
    const AuthSession &currentSession() const { return m_session; }
    QString accessToken() const { return m_session.accessToken; }

    QCoro::Task<AuthResult> signInWithPassword(QString email, QString password);
    // Address of the provider sign-in (PKCE, S256); keeps the verifier until the code is exchanged.
    // Does not navigate anywhere.
    QUrl getAuthorizationUrl(const QString &provider, const QUrl &redirectTo, const QVariantMap &queryParams = {});
    QCoro::Task<AuthResult> exchangeCodeForSession(QString authCode);
    QCoro::Task<AuthResult> refreshSession();
    QCoro::Task<UserResult> getUser(); // GET /auth/v1/user with the current token
    // Ends the session at the service (failures there are ignored), forgets it locally, reports SIGNED_OUT.
    QCoro::Task<std::optional<BackendError>> signOut();

    // Subscribes `handler` (until `context` goes) and reports INITIAL_SESSION to it once the stored session
    // is known. Returns the connection to disconnect early.
    QMetaObject::Connection onAuthStateChange(
        QObject *context, std::function<void(const QString &, const AuthSession &)> handler);

    void setAutoRefresh(bool on);
    static constexpr int kRefreshTickMs = 30'000;
    static constexpr int kRefreshMarginMs = 90'000; // refresh when less than this is left

public slots:
    // Window visibility (the host or the QML layer calls this).
    void setVisible(bool visible);

signals:
    void authStateChange(const QString &event, const korvana::AuthSession &session);
    void initialized();
    void refreshFinished();

private:
    QCoro::Task<void> doInitialize();
    QCoro::Task<AuthResult> tokenRequest(QByteArray grant, QJsonObject body);
    QCoro::Task<void> saveSession(AuthSession s);
    QCoro::Task<void> removeSession();
    QCoro::Task<AuthResult> refreshWith(QString refreshToken);
    void emitEvent(const QString &event);
    void tick();

    SupabaseClient *m_client;
    LocalStore *m_store;
    SecretStore *m_secrets;
    AuthSession m_session;
    ClockTimer *m_ticker = nullptr;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_wasHidden = false;
    bool m_refreshing = false;
    AuthResult m_lastRefresh;
};

} // namespace korvana
