#pragma once

#include "PendingNavigation.h"
#include "Router.h"
#include "Sidebar.h"

#include <memory>

namespace korvana::frame {

// The program's navigation objects: one router, the sidebar's persisted state and the pending-address
// store. The composition root makes the one instance before any QML loads; screens reach it through
// the QML singletons of Korvana.Frame.
class FrameRoot {
public:
    explicit FrameRoot(KeyValueStore &store, const QString &initialUrl = QStringLiteral("/"));
    ~FrameRoot();
    FrameRoot(const FrameRoot &) = delete;
    FrameRoot &operator=(const FrameRoot &) = delete;

    static FrameRoot *current();

    Router &router() { return *m_router; }
    SidebarState &sidebar() { return *m_sidebar; }
    PendingNavigationStore &pendingNavigation() { return *m_pending; }

    // The screens this build has and the file that draws each; every other path shows the
    // not-found screen. A feature adds its screens here as they land.
    static QList<Router::Screen> builtScreens();

private:
    std::unique_ptr<Router> m_router;
    std::unique_ptr<SidebarState> m_sidebar;
    std::unique_ptr<PendingNavigationStore> m_pending;
};

} // namespace korvana::frame
