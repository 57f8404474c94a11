/*
 * Holds the root frame's start-up and navigation decisions as pure functions: decideGate and
 * appStateLabel read a GateState, and guardTarget reads a GuardState. AuthGuard turns
 * guardTarget's answer into a router replace, a breadcrumb and a redirected signal, and remembers
 * its last target so that a repeated state does not act twice. AppReady starts its work coroutine
 * once, arms a single-shot timer beside it, and lets whichever finishes first set the ready flag.
 */
#include "Gates.h"

#include "Clock.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "Router.h"

#include <exception>

namespace korvana::frame {

QString gateName(Gate gate)
{
    switch (gate) {
    case Gate::Loading:
        return QStringLiteral("loading");
    case Gate::Maintenance:
        return QStringLiteral("maintenance");
    case Gate::ForcedUpdate:
        return QStringLiteral("force-update");
    case Gate::Interface:
        break;
    }
    // Interface and any value outside the enum both end up here.
    return QStringLiteral("interface");
}

Gate decideGate(const GateState &s)
{
    // Desktop-only conditions count only inside the desktop host; for example, updaterStatus
    // "checking" with inDesktopHost false does not hold the loading screen.
    if (!s.appReady || s.mobilePolicyLoading || (s.inDesktopHost && s.updaterStatus == QLatin1String("checking")))
        return Gate::Loading;
    // Once a session exists, the pending loopback flag no longer holds the gate.
    if (s.inDesktopHost && s.loopbackSignInPending && !s.hasSession)
        return Gate::Loading;
    if (s.mobileMaintenance || (s.inDesktopHost && s.updaterMaintenance))
        return Gate::Maintenance;
    if (s.mobileUpdateRequired || (s.inDesktopHost && s.updaterRequired))
        return Gate::ForcedUpdate;
    return Gate::Interface;
}

bool forcedUpdateIsDesktop(const GateState &s)
{
    return s.inDesktopHost && s.updaterRequired;
}

QString appStateLabel(const GateState &s)
{
    // Uses the same checks in the same order as decideGate but without the loading conditions, so
    // an app that is not ready but in maintenance still reports "maintenance".
    if (s.mobileMaintenance || (s.inDesktopHost && s.updaterMaintenance))
        return QStringLiteral("maintenance");
    if (s.mobileUpdateRequired || (s.inDesktopHost && s.updaterRequired))
        return QStringLiteral("force-update");
    return s.appReady ? QStringLiteral("ready") : QStringLiteral("loading");
}

std::optional<QString> guardTarget(const GuardState &s)
{
    // watch-video is exempt at any depth, not only as the first segment.
    if (s.sessionLoading || s.segments.contains(QLatin1String("watch-video")))
        return std::nullopt;
    const QString first = s.segments.value(0);
    const bool onLogin = first == QLatin1String("login") || first == QLatin1String("login-email");
    // A session that may still be refused stays on the sign-in screen until its check ends.
    if (s.verifyingSignIn && onLogin)
        return std::nullopt;
    if (!s.hasSession) {
        if (onLogin)
            return std::nullopt;
        return QStringLiteral("/login");
    }
    // The checks follow setup order (session, profile, interests), so a user without a session
    // never reaches the onboarding check.
    if (!s.hasProfile || !s.profileOnboarded) {
        if (first == QLatin1String("onboarding"))
            return std::nullopt;
        return QStringLiteral("/onboarding");
    }
    // Preferences saved for another user count as unset; for example, preferences saved for user A
    // while B is signed in send B to the soft gate.
    if (s.preferencesUserId != s.sessionUserId || !s.hasSetPreferences) {
        if (first == QLatin1String("soft-gate") || s.restoringInterests)
            return std::nullopt;
        return QStringLiteral("/soft-gate");
    }
    const bool onSetup = onLogin || first == QLatin1String("onboarding") || first == QLatin1String("soft-gate");
    // A fully set-up user on a setup screen goes to the main area unless mode is "edit", which
    // lets that screen be revisited.
    if (onSetup && s.mode != QLatin1String("edit"))
        return QStringLiteral("/(app)");
    return std::nullopt;
}

AuthGuard::AuthGuard(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
}

std::optional<QString> AuthGuard::update(const GuardState &state)
{
    const std::optional<QString> target = guardTarget(state);
    // m_lastTarget is never cleared, so "/login", then no target, then "/login" again acts only on
    // the first "/login".
    if (!target || *target == m_lastTarget)
        return std::nullopt;
    // Stored before the replace, so an update re-entered during the replace sees this target and
    // does nothing.
    m_lastTarget = *target;
    sentry::addBreadcrumb(QStringLiteral("AuthGuard redirect → ") + *target, QStringLiteral("navigation.auth"));
    m_router.replace(*target);
    emit redirected(*target);
    return target;
}

AppReady::AppReady(QObject *parent)
    : QObject(parent)
    , m_safety(new ClockTimer(this))
{
    m_safety->setSingleShot(true);
    m_safety->setInterval(kSafetyTimeoutMs);
    // If the work takes longer than kSafetyTimeoutMs, the timer sets the ready flag anyway.
    connect(m_safety, &ClockTimer::timeout, this, [this] { markReady(); });
}

void AppReady::start(Work work)
{
    // Later calls are ignored, even when they bring different work.
    if (m_started)
        return;
    m_started = true;
    m_safety->start();
    // The returned task is not awaited, so start returns while run continues on its own.
    run(std::move(work));
}

QCoro::Task<void> AppReady::run(Work work)
{
    // The guarded pointer shows whether the object was destroyed while the work was suspended, so
    // nothing below runs on a freed object.
    QPointer<AppReady> self(this);
    sentry::addBreadcrumb(QStringLiteral("App initialization started"));
    QString error;
    try {
        if (work)
            co_await work();
        sentry::addBreadcrumb(QStringLiteral("App initialization completed"));
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        // An exception with an empty what() still records an error.
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
    } catch (...) {
        error = QStringLiteral("Unknown error");
    }
    if (!self)
        co_return;
    m_safety->stop();
    if (!error.isEmpty()) {
        logError(QStringLiteral("useAppReady"), QStringLiteral("Initialization error: ") + error);
        // Stored before markReady, so the readyChanged it emits already carries the error.
        m_initError = error;
    }
    markReady();
}

void AppReady::markReady()
{
    m_safety->stop();
    // When the timer has already fired, m_ready stays true and readyChanged is emitted again so
    // that bindings reread initError.
    if (m_ready) {
        // The safety timer made the app ready first; a late error is still reported.
        emit readyChanged();
        return;
    }
    m_ready = true;
    emit readyChanged();
}

} // namespace korvana::frame
