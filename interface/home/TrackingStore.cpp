#include "TrackingStore.h"

#include <QSet>

namespace korvana::home {

TrackingStore::TrackingStore(frame::KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    const auto rec = frame::readPersisted(m_store, QString::fromLatin1(Key));
    if (!rec)
        return;
    const QJsonValue owner = rec->state.value(QLatin1String("userId"));
    if (owner.isString())
        m_owner = owner.toString();
    for (const QJsonValue &v : rec->state.value(QLatin1String("pendingEvents")).toArray()) {
        if (const auto e = TrackingEvent::fromJson(v.toObject()))
            m_pending.append({ m_nextSeq++, *e });
    }
    trim();
}

QList<TrackingEvent> TrackingStore::pendingEvents() const
{
    QList<TrackingEvent> out;
    out.reserve(m_pending.size());
    for (const Entry &e : m_pending)
        out.append(e.event);
    return out;
}

bool TrackingStore::canSend() const
{
    return !m_userId.isEmpty() && m_userId == m_owner;
}

void TrackingStore::persist()
{
    QJsonArray events;
    for (const Entry &e : std::as_const(m_pending))
        events.append(e.event.toJson());
    const QJsonObject state {
        { QStringLiteral("pendingEvents"), events },
        { QStringLiteral("userId"), m_owner.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_owner) },
    };
    frame::writePersisted(m_store, QString::fromLatin1(Key), state, Version);
}

void TrackingStore::trim()
{
    // Under a long outage the oldest go first.
    if (m_pending.size() > MAX_BUFFER_SIZE)
        m_pending.remove(0, m_pending.size() - MAX_BUFFER_SIZE);
}

void TrackingStore::setPending(QList<Entry> entries)
{
    const int before = pendingCount();
    m_pending = std::move(entries);
    trim();
    persist();
    emit pendingChanged(before, pendingCount());
}

void TrackingStore::setActiveUser(const QString &userId)
{
    if (userId == m_userId && userId.isEmpty() == m_userId.isEmpty())
        return;
    m_userId = userId;
    m_sessionId.clear();
    m_activeEntityType.clear();
    m_activeEntityId.reset();
    m_screenEnteredAt.reset();
    emit stateChanged();
    if (userId.isEmpty() || userId == m_owner)
        return; // signed out, or the owner is back: the queue waits for / goes to its owner
    m_owner = userId;
    setPending({});
}

void TrackingStore::startSession(const QString &id)
{
    m_sessionId = id;
    emit stateChanged();
}

void TrackingStore::endSession(const QString &id)
{
    if (id != m_sessionId)
        return;
    m_sessionId.clear();
    m_activeEntityType.clear();
    m_activeEntityId.reset();
    m_screenEnteredAt.reset();
    emit stateChanged();
}

void TrackingStore::setActiveScreen(const QString &entityType, const std::optional<QString> &entityId, qint64 nowMs)
{
    m_activeEntityType = entityType;
    m_activeEntityId = entityId;
    m_screenEnteredAt = entityType.isEmpty() ? std::nullopt : std::optional<qint64>(nowMs);
    emit stateChanged();
}

void TrackingStore::enqueue(const TrackingEvent &event)
{
    if (m_owner.isEmpty() && !m_userId.isEmpty())
        m_owner = m_userId;
    QList<Entry> next = m_pending;
    next.append({ m_nextSeq++, event });
    setPending(std::move(next));
}

void TrackingStore::replacePendingEvents(const QList<TrackingEvent> &events)
{
    QList<Entry> next;
    for (const TrackingEvent &e : events)
        next.append({ m_nextSeq++, e });
    setPending(std::move(next));
}

TrackingStore::Snapshot TrackingStore::snapshot() const
{
    Snapshot s;
    for (const Entry &e : m_pending) {
        s.seqs.append(e.seq);
        s.events.append(e.event.toJson());
    }
    return s;
}

void TrackingStore::removeSent(const QList<quint64> &seqs)
{
    const QSet<quint64> sent(seqs.begin(), seqs.end());
    QList<Entry> rest;
    for (const Entry &e : std::as_const(m_pending)) {
        if (!sent.contains(e.seq))
            rest.append(e);
    }
    if (rest.size() != m_pending.size())
        setPending(std::move(rest));
}

} // namespace korvana::home
