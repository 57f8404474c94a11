#pragma once

#include "KeyValueStore.h"
#include "TrackingEvent.h"

#include <QJsonArray>
#include <QList>
#include <QObject>

#include <optional>

namespace korvana::home {

// `useTrackingStore`: the timed screen, the activity session and the queue of events waiting to be sent.
// The queue persists together with the user it belongs to, so a restart or a sign-out whose flush failed
// does not lose it: the same user's next session sends it. Only a different user discards it (it cannot
// be sent on someone else's behalf).
//
// Stored as one row per event, so queuing writes one small value however long the queue is:
//   "tracking-store"                     {"state": {"userId": …}, "version": 1}
//   "tracking-store:event:000000000042"  one event's JSON; the number orders the queue
// Version 0 kept the whole queue in "tracking-store" as state.pendingEvents; it is moved to rows once.
// Writes are ordered so that every state on disk is safe to send: the events of one owner never sit
// under another owner's name.
class TrackingStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingChanged)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY stateChanged)
    Q_PROPERTY(QString activeEntityType READ activeEntityType NOTIFY stateChanged)
public:
    static constexpr const char *Key = "tracking-store";
    static constexpr int Version = 1;
    static constexpr const char *EventKeyPrefix = "tracking-store:event:";
    static constexpr int MAX_BUFFER_SIZE = 200;

    struct Entry {
        quint64 seq = 0; // local identity, never sent
        TrackingEvent event;
    };
    struct Snapshot {
        QList<quint64> seqs;
        QJsonArray events; // oldest first
    };

    explicit TrackingStore(frame::KeyValueStore &store, QObject *parent = nullptr);

    QString userId() const { return m_userId; }
    QString queueOwner() const { return m_owner; }
    QString sessionId() const { return m_sessionId; }
    QString activeEntityType() const { return m_activeEntityType; }
    std::optional<QString> activeEntityId() const { return m_activeEntityId; }
    std::optional<qint64> screenEnteredAt() const { return m_screenEnteredAt; }
    QList<TrackingEvent> pendingEvents() const;
    int pendingCount() const { return int(m_pending.size()); }
    // Whether the queue may be sent now: a user is signed in and the queued events are theirs.
    bool canSend() const;

    void setActiveUser(const QString &userId);
    void startSession(const QString &id);
    void endSession(const QString &id);
    void setActiveScreen(const QString &entityType, const std::optional<QString> &entityId, qint64 nowMs);
    void enqueue(const TrackingEvent &event);
    void replacePendingEvents(const QList<TrackingEvent> &events);

    Snapshot snapshot() const;
    // Removes exactly the snapshot's events; anything queued since stays.
    void removeSent(const QList<quint64> &seqs);

signals:
    void pendingChanged(int previousCount, int count);
    void stateChanged();

private:
    static QString eventKey(quint64 seq);
    void load();
    void persistOwner();
    void append(const TrackingEvent &event);
    void dropFront(qsizetype count);
    void clearPending();
    void trim();

    frame::KeyValueStore &m_store;
    QString m_userId;
    QString m_owner;
    QString m_sessionId;
    QString m_activeEntityType;
    std::optional<QString> m_activeEntityId;
    std::optional<qint64> m_screenEnteredAt;
    QList<Entry> m_pending;
    quint64 m_nextSeq = 1;
};

} // namespace korvana::home
