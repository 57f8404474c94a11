/*
 * Supplies the factories for the host's QML singletons; each factory marks the object it returns
 * as C++-owned so the QML engine never deletes it.
 */
#include "HostQmlTypes.h"

#include "CompositionRoot.h"

namespace {
template<typename T> T *cppOwned(T *object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

korvana::host::DeepLinks *KorvanaDeepLinksForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::composition::require(korvana::host::DeepLinks::instance(), "DeepLinks"));
}

korvana::host::ExternalLinks *KorvanaExternalLinksForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::composition::require(korvana::host::ExternalLinks::instance(), "ExternalLinks"));
}

korvana::host::WebContentService *KorvanaWebContentForeign::create(QQmlEngine *, QJSEngine *)
{
    // Stateless: ensure() loads the web content module once per process.
    static auto *service = new korvana::host::WebContentService;
    return cppOwned(service);
}
