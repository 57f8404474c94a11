#include "FrameRoot.h"

namespace korvana::frame {

namespace {
FrameRoot *g_current = nullptr;
}

FrameRoot::FrameRoot(KeyValueStore &store, const QString &initialUrl)
    : m_router(std::make_unique<Router>(initialUrl))
    , m_sidebar(std::make_unique<SidebarState>(store))
    , m_pending(std::make_unique<PendingNavigationStore>())
{
    if (g_current)
        qFatal("FrameRoot exists already: the program has one router");
    m_router->registerScreens(builtScreens());
    g_current = this;
}

FrameRoot::~FrameRoot()
{
    if (g_current == this)
        g_current = nullptr;
}

FrameRoot *FrameRoot::current()
{
    return g_current;
}

QStringList FrameRoot::builtScreens()
{
    // Screens land here as their features are built.
    return { QStringLiteral("/login"), QStringLiteral("/login-email"), QStringLiteral("/onboarding"),
        QStringLiteral("/soft-gate"), QStringLiteral("/courses"), QStringLiteral("/mcq"),
        QStringLiteral("/mcq/session") };
}

} // namespace korvana::frame
