#pragma once

#include "KeyValueStore.h"

#include <QObject>
#include <QString>

namespace korvana::frame {

class Router;

constexpr int DESKTOP_SIDEBAR_WIDTH = 256;
constexpr int DESKTOP_SIDEBAR_COLLAPSED_WIDTH = 72;
// From this window width on, the sidebar replaces the bottom tab bar.
constexpr int DESKTOP_BREAKPOINT = 768;
constexpr int TAB_BAR_HEIGHT = 50; // plus the bottom safe-area inset

// Reading screens use the whole width: modules, notes and subjective questions.
bool isReadingPath(const QString &path);
// Sign-in and the set-up gates stand alone, without the main area's navigation.
bool isStandalonePath(const QString &path);

struct NavigationChrome {
    bool showSidebar = false;
    bool showTabBar = false;
    int sidebarWidth = 0; // 0 when there is no sidebar
};
NavigationChrome navigationChrome(int windowWidth, const QString &path, bool collapsed);

// Whether the course stack keeps its screens alive (else it renders an empty view).
bool keepCourseStackAlive(bool coursesFocused, const QString &path);

// Selecting a destination replaces the current path unless the destination is already active.
// Returns whether it navigated.
bool selectDestination(Router &router, const QString &destinationPath);

// The sidebar's collapsed state, persisted under "app.sidebar.collapsed" as a JSON boolean
// (absent: expanded). Ctrl+B (Cmd+B) and the toggle button both call toggle().
class SidebarState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY collapsedChanged)
    Q_PROPERTY(int width READ width NOTIFY collapsedChanged)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY collapsedChanged)
public:
    static constexpr const char *Key = "app.sidebar.collapsed";

    explicit SidebarState(KeyValueStore &store, QObject *parent = nullptr);

    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    Q_INVOKABLE void toggle() { setCollapsed(!m_collapsed); }
    int width() const { return m_collapsed ? DESKTOP_SIDEBAR_COLLAPSED_WIDTH : DESKTOP_SIDEBAR_WIDTH; }
    // The button's accessible label.
    QString toggleLabel() const
    {
        return m_collapsed ? QStringLiteral("Expand sidebar") : QStringLiteral("Collapse sidebar");
    }

signals:
    void collapsedChanged();

private:
    KeyValueStore &m_store;
    bool m_collapsed = false;
};

} // namespace korvana::frame
