/*
 * Drives the root frame from C++ by gathering gate inputs bound from QML and live state from the
 * auth provider, preferences, router and sidebar, then recomputing everything in evaluate()
 * whenever any of them signals. evaluate() records state transitions as breadcrumbs, passes the
 * session to the state initialiser and the pending-navigation handler, lets the auth guard act
 * only once the interface gate is passed, and emits stateChanged so QML rereads the gate and
 * chrome. The setters share one pattern: an unchanged value is ignored, and a real change emits
 * inputsChanged, which is wired to evaluate(). The file also turns sign-in deep links into code
 * exchanges and supports a start-up timing exit.
 */
#include "RootFrameLogic.h"

#include "AuthProvider.h"
#include "CompositionRoot.h"
#include "ErrorReporter.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "LogCategories.h"
#include "ScreenMap.h"
#include "Sidebar.h"
#include "Toasts.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QQuickWindow>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <ctime>
#include <memory>

#include "SupabaseClient.h"

namespace korvana::frame {

namespace {
// Any key other than home, courses and exam, including an empty one, gets the settings icon.
QString iconOf(const QString &key)
{
    if (key == QLatin1String("home"))
        return QStringLiteral("house");
    if (key == QLatin1String("courses"))
        return QStringLiteral("book-open");
    if (key == QLatin1String("exam"))
        return QStringLiteral("file-text");
    return QStringLiteral("settings");
}
} // namespace

// Members are initialised in header declaration order, which places m_preferences and m_router
// before the guard, initialiser and handler that dereference them.
RootFrameLogic::RootFrameLogic(QObject *parent)
    : QObject(parent)
    , m_auth(&composition::require(AuthProvider::current(), "AuthProvider"))
    , m_preferences(&usePreferencesStore())
    , m_router(&composition::require(FrameRoot::current(), "FrameRoot").router())
    , m_sidebar(&FrameRoot::current()->sidebar())
    , m_ready(new AppReady(this))
    , m_guard(new AuthGuard(*m_router, this))
    , m_initializer(new StateInitializer(*m_preferences, this))
    , m_pendingHandler(new PendingNavigationHandler(*m_router, FrameRoot::current()->pendingNavigation(), this))
{
    // Every source of gate or guard input re-runs evaluate(), and these direct connections run it
    // synchronously on each change.
    connect(m_ready, &AppReady::readyChanged, this, &RootFrameLogic::evaluate);
    connect(m_auth, &AuthProvider::changed, this, &RootFrameLogic::evaluate);
    connect(m_preferences, &PreferencesStore::changed, this, &RootFrameLogic::evaluate);
    // Queued: the initialiser starts inside evaluate(), and its end (interests or none) decides the gate.
    connect(m_initializer, &StateInitializer::changed, this, &RootFrameLogic::evaluate, Qt::QueuedConnection);
    connect(m_router, &Router::changed, this, &RootFrameLogic::evaluate);
    // A collapse changes only the chrome, so it emits stateChanged without re-running the gate and
    // guard logic.
    connect(m_sidebar, &SidebarState::collapsedChanged, this, &RootFrameLogic::stateChanged);
    // The QML-bound setters emit inputsChanged, so every input change ends up in evaluate().
    connect(this, &RootFrameLogic::inputsChanged, this, &RootFrameLogic::evaluate);
    // Each screen the user reaches is one log line (support reads the path a user took).
    connect(m_router, &Router::pathChanged, this,
        [](const QString &path) { qCInfo(log::lcUi).noquote() << "screen:" << path; });
    // So is every alert shown (the log sink redacts what it writes).
    connect(&messageBoxes(), &MessageBoxCenter::changed, this, [] {
        // A line is written only while an alert is visible, so changes that leave no alert shown
        // produce none.
        if (messageBoxes().visible())
            qCInfo(log::lcUi).noquote() << "alert:" << messageBoxes().title() << "—" << messageBoxes().text();
    });
    // One breadcrumb is added per redirect, naming the target path.
    connect(m_guard, &AuthGuard::redirected, this, [](const QString &target) {
        sentry::addBreadcrumb(QStringLiteral("AuthGuard redirect → ") + target, QStringLiteral("navigation.auth"));
    });

    // This is empty unless the start-up benchmark sets a path; screenLoaded() compares against it
    // and clears it after the first match.
    m_exitWhenUsable = qEnvironmentVariable("KORVANA_EXIT_WHEN_USABLE");

    // The start-up work: fonts and the saved theme are applied by their stores as they are created,
    // and the desktop has no Google sign-in to configure; what remains is the breadcrumbs.
    m_ready->start([]() -> QCoro::Task<void> {
        // The two breadcrumbs bracket an otherwise empty start-up task, and AppReady reports
        // completion through readyChanged, which re-runs evaluate().
        sentry::addBreadcrumb(QStringLiteral("App initialization started"));
        sentry::addBreadcrumb(QStringLiteral("App initialization completed"));
        co_return;
    });
    // This runs once now so the outputs reflect the initial state before any signal arrives.
    evaluate();
}

// Returning early on an unchanged value keeps QML rebinding the same input from triggering a
// redundant evaluate().
void RootFrameLogic::setUpdaterStatus(const QString &v)
{
    if (v == m_updaterStatus)
        return;
    m_updaterStatus = v;
    emit inputsChanged();
}

void RootFrameLogic::setUpdaterMaintenance(bool v)
{
    if (v == m_updaterMaintenance)
        return;
    m_updaterMaintenance = v;
    emit inputsChanged();
}

void RootFrameLogic::setUpdaterRequired(bool v)
{
    if (v == m_updaterRequired)
        return;
    m_updaterRequired = v;
    emit inputsChanged();
}

void RootFrameLogic::setLoopbackPending(bool v)
{
    if (v == m_loopbackPending)
        return;
    m_loopbackPending = v;
    emit inputsChanged();
}

void RootFrameLogic::setWindowWidth(int v)
{
    if (v == m_windowWidth)
        return;
    m_windowWidth = v;
    emit inputsChanged();
}

bool RootFrameLogic::sessionLoading() const
{
    // A missing or destroyed auth provider counts as still loading rather than as signed out.
    return !m_auth || m_auth->isLoading();
}

GateState RootFrameLogic::gateState() const
{
    // A fresh snapshot is built on every call, and gate() and forcedUpdateIsDesktopValue() each
    // build their own, so they always read current values.
    GateState s;
    s.appReady = m_ready->isReady();
    s.updaterStatus = m_updaterStatus;
    s.updaterMaintenance = m_updaterMaintenance;
    s.updaterRequired = m_updaterRequired;
    s.loopbackSignInPending = m_loopbackPending;
    s.hasSession = m_auth && m_auth->hasSession();
    return s;
}

GuardState RootFrameLogic::guardState() const
{
    GuardState s;
    s.sessionLoading = sessionLoading();
    s.hasSession = m_auth && m_auth->hasSession();
    s.verifyingSignIn = m_auth && m_auth->isVerifyingSignIn();
    s.sessionUserId = m_auth ? m_auth->userId() : QString();
    s.hasProfile = m_auth && m_auth->hasProfile();
    // A user counts as onboarded only when a profile exists and its has_completed_onboarding field
    // is true; a missing or non-bool field reads as false.
    s.profileOnboarded
        = s.hasProfile && m_auth->profile().value(QStringLiteral("has_completed_onboarding")).toBool(false);
    s.preferencesUserId = m_preferences->userId();
    s.hasSetPreferences = m_preferences->hasSetPreferences();
    // This is true while the initialiser restores the user's state, so the guard can wait for it.
    s.restoringInterests = m_initializer->isRunning();
    s.segments = m_router->segments();
    s.mode = m_router->current().param(QStringLiteral("mode"));
    return s;
}

NavigationChrome RootFrameLogic::chrome() const
{
    // The chrome is recomputed on each call from the window width, the current path and the
    // collapsed flag, so each of the three chrome properties reads current values.
    return navigationChrome(m_windowWidth, m_router->currentPath(), m_sidebar->collapsed());
}

QVariantList RootFrameLogic::destinations() const
{
    QVariantList list;
    // Each entry becomes a map, for example {key: "home", path, titleEn, titleNp, icon: "house"},
    // in the order primaryDestinations() gives.
    for (const PrimaryDestination &d : primaryDestinations()) {
        list << QVariantMap { { QStringLiteral("key"), d.key }, { QStringLiteral("path"), d.path },
            { QStringLiteral("titleEn"), d.titleEn }, { QStringLiteral("titleNp"), d.titleNp },
            { QStringLiteral("icon"), iconOf(d.key) } };
    }
    return list;
}

QString signInLinkCode(const QString &url)
{
    const QUrl u(url);
    if (u.scheme() != QLatin1String("korvana-desktop"))
        return {};
    // Two shapes are accepted: host auth with path /callback, or any host, including none, with
    // path /auth/callback.
    const bool callback = (u.host() == QLatin1String("auth") && u.path() == QLatin1String("/callback"))
        || u.path() == QLatin1String("/auth/callback");
    if (!callback)
        return {};
    const QString code = QUrlQuery(u).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!code.isEmpty())
        return code;
    // The fragment is read only when the query has no non-empty code, so the query wins when both
    // carry one.
    return QUrlQuery(u.fragment()).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
}

