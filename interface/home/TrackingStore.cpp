/*
 * Keeps pending tracking events twice: in memory (m_pending, each with a local sequence number)
 * and as one key-value row per event, plus a header row naming the queue's owner. load() rebuilds
 * the list at construction and moves a version-0 document to rows. enqueue and
 * replacePendingEvents add rows, and snapshot/removeSent let a flush delete exactly what it sent.
 * setActiveUser discards the queue only when a non-empty user other than the owner signs in.
 * canSend allows sending only when the signed-in user owns the queue, and the queue is capped at
 * MAX_BUFFER_SIZE by dropping the oldest.
 */
#include "TrackingStore.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace korvana::home {

TrackingStore::TrackingStore(frame::KeyValueStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    load();
}

QString TrackingStore::eventKey(quint64 seq)
{
    // Padding to 12 digits makes text order of keys match numeric order, e.g. seq 42 gives
    // "tracking-store:event:000000000042".
    return QLatin1String(EventKeyPrefix) + QStringLiteral("%1").arg(seq, 12, 10, QLatin1Char('0'));
}

void TrackingStore::load()
{
    const QString prefix = QLatin1String(EventKeyPrefix);
    const auto rec = frame::readPersisted(m_store, QString::fromLatin1(Key));
    if (rec) {
        const QJsonValue owner = rec->state.value(QLatin1String("userId"));
        if (owner.isString())
            m_owner = owner.toString();
    }
    if (rec && rec->version < 1) {
        // The whole queue in one document: move it to rows once. Rows first and the document last, so
        // a crash in between starts the same move again from the same document.
        for (const QString &key : m_store.keys(prefix))
            m_store.remove(key);
        for (const QJsonValue &v : rec->state.value(QLatin1String("pendingEvents")).toArray()) {
            if (const auto e = TrackingEvent::fromJson(v.toObject()))
                append(*e);
        }
        // Writing the header at Version marks the move as done; until then a restart clears any
        // rows already written and moves again.
        persistOwner();
        trim();
        return;
    }
    for (const QString &key : m_store.keys(prefix)) {
        bool numbered = false;
        // Reads the digits after the prefix. A key whose rest is not a number, or whose value is
        // missing or not a readable event, is deleted below.
        const quint64 seq = QStringView(key).mid(prefix.size()).toULongLong(&numbered);
        const std::optional<QString> raw = m_store.value(key);
        const QJsonDocument doc = raw ? QJsonDocument::fromJson(raw->toUtf8()) : QJsonDocument();
        const auto event = TrackingEvent::fromJson(doc.object());
        if (!numbered || !event) {
            m_store.remove(key); // unreadable: it could never be sent
            continue;
        }
        m_pending.append({ seq, *event });
        // m_nextSeq ends one past the highest number found, so new rows never reuse a key: rows 5
        // and 9 give 10.
        m_nextSeq = std::max(m_nextSeq, seq + 1);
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
    // Signed out is always false. User "a" with an empty owner is also false until enqueue records
    // "a" as owner.
    return !m_userId.isEmpty() && m_userId == m_owner;
}

void TrackingStore::persistOwner()
{
    // An empty owner is stored as JSON null. load() only accepts a string, so null reads back as
    // empty.
    const QJsonObject state {
        { QStringLiteral("userId"), m_owner.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(m_owner) },
    };
    frame::writePersisted(m_store, QString::fromLatin1(Key), state, Version);
}

void TrackingStore::append(const TrackingEvent &event)
{
    // The row is written before the in-memory entry is added, and seq is taken from m_nextSeq so
    // it is not reused within this run.
    const quint64 seq = m_nextSeq++;
    m_store.setValue(eventKey(seq), QString::fromUtf8(QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact)));
    m_pending.append({ seq, event });
}

void TrackingStore::dropFront(qsizetype count)
{
    // Clamping lets a count past the end drop everything instead of indexing out of range.
    count = std::min(count, m_pending.size());
    for (qsizetype i = 0; i < count; ++i)
        m_store.remove(eventKey(m_pending[i].seq));
    m_pending.remove(0, count);
}

void TrackingStore::clearPending()
{
    dropFront(m_pending.size());
}

void TrackingStore::trim()
{
    // Under a long outage the oldest go first.
    if (m_pending.size() > MAX_BUFFER_SIZE)
        dropFront(m_pending.size() - MAX_BUFFER_SIZE);
}

void TrackingStore::setActiveUser(const QString &userId)
{
    // The same user again keeps the current session and screen.
    if (userId == m_userId && userId.isEmpty() == m_userId.isEmpty())
        return;
    m_userId = userId;
    // Any change of user clears the session and the timed screen, so a new session has to be
    // started for the new user.
    m_sessionId.clear();
    m_activeEntityType.clear();
    m_activeEntityId.reset();
    m_screenEnteredAt.reset();
    emit stateChanged();
    if (userId.isEmpty() || userId == m_owner)
        return; // signed out, or the owner is back: the queue waits for / goes to its owner
    // The old owner's rows go before the new owner is written: no state on disk files them under the
    // new user.
    const int before = pendingCount();
    clearPending();
    m_owner = userId;
    persistOwner();
    emit pendingChanged(before, pendingCount());
}

void TrackingStore::startSession(const QString &id)
{
    m_sessionId = id;
    emit stateChanged();
}

void TrackingStore::endSession(const QString &id)
{
    // Only the open session is closed. An end for an older id is ignored.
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
    // An empty entity type means no screen, so no entry time is kept.
    m_screenEnteredAt = entityType.isEmpty() ? std::nullopt : std::optional<qint64>(nowMs);
    emit stateChanged();
}

void TrackingStore::enqueue(const TrackingEvent &event)
{
    const int before = pendingCount();
    // The first event queued by a signed-in user claims an ownerless queue, and the owner is
    // persisted before the event's row is written.
    if (m_owner.isEmpty() && !m_userId.isEmpty()) {
        m_owner = m_userId;
        persistOwner();
    }
    append(event);
    // With 200 queued, a 201st event drops the oldest, so pendingChanged can report 200 to 200.
    trim();
    emit pendingChanged(before, pendingCount());
}

void TrackingStore::replacePendingEvents(const QList<TrackingEvent> &events)
{
    const int before = pendingCount();
    clearPending();
    // Keeps only the last MAX_BUFFER_SIZE events: given 250, i starts at 50 and rows for indexes
    // 50 to 249 are written.
    for (qsizetype i = std::max<qsizetype>(0, events.size() - MAX_BUFFER_SIZE); i < events.size(); ++i)
        append(events[i]);
    emit pendingChanged(before, pendingCount());
}

TrackingStore::Snapshot TrackingStore::snapshot() const
{
    Snapshot s;
    // seqs and events share indexes, so a flush can later remove exactly the rows it sent.
    for (const Entry &e : m_pending) {
        s.seqs.append(e.seq);
        s.events.append(e.event.toJson());
    }
    return s;
}

void TrackingStore::removeSent(const QList<quint64> &seqs)
{
    // Entries queued after the snapshot have numbers outside the set and stay.
    const QSet<quint64> sent(seqs.begin(), seqs.end());
    const int before = pendingCount();
    QList<Entry> rest;
    for (const Entry &e : std::as_const(m_pending)) {
        if (sent.contains(e.seq))
            m_store.remove(eventKey(e.seq));
        else
            rest.append(e);
    }
    // When nothing matched, the list is left alone and no signal is sent.
    if (rest.size() == m_pending.size())
        return;
    m_pending = std::move(rest);
    emit pendingChanged(before, pendingCount());
}

} // namespace korvana::home
