#pragma once

// Saved progress of practice sessions (`PracticeSessionStorage`): one record per session identity under
// "practice_session_<identity>", written 250 ms after a save (a further save restarts the delay).
// Records name their owner (device only); attempts the server has accepted stay in the record marked
// "accepted", so a resume keeps their questions answered without sending them again.

#include "AttemptStore.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

namespace korvana {
class LocalStore;
class ClockTimer;
} // namespace korvana

namespace korvana::practice {

struct SavedProgress {
    QString examId;
    int currentIndex = 0;
    QList<PendingAttempt> attempts;
    qint64 lastUpdated = 0;
    QString owner;

    QList<PendingAttempt> unsent() const;
    QJsonObject toJson() const;
    static std::optional<SavedProgress> fromJson(const QJsonValue &v);
};

class PracticeSessionStorage : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteBehindMs = 250;
    static QString keyFor(const QString &identity) { return QStringLiteral("practice_session_") + identity; }

    explicit PracticeSessionStorage(LocalStore *store = nullptr, QObject *parent = nullptr);

    void save(const QString &identity, int position, const QList<PendingAttempt> &attempts, const QString &owner);
    void flush(const QString &identity);
    void flushAll();
    std::optional<SavedProgress> get(const QString &identity) const; // nothing when absent or unreadable
    void clear(const QString &identity);
    // Marks these attempts accepted in every stored (and scheduled) record.
    void markAccepted(const QSet<qint64> &seqs);
    bool hasScheduledWrite(const QString &identity) const { return m_pending.contains(identity); }

    static PracticeSessionStorage &instance();
    static void setInstance(PracticeSessionStorage *storage);

private:
    void write(const QString &identity);
    LocalStore &store() const;

    struct Pending {
        SavedProgress record;
        ClockTimer *timer = nullptr;
    };
    QPointer<LocalStore> m_store;
    QHash<QString, Pending> m_pending;
};

} // namespace korvana::practice
