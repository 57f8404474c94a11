#pragma once

// The session context. The root frame mounts one AuthProvider; everything else asks useSession().
//
//   AuthProvider &ctx = useSession();              // throws "useSession must be used within an AuthProvider"
//   ctx.session(); ctx.profile(); ctx.isLoading(); ctx.authError(); co_await ctx.refreshProfile();
//   QML: AuthProvider.session, .profile, .isLoading, .authError, .userId, refreshProfile()
//
//   Query *u = useGetUser(screen);                 // key ["authenticated-user"], value: the user id
//   QString id = co_await getAuthenticatedUserId();  // throws "User not authenticated"
//
// Stores of other features follow the session through the plain signals activeUserChanged,
// activeUserCleared, preferencesResetRequested and signedInDevice (record the device after SIGNED_IN).

#include "AuthSession.h"
#include "BackendError.h"
#include "QueryClient.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

namespace korvana {

class SupabaseClient;
class QueryClient;
class Query;
class ClockTimer;

class AuthProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant session READ sessionVariant NOTIFY changed)
    Q_PROPERTY(QVariant profile READ profileVariant NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QVariant authError READ authErrorVariant NOTIFY changed)
    Q_PROPERTY(QString userId READ userId NOTIFY changed)

public:
    static constexpr int kFailsafeMs = 5'000;
    // The desktop's push token: one fixed placeholder, the same on every installation.
    static constexpr const char *kDesktopPushToken = "korvana-desktop-push-placeholder";

    // Mounting runs the session start; `startCode` is a sign-in code found in the page address.
    explicit AuthProvider(
        QObject *parent = nullptr, SupabaseClient *client = nullptr, QueryClient *queryClient = nullptr);
    ~AuthProvider() override;

    void start(const QString &startCode = {});

    const AuthSession &session() const { return m_session; }
    bool hasSession() const { return !m_session.isNull(); }
    const QJsonObject &profile() const { return m_profile; }
    bool hasProfile() const { return m_hasProfile; }
    bool isLoading() const { return m_isLoading; }
    QString authError() const { return m_authError; }
    QString userId() const { return m_session.user.id; }
    // A password sign-in holds its new session while it checks the account's role: the auth guard
    // keeps the sign-in screen meanwhile, so a refused account never reaches the main area.
    bool isVerifyingSignIn() const { return m_verifyingSignIn > 0; }
    void beginSignInCheck();
    void endSignInCheck();

    QVariant sessionVariant() const;
    QVariant profileVariant() const;
    QVariant authErrorVariant() const;

    // Re-reads the signed-in user's profile; failures reach the caller.
    QCoro::Task<void> refreshProfile();
    Q_INVOKABLE void reloadProfile(); // QML: refreshProfile without waiting

    // Registers the desktop push token for the user (failures only logged under "Notifications").
    QCoro::Task<void> registerPushToken(QString userId);
    // Network reachability reports (the watcher calls this).
    void setConnected(bool connected);

    static AuthProvider *current(); // the mounted provider or null

signals:
    void changed();
    void sessionEvent(const QString &event);
    void activeUserChanged(const QString &userId);
    void activeUserCleared();
    void preferencesResetRequested();
    void signedInDevice(const QString &userId); // record the device (log_user_device)
    void pushTokenRegistered(const QString &userId);

private:
    QCoro::Task<void> runStart(QString code);
    void handleEvent(const QString &event, const AuthSession &session);
    QCoro::Task<void> applySession(QString event, AuthSession session, int generation);
    QCoro::Task<void> checkSession(bool touchLoading);
    void restorationFailed(const BackendError &error, bool touchLoading);
    void setLoading(bool loading);
    void maybeRegisterPushToken();

    QPointer<SupabaseClient> m_client;
    QPointer<QueryClient> m_queryClient;
    AuthSession m_session;
    QJsonObject m_profile;
    bool m_hasProfile = false;
    bool m_isLoading = true;
    bool m_eventArrived = false;
    bool m_started = false;
    bool m_lastConnected = true;
    QString m_authError;
    QString m_registeredFor;
    int m_generation = 0;
    ClockTimer *m_failsafe = nullptr;
    QMetaObject::Connection m_subscription;
    int m_verifyingSignIn = 0;
};

// The mounted provider; throws BackendError("useSession must be used within an AuthProvider") without one.
AuthProvider &useSession();
AuthProvider *useOptionalSession();

// ["authenticated-user"]: the user id of the auth service's current-user call (the current session's
// user; signing in or out replaces the entry).
QueryOptions getUserQuery();
Query *useGetUser(QObject *owner);
QCoro::Task<QString> getAuthenticatedUserId();

// Reads the profile row of `userId`: nullopt when there is no row (406), throws BackendError otherwise.
QCoro::Task<std::optional<QJsonObject>> fetchProfile(QString userId, SupabaseClient *client = nullptr);

// Deletes the push_tokens rows holding `token`.
QCoro::Task<std::optional<BackendError>> deletePushToken(QString token, SupabaseClient *client = nullptr);

} // namespace korvana
