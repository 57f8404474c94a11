#pragma once

// The root frame's decisions, as plain functions over their inputs:
//   decideGate   — loading placeholder, maintenance, forced update, or the guarded interface;
//   guardTarget  — where the auth guard sends the user (login → onboarding → soft-gate → main area);
//   AuthGuard    — acts on a target once (replace, breadcrumb), as the guard view does;
//   AppReady     — the start-up work with its 15 s safety timer on the injectable clock.

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {
class ClockTimer;
}

namespace korvana::frame {

class Router;

enum class Gate { Loading, Maintenance, ForcedUpdate, Interface };
QString gateName(Gate gate); // "loading", "maintenance", "force-update", "interface"

struct GateState {
    bool appReady = false;
    bool mobilePolicyLoading = false; // the fixed mobile adapter never loads
    bool inDesktopHost = true;
    QString updaterStatus = QStringLiteral("idle"); // "idle", "checking", "available", "downloading", …
    bool updaterMaintenance = false; // desktop updater isMaintenanceMode
    bool updaterRequired = false; // desktop updater isUpdateRequired
    bool mobileMaintenance = false;
    bool mobileUpdateRequired = false;
    bool loopbackSignInPending = false;
    bool hasSession = false;
};

// First match wins: not ready (or the desktop update check running) → Loading; a pending loopback
// sign-in without a session → Loading; maintenance; a required update; otherwise the interface.
Gate decideGate(const GateState &state);
// The forced-update screen's desktop form (installer button) applies when the desktop updater requires it.
bool forcedUpdateIsDesktop(const GateState &state);
// Breadcrumb label: "maintenance", "force-update", "ready" or "loading".
QString appStateLabel(const GateState &state);

struct GuardState {
    bool sessionLoading = true;
    bool hasSession = false;
    bool verifyingSignIn = false; // a password sign-in is still checking the account's role
    QString sessionUserId;
    bool hasProfile = false;
    bool profileOnboarded = false; // has_completed_onboarding is exactly true
    QString preferencesUserId;
    bool hasSetPreferences = false;
    // The saved interests of this user are being read back (a returning user on a new machine): the
    // interest gate waits for them instead of showing the soft gate for a moment.
    bool restoringInterests = false;
    QStringList segments; // route segments of the current screen
    QString mode; // query parameter `mode`
};

// The guard's target for this state, or nothing (no redirect): nothing while the session loads, and
// nothing while any segment is "watch-video".
std::optional<QString> guardTarget(const GuardState &state);

// The guard view: redirects by replacing the route, once per distinct target.
class AuthGuard : public QObject {
    Q_OBJECT
public:
    explicit AuthGuard(Router &router, QObject *parent = nullptr);

    // Evaluates the state; returns the target acted on, if any.
    std::optional<QString> update(const GuardState &state);
    QString lastTarget() const { return m_lastTarget; }

signals:
    void redirected(const QString &target);

private:
    Router &m_router;
    QString m_lastTarget;
};

// `useAppReady`: runs the start-up work once; ready when it ends (normally or by an exception) or when
// the 15 s safety timer fires, whichever comes first.
class AppReady : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isReady READ isReady NOTIFY readyChanged)
    Q_PROPERTY(QString initError READ initError NOTIFY readyChanged)
public:
    static constexpr int kSafetyTimeoutMs = 15'000;
    using Work = std::function<QCoro::Task<void>()>;

    explicit AppReady(QObject *parent = nullptr);

    void start(Work work);
    bool isReady() const { return m_ready; }
    QString initError() const { return m_initError; }

signals:
    void readyChanged();

private:
    QCoro::Task<void> run(Work work);
    void markReady();

    ClockTimer *m_safety;
    bool m_started = false;
    bool m_ready = false;
    QString m_initError;
};

} // namespace korvana::frame
