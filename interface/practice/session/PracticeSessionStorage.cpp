/*
 * Keeps each session identity's latest progress record in memory with a single-shot timer, and
 * writes it to the local store when the timer fires or on flush or flushAll; clear drops both the
 * scheduled record and the stored one. save carries accepted marks over from the stored and
 * scheduled records into the new one. markAccepted sets new accepted marks in every scheduled
 * record and in every stored record under the key prefix. A process-wide instance falls back to a
 * static default unless one is set.
 */
#include "PracticeSessionStorage.h"

#include "Clock.h"
#include "LocalStore.h"

namespace korvana::practice {

namespace {
PracticeSessionStorage *g_instance = nullptr;
}

QList<PendingAttempt> SavedProgress::unsent() const
{
    QList<PendingAttempt> out;
    for (const PendingAttempt &a : attempts)
        if (!a.accepted)
            out.append(a);
    return out;
}

QJsonObject SavedProgress::toJson() const
{
    return { { QStringLiteral("examId"), examId }, { QStringLiteral("currentIndex"), currentIndex },
        { QStringLiteral("attempts"), storedList(attempts) }, { QStringLiteral("lastUpdated"), lastUpdated },
        { QStringLiteral("owner"), owner } };
}

std::optional<SavedProgress> SavedProgress::fromJson(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    // A record without an attempts array counts as unreadable, so get() returns nothing rather
    // than a record with no attempts.
    if (!o.value(QLatin1String("attempts")).isArray())
        return std::nullopt;
    SavedProgress p;
    p.examId = o.value(QLatin1String("examId")).toString();
    p.currentIndex = std::max(0, o.value(QLatin1String("currentIndex")).toInt());
    p.attempts = attemptsFromStored(o.value(QLatin1String("attempts")));
    p.lastUpdated = o.value(QLatin1String("lastUpdated")).toInteger();
    p.owner = o.value(QLatin1String("owner")).toString();
    return p;
}

PracticeSessionStorage::PracticeSessionStorage(LocalStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

LocalStore &PracticeSessionStorage::store() const
{
    return m_store ? *m_store : storage();
}

void PracticeSessionStorage::save(
    const QString &identity, int position, const QList<PendingAttempt> &attempts, const QString &owner)
{
    // operator[] creates an empty Pending entry on the first save for this identity, so the loop
    // over scheduled attempts then finds none.
    Pending &p = m_pending[identity];
    // Accepted marks of the stored record survive a save of the same attempts.
    QSet<qint64> accepted;
    if (const auto stored = get(identity))
        for (const PendingAttempt &a : stored->attempts)
            if (a.accepted)
                accepted.insert(a.seq);
    for (const PendingAttempt &a : p.record.attempts)
        if (a.accepted)
            accepted.insert(a.seq);
    p.record = { identity, position, attempts, Clock::instance().nowMs(), owner };
    // An attempt ends up accepted if it arrived marked or its seq was accepted in either earlier
    // record; e.g. stored seq 7 accepted plus a new list holding 7 unmarked gives 7 accepted.
    for (PendingAttempt &a : p.record.attempts)
        a.accepted = a.accepted || accepted.contains(a.seq);
    // The timer is created once per identity and reused until write or clear deletes it, so each
    // Pending owns at most one.
    if (!p.timer) {
        p.timer = new ClockTimer(this);
        p.timer->setSingleShot(true);
        connect(p.timer, &ClockTimer::timeout, this, [this, identity] { write(identity); });
    }
    p.timer->start(kWriteBehindMs);
}

void PracticeSessionStorage::write(const QString &identity)
{
    auto it = m_pending.find(identity);
    if (it == m_pending.end())
        return;
    // The record is written as it stands when the timer fires, including any marks markAccepted
    // set after the save.
    store().setItem(keyFor(identity), it->record.toJson());
    // deleteLater, not delete, because write can run inside this timer's own timeout.
    if (it->timer)
        it->timer->deleteLater();
    m_pending.erase(it);
}

void PracticeSessionStorage::flush(const QString &identity)
{
    if (m_pending.contains(identity))
        write(identity);
}

void PracticeSessionStorage::flushAll()
{
    // Keys are copied first because write() erases entries from m_pending during the loop.
    const QStringList ids = m_pending.keys();
    for (const QString &id : ids)
        write(id);
}

std::optional<SavedProgress> PracticeSessionStorage::get(const QString &identity) const
{
    return SavedProgress::fromJson(store().getItem(keyFor(identity)));
}

void PracticeSessionStorage::clear(const QString &identity)
{
    auto it = m_pending.find(identity);
    if (it != m_pending.end()) {
        if (it->timer)
            it->timer->deleteLater();
        m_pending.erase(it);
    }
    store().removeItem(keyFor(identity));
}

void PracticeSessionStorage::markAccepted(const QSet<qint64> &seqs)
{
    if (seqs.isEmpty())
        return;
    for (Pending &p : m_pending)
        for (PendingAttempt &a : p.record.attempts)
            if (seqs.contains(a.seq))
                a.accepted = true;
    // keyFor with an empty identity yields the bare prefix, so this loop visits every saved
    // session record.
    const QString prefix = keyFor({});
    for (const QString &key : store().allKeys()) {
        if (!key.startsWith(prefix))
            continue;
        auto record = SavedProgress::fromJson(store().getItem(key));
        if (!record)
            continue;
        bool touched = false;
        for (PendingAttempt &a : record->attempts)
            if (!a.accepted && seqs.contains(a.seq)) {
                a.accepted = true;
                touched = true;
            }
        if (touched)
            store().setItem(key, record->toJson());
    }
}

PracticeSessionStorage &PracticeSessionStorage::instance()
{
    if (!g_instance) {
        static PracticeSessionStorage fallback;
        g_instance = &fallback;
    }
    return *g_instance;
}

void PracticeSessionStorage::setInstance(PracticeSessionStorage *s)
{
    g_instance = s;
}

} // namespace korvana::practice
