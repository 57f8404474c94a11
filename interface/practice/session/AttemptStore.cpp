/*
 * Keeps the pending attempts in memory and mirrors them into a LocalStore under kKey as {"state":
 * {"attempts", "nextSeq"}, "version": 1}. restore() loads that document once at start. Each
 * mutator changes the list, calls persist() and emits changed(). persist() either writes at once
 * (empty list) or restarts a single-shot timer, so a burst of changes ends in one writeNow().
 * Sequence numbers come from m_nextSeq, which restore() and setAttempts() raise above every held
 * seq. instance() hands out a shared store that setInstance() can replace.
 */
#include "AttemptStore.h"

#include "Clock.h"
#include "LocalStore.h"
#include "Log.h"

#include <QJsonDocument>

namespace korvana::practice {

namespace {
// Shared store returned by instance(); null until setInstance() is called or the fallback is first
// created.
AttemptStore *g_instance = nullptr;
}

QJsonObject PendingAttempt::body() const
{
    return { { QStringLiteral("question_id"), question_id },
        { QStringLiteral("selected_answer_id"), selected_answer_id }, { QStringLiteral("is_correct"), is_correct },
        { QStringLiteral("time_seconds"), time_seconds }, { QStringLiteral("attempt_type"), attempt_type } };
}

// "accepted" is written only when true, so a missing key reads back as false in fromStored().
QJsonObject PendingAttempt::toStored() const
{
    QJsonObject o = body();
    o.insert(QStringLiteral("owner"), owner);
    o.insert(QStringLiteral("session"), session);
    o.insert(QStringLiteral("seq"), seq);
    if (accepted)
        o.insert(QStringLiteral("accepted"), true);
    return o;
}

// Missing keys fall back to empty strings, 0 and false, and attempt_type falls back to "standard".
// seq is read with toInteger() so values beyond int range survive.
PendingAttempt PendingAttempt::fromStored(const QJsonObject &o)
{
    PendingAttempt a;
    a.question_id = o.value(QLatin1String("question_id")).toString();
    a.selected_answer_id = o.value(QLatin1String("selected_answer_id")).toString();
    a.is_correct = o.value(QLatin1String("is_correct")).toBool();
    a.time_seconds = o.value(QLatin1String("time_seconds")).toInt();
    a.attempt_type = o.value(QLatin1String("attempt_type")).toString(QStringLiteral("standard"));
    a.owner = o.value(QLatin1String("owner")).toString();
    a.session = o.value(QLatin1String("session")).toString();
    a.seq = o.value(QLatin1String("seq")).toInteger();
    a.accepted = o.value(QLatin1String("accepted")).toBool();
    return a;
}

QJsonArray bodies(const QList<PendingAttempt> &attempts)
{
    QJsonArray out;
    for (const PendingAttempt &a : attempts)
        out.append(a.body());
    return out;
}

QJsonArray storedList(const QList<PendingAttempt> &attempts)
{
    QJsonArray out;
    for (const PendingAttempt &a : attempts)
        out.append(a.toStored());
    return out;
}

// A value that is not an array gives an empty list, and entries that are not objects are skipped
// rather than failing the whole list.
QList<PendingAttempt> attemptsFromStored(const QJsonValue &list)
{
    QList<PendingAttempt> out;
    for (const QJsonValue &v : list.toArray())
        if (v.isObject())
            out.append(PendingAttempt::fromStored(v.toObject()));
    return out;
}

AttemptStore::AttemptStore(LocalStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_timer(new ClockTimer(this))
{
    // Single-shot: every persist() restarts it, so the write happens kWriteBehindMs after the last
    // change and not after the first.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kWriteBehindMs);
    connect(m_timer, &ClockTimer::timeout, this, &AttemptStore::writeNow);
}

LocalStore &AttemptStore::store() const
{
    // Falls back to the shared storage() when no LocalStore was given or the given one has been
    // deleted (QPointer).
    return m_store ? *m_store : storage();
}

void AttemptStore::restore()
{
    const QString raw = store().getString(QLatin1String(kKey));
    m_attempts.clear();
    // With no stored key, the store starts empty and nothing is written.
    if (raw.isNull()) {
        emit changed();
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8(), &error);
    // doc.object() on a non-object document is empty, so this lookup yields an undefined value and
    // the shape check below catches it.
    const QJsonValue list = doc.object().value(QLatin1String("state")).toObject().value(QLatin1String("attempts"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !list.isArray()) {
        const QString aside
            = QLatin1String(kKey) + QStringLiteral(".unreadable.") + QString::number(Clock::instance().nowMs());
        // The raw text is saved before anything can overwrite kKey, because the next persist()
        // replaces the unreadable document.
        store().setString(aside, raw);
        logError(QStringLiteral("useQuizAttemptStore"),
            QStringLiteral("The stored attempts could not be read; kept as %1").arg(aside),
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("unexpected shape"));
        emit changed();
        return;
    }
    m_attempts = attemptsFromStored(list);
    // The stored nextSeq is taken as at least 1 and then raised past every restored seq. For
    // example, a stored nextSeq of 3 with attempts at seq 5 and 7 gives 8.
    m_nextSeq = std::max<qint64>(
        1, doc.object().value(QLatin1String("state")).toObject().value(QLatin1String("nextSeq")).toInteger());
    for (const PendingAttempt &a : std::as_const(m_attempts))
        m_nextSeq = std::max(m_nextSeq, a.seq + 1);
    emit changed();
}

QList<PendingAttempt> AttemptStore::attemptsOf(const QString &owner) const
{
    QList<PendingAttempt> out;
    // An empty owner matches nothing, not even attempts whose owner is also empty.
    if (owner.isEmpty())
        return out;
    for (const PendingAttempt &a : m_attempts)
        if (a.owner == owner)
            out.append(a);
    return out;
}

qint64 AttemptStore::addAttempt(PendingAttempt attempt)
{
    // The store overrides any caller-set seq and accepted; the attempt arrives by value, so only
    // the stored copy carries them.
    attempt.seq = m_nextSeq++;
    attempt.accepted = false;
    m_attempts.append(attempt);
    persist();
    emit changed();
    return attempt.seq;
}

void AttemptStore::clearAttempts()
{
    m_attempts.clear();
    persist();
    emit changed();
}

void AttemptStore::setAttempts(const QList<PendingAttempt> &attempts)
{
    m_attempts = attempts;
    // m_nextSeq is only ever raised here, so a later addAttempt() cannot reuse a seq from the
    // given list.
    for (const PendingAttempt &a : std::as_const(m_attempts))
        m_nextSeq = std::max(m_nextSeq, a.seq + 1);
    persist();
    emit changed();
}

void AttemptStore::removeSeqs(const QSet<qint64> &seqs)
{
    const auto removed = m_attempts.removeIf([&](const PendingAttempt &a) { return seqs.contains(a.seq); });
    // When no attempt matched, there is no write and no signal.
    if (removed == 0)
        return;
    persist();
    emit changed();
}

QList<PendingAttempt> AttemptStore::takeAll()
{
    // std::exchange leaves the member empty, so the following persist() writes the empty list at
    // once.
    QList<PendingAttempt> out = std::exchange(m_attempts, {});
    persist();
    emit changed();
    return out;
}

void AttemptStore::persist()
{
    // An empty list is written synchronously and any pending delayed write is cancelled. A cleared
    // store is therefore on disk before the caller continues.
    if (m_attempts.isEmpty()) {
        m_timer->stop();
        writeNow();
        return;
    }
    m_timer->start();
}

void AttemptStore::writeNow()
{
    // Stopping the timer here keeps a direct call from being followed by a redundant timed write.
    m_timer->stop();
    store().setItem(QLatin1String(kKey),
        QJsonObject { { QStringLiteral("state"),
                          QJsonObject { { QStringLiteral("attempts"), storedList(m_attempts) },
                              { QStringLiteral("nextSeq"), m_nextSeq } } },
            { QStringLiteral("version"), 1 } });
}

void AttemptStore::flushPersistence()
{
    // Writes only while a delayed write is pending; otherwise storage already matches memory.
    if (m_timer->isActive())
        writeNow();
}

bool AttemptStore::hasScheduledWrite() const
{
    return m_timer->isActive();
}

AttemptStore &AttemptStore::instance()
{
    // The fallback is created on the first call that finds no instance. After
    // setInstance(nullptr), the next call returns the same fallback.
    if (!g_instance) {
        static AttemptStore fallback;
        g_instance = &fallback;
    }
    return *g_instance;
}

void AttemptStore::setInstance(AttemptStore *store)
{
    g_instance = store;
}

} // namespace korvana::practice
