#pragma once

// The program's objects come into being in one place, in a stated order (AppServices, created by
// main). While that root is active, an object that would be created on first use somewhere else — a
// QML singleton touched early, a lazy instance() — is a fault in the order and stops the program with
// a message naming it, instead of quietly making a second, unconfigured copy.
//
// Programs without the root (unit tests that wire a few objects by hand) keep the lazy defaults.
namespace korvana::composition {

void setRootActive(bool active);
bool rootActive();

// Called where an object is about to be created lazily: fatal while the root is active.
void lazyCreation(const char *what);
// Called where a user needs an object the root creates: fatal when there is none.
[[noreturn]] void missing(const char *what);

// Called by QML singletons: they hand out the root's objects and never create their own.
inline void requireRoot(const char *what)
{
    if (!rootActive())
        missing(what);
}

template<typename T> T &require(T *object, const char *what)
{
    if (!object)
        missing(what);
    return *object;
}

} // namespace korvana::composition
