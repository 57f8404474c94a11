/*
 * Supplies the QML singletons by handing out objects the composition root already made, each
 * marked C++-owned. It also implements ErrorBoundaryLogic's hook into engine warnings. The
 * boundary connects once to its engine's warnings and captures the first fatal warning of a batch
 * whose file owns() attributes to its subtree.
 */
#include "BackendQmlTypes.h"

#include "CompositionRoot.h"

#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QSet>

namespace {
template<typename T> T *cppOwned(T *object)
{
    // Without this, the JS engine could take ownership of an object returned from a singleton
    // create() and destroy it.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

korvana::AuthProvider *KorvanaAuthProviderForeign::create(QQmlEngine *, QJSEngine *)
{
    // AuthProvider is checked by its pointer, since current() can be null; the others only check
    // that the root is active, because their accessors return references.
    return cppOwned(&korvana::composition::require(korvana::AuthProvider::current(), "AuthProvider"));
}

korvana::ToastCenter *KorvanaToastsForeign::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("Toasts");
    return cppOwned(&korvana::toasts());
}

korvana::MessageBoxCenter *KorvanaMessageBoxesForeign::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("MessageBoxes");
    return cppOwned(&korvana::messageBoxes());
}

korvana::LocalStore *KorvanaLocalStoreForeign::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("LocalStorage");
    return cppOwned(&korvana::storage());
}

korvana::AppVisibility *KorvanaAppVisibilityForeign::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("AppVisibility");
    return cppOwned(&korvana::appVisibility());
}

korvana::NetworkState *KorvanaNetworkStateForeign::create(QQmlEngine *, QJSEngine *)
{
    korvana::composition::requireRoot("NetworkState");
    return cppOwned(&korvana::networkState());
}

void ErrorBoundaryLogic::watchEngine()
{
    QQmlEngine *engine = qmlEngine(this);
    // qmlEngine() is null until the object has a QML context; both classBegin and
    // componentComplete call this, and m_watching keeps it to one connection.
    if (!engine || m_watching)
        return;
    m_watching = true;
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            if (isFatalWarning(w.description()) && owns(w.url())) {
                capture(w.description(), w.url().toString() + QLatin1Char(':') + QString::number(w.line()));
                // Only the first matching warning of a batch is captured.
                return;
            }
    });
}

bool ErrorBoundaryLogic::owns(const QUrl &file) const
{
    // With no subtree, or while content is being built, every reported file counts as the
    // subtree's.
    if (!m_subtree || m_building)
        return true;
    // Everything below the subtree, by object parents and by visual children (popups and delegates
    // have one or the other).
    QSet<const QObject *> seen;
    QList<const QObject *> pending { m_subtree.data() };
    // A worklist walk; the seen set is needed because an item can be reached both as an object
    // child and as a visual child.
    while (!pending.isEmpty()) {
        const QObject *o = pending.takeLast();
        if (seen.contains(o))
            continue;
        seen.insert(o);
        // The subtree object itself is not matched by its file, only the objects below it.
        if (o != m_subtree) {
            if (const QQmlContext *context = qmlContext(o); context && context->baseUrl() == file)
                return true;
        }
        for (const QObject *child : o->children())
            pending.append(child);
        if (const auto *item = qobject_cast<const QQuickItem *>(o))
            for (const QQuickItem *child : item->childItems())
                pending.append(child);
    }
    return false;
}
