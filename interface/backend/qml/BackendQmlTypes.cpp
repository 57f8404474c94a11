#include "BackendQmlTypes.h"

#include "CompositionRoot.h"

#include <QQmlError>

namespace {
template<typename T> T *cppOwned(T *object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace

korvana::AuthProvider *KorvanaAuthProviderForeign::create(QQmlEngine *, QJSEngine *)
{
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
    if (!engine || m_watching)
        return;
    m_watching = true;
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings)
            if (isFatalWarning(w.description())) {
                capture(w.description(), w.url().toString() + QLatin1Char(':') + QString::number(w.line()));
                return;
            }
    });
}
