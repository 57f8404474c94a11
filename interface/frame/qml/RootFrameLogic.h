#pragma once

// The root frame's view logic: the gate shown now, the auth guard acting on the router, the state
// initialiser and the pending-navigation handler, and the main area's navigation chrome. The desktop
// updater and the loopback sign-in live in other modules; the root binds their state in.

#include "Gates.h"
#include "PendingNavigation.h"
#include "Sidebar.h"
#include "StateInitializer.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

namespace korvana {
class AuthProvider;
}

namespace korvana::frame {

// The code of a sign-in link: korvana-desktop://auth/callback or a path /auth/callback, with `code` in
// the query or else in the fragment. Empty for any other address, or a link without a code.
QString signInLinkCode(const QString &url);

class PreferencesStore;
class Router;
class SidebarState;

class RootFrameLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs bound by the root.
    Q_PROPERTY(QString updaterStatus MEMBER m_updaterStatus WRITE setUpdaterStatus NOTIFY inputsChanged)
    Q_PROPERTY(bool updaterMaintenance MEMBER m_updaterMaintenance WRITE setUpdaterMaintenance NOTIFY inputsChanged)
    Q_PROPERTY(bool updaterRequired MEMBER m_updaterRequired WRITE setUpdaterRequired NOTIFY inputsChanged)
    Q_PROPERTY(bool loopbackPending MEMBER m_loopbackPending WRITE setLoopbackPending NOTIFY inputsChanged)
    Q_PROPERTY(int windowWidth MEMBER m_windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
    // Outputs.
    Q_PROPERTY(QString gate READ gate NOTIFY stateChanged) // "loading", "maintenance", "force-update", "interface"
    Q_PROPERTY(bool forcedUpdateIsDesktop READ forcedUpdateIsDesktopValue NOTIFY stateChanged)
    Q_PROPERTY(bool sessionLoading READ sessionLoading NOTIFY stateChanged)
    Q_PROPERTY(bool showSidebar READ showSidebar NOTIFY stateChanged)
    Q_PROPERTY(bool showTabBar READ showTabBar NOTIFY stateChanged)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth NOTIFY stateChanged)
    Q_PROPERTY(QVariantList destinations READ destinations CONSTANT)
    Q_PROPERTY(int tabBarHeight READ tabBarHeight CONSTANT)

public:
    explicit RootFrameLogic(QObject *parent = nullptr);

    void setUpdaterStatus(const QString &v);
    void setUpdaterMaintenance(bool v);
    void setUpdaterRequired(bool v);
    void setLoopbackPending(bool v);
    void setWindowWidth(int v);

    QString gate() const { return gateName(decideGate(gateState())); }
    bool forcedUpdateIsDesktopValue() const { return forcedUpdateIsDesktop(gateState()); }
    bool sessionLoading() const;
    bool showSidebar() const { return chrome().showSidebar; }
    bool showTabBar() const { return chrome().showTabBar; }
    int sidebarWidth() const { return chrome().sidebarWidth; }
    // {key, path, titleEn, titleNp, icon} of the four primary destinations, in order.
    QVariantList destinations() const;
    int tabBarHeight() const { return TAB_BAR_HEIGHT; }

    Q_INVOKABLE bool isActive(const QString &destinationPath) const;
    // Replaces the current path with the destination unless it is already active.
    Q_INVOKABLE bool select(const QString &destinationPath);
    // The deep-link sign-in completion: exchanges the code of each sign-in link (others are ignored);
    // the session events take over from there, a failure is only logged.
    Q_INVOKABLE void completeSignInLinks(const QStringList &urls);
    // A screen's file has loaded for `path` (a log line "shown: <path>"). With
    // KORVANA_EXIT_WHEN_USABLE=<path> (the start-up
    // benchmark), the first such screen's next frame prints "usable-monotonic-ns=" and ends the program.
    Q_INVOKABLE void screenLoaded(QObject *window, const QString &path);

    GateState gateState() const;
    GuardState guardState() const;

signals:
    void inputsChanged();
    void stateChanged();

private:
    NavigationChrome chrome() const;
    void evaluate();

    QPointer<AuthProvider> m_auth;
    PreferencesStore *m_preferences;
    Router *m_router;
    SidebarState *m_sidebar;
    AppReady *m_ready;
    AuthGuard *m_guard;
    StateInitializer *m_initializer;
    PendingNavigationHandler *m_pendingHandler;
    QString m_lastState;
    QString m_lastGate;
    QString m_exitWhenUsable;

    QString m_updaterStatus = QStringLiteral("idle");
    bool m_updaterMaintenance = false;
    bool m_updaterRequired = false;
    bool m_loopbackPending = false;
    int m_windowWidth = 1024;
};

} // namespace korvana::frame
