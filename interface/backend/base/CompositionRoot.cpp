/*
 * Keeps one process-wide atomic flag for whether the composition root is active: lazyCreation
 * aborts only while it is set, and missing always aborts, naming the object.
 */
#include "CompositionRoot.h"

#include <QtGlobal>

#include <atomic>

namespace korvana::composition {

namespace {
std::atomic_bool g_active { false };
}

void setRootActive(bool active)
{
    g_active = active;
}

bool rootActive()
{
    return g_active;
}

void lazyCreation(const char *what)
{
    if (g_active)
        qFatal("%s was about to be created on first use; the composition root (AppServices) creates it", what);
}

void missing(const char *what)
{
    qFatal("%s is used before the composition root (AppServices) created it", what);
}

} // namespace korvana::composition
