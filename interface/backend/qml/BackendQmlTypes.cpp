#include "BackendQmlTypes.h"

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
    korvana::AuthProvider *p = korvana::AuthProvider::current();
    if (!p) {
        p = new korvana::AuthProvider();
        p->start();
    }
    return cppOwned(p);
}

korvana::ToastCenter *KorvanaToastsForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::toasts());
}

korvana::MessageBoxCenter *KorvanaMessageBoxesForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::messageBoxes());
}

korvana::LocalStore *KorvanaLocalStoreForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::storage());
}

korvana::AppVisibility *KorvanaAppVisibilityForeign::create(QQmlEngine *, QJSEngine *)
{
    return cppOwned(&korvana::appVisibility());
}

korvana::NetworkState *KorvanaNetworkStateForeign::create(QQmlEngine *, QJSEngine *)
{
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
