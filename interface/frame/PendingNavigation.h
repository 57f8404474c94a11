#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

namespace korvana {
class ClockTimer;
}

namespace korvana::frame {

class Router;

// `usePendingNavigationStore` (memory only): an address to open once a session exists.
class PendingNavigationStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pendingUrl READ pendingUrl NOTIFY changed)
public:
    explicit PendingNavigationStore(QObject *parent = nullptr);

    QString pendingUrl() const { return m_url; } // null when none
    bool hasPending() const { return !m_url.isNull(); }
    Q_INVOKABLE void setPendingUrl(const QString &url); // a null/empty text clears it
    Q_INVOKABLE QString consumePendingUrl();

signals:
    void changed();

private:
    QString m_url;
};

// `usePendingNavigationHandler`: with a pending address and a session, 100 ms later takes the address
// and pushes it; without a session the address waits for the sign-in.
class PendingNavigationHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 100;
    PendingNavigationHandler(Router &router, PendingNavigationStore &store, QObject *parent = nullptr);

    // The session came or went.
    void setHasSession(bool hasSession);

private:
    void evaluate();

    Router &m_router;
    PendingNavigationStore &m_store;
    ClockTimer *m_timer;
    bool m_hasSession = false;
};

// Where a tapped notification leads: `url`, else /courses/<courseId>, /exam/<examId>, /notes/<noteId>,
// /news/<newsId>; empty when none.
QString notificationTarget(const QJsonObject &data);

// `useNotificationObserver`: handles each notification (by identifier) once; pushes at once when the
// router is ready and a session exists, else keeps the target as the pending address.
class NotificationObserver : public QObject {
    Q_OBJECT
public:
    NotificationObserver(Router &router, PendingNavigationStore &store, QObject *parent = nullptr);
    void setReady(bool routerReady, bool hasSession);
    // Returns the target acted on (empty when ignored).
    QString handleTap(const QString &notificationId, const QJsonObject &data);

private:
    Router &m_router;
    PendingNavigationStore &m_store;
    QSet<QString> m_handled;
    bool m_routerReady = false;
    bool m_hasSession = false;
};

} // namespace korvana::frame
