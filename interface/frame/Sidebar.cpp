/*
 * Decides which navigation chrome a path gets and keeps the sidebar's collapsed flag.
 * navigationChrome checks standalone paths first, then the width breakpoint, then reading paths.
 * selectDestination goes to the Router only when the destination is not already active.
 * SidebarState reads its flag from the store once, when it is constructed, and writes it back on
 * every change.
 */
#include "Sidebar.h"

#include "Router.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace korvana::frame {

bool isReadingPath(const QString &path)
{
    return path.contains(QLatin1String("/modules/")) || path.contains(QLatin1String("/notes"))
        || path.contains(QLatin1String("/subjectives"));
}

bool isStandalonePath(const QString &path)
{
    // normalizePath drops groups, query and trailing slash, so "/(app)/login/?x=1" compares as
    // "/login".
    const QString p = normalizePath(path);
    for (const char *s : { "/login", "/login-email", "/onboarding", "/soft-gate" }) {
        if (p == QLatin1String(s))
            return true;
    }
    return false;
}

NavigationChrome navigationChrome(int windowWidth, const QString &path, bool collapsed)
{
    NavigationChrome c;
    if (isStandalonePath(path))
        return c;
    // Standalone paths were handled above, so "/login" gets no chrome at any width. Otherwise a
    // width of 767 gets only the tab bar, and 768 and up takes the desktop branch.
    if (windowWidth < DESKTOP_BREAKPOINT) {
        c.showTabBar = true;
        return c;
    }
    // A reading path at desktop width gets neither sidebar nor tab bar, and sidebarWidth stays 0.
    c.showSidebar = !isReadingPath(path);
    if (c.showSidebar)
        c.sidebarWidth = collapsed ? DESKTOP_SIDEBAR_COLLAPSED_WIDTH : DESKTOP_SIDEBAR_WIDTH;
    return c;
}

bool keepCourseStackAlive(bool coursesFocused, const QString &path)
{
    if (coursesFocused)
        return true;
    // The path is tested as given, without normalizing. A grouped address such as
    // "/(quick)/watch-video" therefore does not match these prefixes.
    for (const char *prefix : { "/mcq", "/notes", "/video", "/watch-video", "/courses" }) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return path.contains(QLatin1String("/sets/"));
}

bool selectDestination(Router &router, const QString &destinationPath)
{
    // The test goes through isNavItemActive, so selecting "/courses" while on "/courses/42" does
    // not navigate.
    if (isNavItemActive(router.currentPath(), destinationPath))
        return false;
    router.replace(destinationPath);
    return true;
}

SidebarState::SidebarState(KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    if (const auto text = m_store.value(QString::fromLatin1(Key))) {
        // Wrapping the stored text in brackets lets a bare JSON value such as true parse as an
        // array element. Unparseable or non-boolean text leaves the sidebar expanded.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text->toUtf8() + "]");
        m_collapsed = doc.array().at(0).toBool(false);
    }
}

void SidebarState::setCollapsed(bool collapsed)
{
    // An unchanged value returns here, with no store write and no signal.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_store.setValue(QString::fromLatin1(Key), collapsed ? QStringLiteral("true") : QStringLiteral("false"));
    emit collapsedChanged();
}

} // namespace korvana::frame