namespace {
// The code is taken by value so it stays alive across the await after the caller's loop has moved
// on.
QCoro::Task<void> exchangeSignInCode(QString code)
{
    const AuthResult result = co_await supabase().auth().exchangeCodeForSession(code);
    if (result.error)
        qCWarning(log::lcAuth).noquote() << "Deep-link sign-in failed:" << result.error->message;
}
} // namespace

void RootFrameLogic::completeSignInLinks(const QStringList &urls)
{
    for (const QString &url : urls) {
        const QString code = signInLinkCode(url);
        if (code.isEmpty()) {
            qCInfo(log::lcAuth) << "Ignored a link that is not a sign-in link";
            continue;
        }
        // The exchange is started and not awaited, so this method returns without waiting for any
        // link's result.
        [[maybe_unused]] auto task = exchangeSignInCode(code);
    }
}

// Every load is logged, but only an exact match of the benchmark path in a real QQuickWindow arms
// the exit.
void RootFrameLogic::screenLoaded(QObject *window, const QString &path)
{
    qCInfo(log::lcUi).noquote() << "shown:" << path;
    auto *w = qobject_cast<QQuickWindow *>(window);
    if (m_exitWhenUsable.isEmpty() || path != m_exitWhenUsable || !w)
        return;
    // The path is cleared before connecting so a later load of the same path cannot arm a second
    // exit.
    m_exitWhenUsable.clear();
    // The handle is shared into its own lambda so the slot can disconnect itself on the first
    // swapped frame, and the shared_ptr keeps the handle alive after this function returns.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(w, &QQuickWindow::frameSwapped, this, [conn] {
        QObject::disconnect(*conn);
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The value is seconds times one billion plus nanoseconds, so 12 s and 500 ns prints
        // 12000000500.
        std::printf("usable-monotonic-ns=%lld\n", static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // A repaint is requested so a frame is swapped even when nothing else changes on screen.
    w->update();
}

bool RootFrameLogic::isActive(const QString &destinationPath) const
{
    return isNavItemActive(m_router->currentPath(), destinationPath);
}

bool RootFrameLogic::select(const QString &destinationPath)
{
    return selectDestination(*m_router, destinationPath);
}

void RootFrameLogic::evaluate()
{
    const GateState gs = gateState();
    const QString label = appStateLabel(gs);
    if (label != m_lastState) {
        // The first label only seeds m_lastState, so breadcrumbs begin at the first real
        // transition, such as loading → interface.
        if (!m_lastState.isEmpty())
            sentry::addBreadcrumb(
                QStringLiteral("App state: %1 → %2").arg(m_lastState, label), QStringLiteral("app.state"));
        m_lastState = label;
    }
    // The gate shown, once it has settled: the root binds its inputs right after creating this object,
    // so a state that lasts only until then is not reported.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Several evaluate() calls in one pass queue several lambdas, but all of them read the
            // settled gate, so only the first one logs it.
            const QString gateNow = gate();
            if (gateNow != m_lastGate) {
                m_lastGate = gateNow;
                qCInfo(log::lcUi).noquote() << "gate:" << gateNow;
            }
        },
        Qt::QueuedConnection);
    const bool hasSession = m_auth && m_auth->hasSession();
    // When signed out, the initialiser is given an empty user id.
    m_initializer->setUserId(hasSession ? m_auth->userId() : QString());
    m_pendingHandler->setHasSession(hasSession);
    // The guard sits around the interface: it acts only while the interface gate is passed.
    if (decideGate(gs) == Gate::Interface)
        m_guard->update(guardState());
    // This is emitted on every evaluation, whether or not any output changed.
    emit stateChanged();
}

} // namespace korvana::frame
