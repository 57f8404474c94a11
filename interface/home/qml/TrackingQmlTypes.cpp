/*
 * Exposes the tracking store's pending count to QML as a singleton and forwards router path
 * changes to both screen tracking and the tracking manager.
 */
#include "TrackingQmlTypes.h"

#include "CompositionRoot.h"

namespace korvana::home {

Tracking::Tracking(QObject *parent)
    : QObject(parent)
{
    connect(&useTrackingStore(), &TrackingStore::pendingChanged, this, &Tracking::pendingCountChanged);
}

Tracking *Tracking::create(QQmlEngine *, QJSEngine *engine)
{
    composition::requireRoot("Tracking");
    // One shared instance, kept in C++ ownership so the QML engine does not delete it.
    static auto *t = new Tracking;
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    Q_UNUSED(engine);
    return t;
}

void Tracking::setCurrentPath(const QString &path, const QString &lessonId)
{
    useScreenTracking().setPath(path);
    useTrackingManager().setCurrentPath(path, lessonId.isEmpty() ? QString() : lessonId);
}

} // namespace korvana::home
