#pragma once

// QML face of activity tracking: the router reports the current path (the composition root mounted it).

#include "TrackingServices.h"

#include <QObject>
#include <QQmlEngine>

namespace korvana::home {

class Tracking : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
public:
    explicit Tracking(QObject *parent = nullptr);
    static Tracking *create(QQmlEngine *, QJSEngine *);

    int pendingCount() const { return useTrackingStore().pendingCount(); }

    // The current screen path and its `lessonId` query parameter (empty when none).
    Q_INVOKABLE void setCurrentPath(const QString &path, const QString &lessonId = {});

signals:
    void pendingCountChanged();
};

} // namespace korvana::home
