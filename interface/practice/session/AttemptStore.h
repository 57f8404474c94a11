#pragma once

// The program's one attempt store (`useQuizAttemptStore`), mirrored to "quiz-attempt-storage".
//
// Each pending attempt keeps, on this device only, who made it (owner) and in which session, plus a
// local sequence number: submissions remove exactly the attempts they sent, and only the signed-in
// user's attempts are ever sent or resumed. What goes to the server is the five fields (body()).
//
// Persistence is written behind: a change schedules one write 250 ms later (a later change restarts
// the delay); an empty list is written at once. A stored document that does not parse at start is
// copied aside under "quiz-attempt-storage.unreadable.<ms>", logged, and the store starts empty.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

namespace korvana {
class LocalStore;
class ClockTimer;
} // namespace korvana

namespace korvana::practice {

struct PendingAttempt {
    QString question_id;
    QString selected_answer_id;
    bool is_correct = false;
    int time_seconds = 0;
    QString attempt_type = QStringLiteral("standard");
    // device only
    QString owner;
    QString session;
    qint64 seq = 0;
    bool accepted = false; // saved progress only: the server has it

    QJsonObject body() const; // exactly the five fields
    QJsonObject toStored() const;
    static PendingAttempt fromStored(const QJsonObject &o);
    bool operator==(const PendingAttempt &o) const { return seq == o.seq && question_id == o.question_id; }
};

QJsonArray bodies(const QList<PendingAttempt> &attempts);
QJsonArray storedList(const QList<PendingAttempt> &attempts);
QList<PendingAttempt> attemptsFromStored(const QJsonValue &list);

class AttemptStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    static constexpr int kWriteBehindMs = 250;
    static constexpr const char *kKey = "quiz-attempt-storage";

    explicit AttemptStore(LocalStore *store = nullptr, QObject *parent = nullptr);

    // Program start: the stored list becomes pending again.
    void restore();

    const QList<PendingAttempt> &attempts() const { return m_attempts; }
    QList<PendingAttempt> attemptsOf(const QString &owner) const;
    int count() const { return int(m_attempts.size()); }

    // Appends (the store assigns the sequence number, returned).
    qint64 addAttempt(PendingAttempt attempt);
    void clearAttempts();
    void setAttempts(const QList<PendingAttempt> &attempts);
    // Removes the attempts with these sequence numbers, leaving any others (added since) in place.
    void removeSeqs(const QSet<qint64> &seqs);
    // Empties the store and hands over what it held.
    QList<PendingAttempt> takeAll();

    void flushPersistence();
    bool hasScheduledWrite() const;

    static AttemptStore &instance();
    static void setInstance(AttemptStore *store);

signals:
    void changed();

private:
    void persist();
    void writeNow();
    LocalStore &store() const;

    QPointer<LocalStore> m_store;
    QList<PendingAttempt> m_attempts;
    qint64 m_nextSeq = 1;
    ClockTimer *m_timer = nullptr;
};

} // namespace korvana::practice
