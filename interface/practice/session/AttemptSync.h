#pragma once

// Sending attempts: the submission routine every finishing path shares, and the outbox of attempts an
// engine displaced from the store.
//
// The routine sends the signed-in user's pending attempts in one call of submit_bulk_practice_attempts
// and, on success, removes exactly the attempts it sent (attempts added while the call was in flight
// stay), marks them accepted in saved progress and removes the session's record. On failure nothing
// is discarded; the failure is shown ("Daily Limit Reached" or "Sync Failed").
//
// The outbox (persisted under "quiz-attempt-outbox") receives whatever the store held when an engine
// opened without resume, instead of dropping it. Its attempts go out in the background as plain
// practice submissions while their owner is signed in: when the user becomes active, when the
// connection returns and after each successful submission; failures retry with growing delays, and a
// quota refusal waits until the quota's reset time.

#include "AttemptStore.h"
#include "PracticeSessionStorage.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>

namespace korvana {
class LocalStore;
class ClockTimer;
class AuthProvider;
} // namespace korvana

namespace korvana::practice {

inline constexpr const char *DAILY_QUOTA_EXCEEDED = "DAILY_QUOTA_EXCEEDED";

class AttemptSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPosting READ isPosting NOTIFY postingChanged)
    Q_PROPERTY(int outboxCount READ outboxCount NOTIFY outboxChanged)
public:
    static constexpr const char *kOutboxKey = "quiz-attempt-outbox";
    static constexpr int kOutboxChunk = 500;
    static constexpr int kFirstRetryMs = 5'000;
    static constexpr int kLongestRetryMs = 300'000;

    // Sends one batch (the five fields of each attempt); throws BackendError.
    using SendFn = std::function<QCoro::Task<void>(QJsonArray attempts)>;
    // When the quota counts again (for a refused outbox), or an invalid time when unknown.
    using ResetAtFn = std::function<QCoro::Task<QDateTime>()>;

    struct Outcome {
        enum Kind { Nothing, Success, QuotaExceeded, Failed };
        Kind kind = Nothing;
        QString message;
        int sent = 0;
    };

    explicit AttemptSync(AttemptStore *store = nullptr, PracticeSessionStorage *sessions = nullptr,
        LocalStore *local = nullptr, QObject *parent = nullptr);

    void setSender(SendFn send) { m_send = std::move(send); }
    void setResetAtFn(ResetAtFn fn) { m_resetAt = std::move(fn); }
    void setUserFn(std::function<QString()> fn) { m_user = std::move(fn); }
    QString currentUser() const;

    // The submission routine for `identity` (empty: a plain practice submission that leaves saved progress alone).
    QCoro::Task<Outcome> submit(QString identity, QString title);
    bool isPosting() const { return m_posting > 0; }

    // An engine opened without resume: the store's attempts move to the outbox (the store is empty
    // afterwards) and the outbox is sent for the signed-in user.
    void displaceStore();
    const QList<PendingAttempt> &outbox() const { return m_outbox; }
    int outboxCount() const { return int(m_outbox.size()); }
    void restoreOutbox();
    // Sends the signed-in user's outbox; one run at a time.
    QCoro::Task<void> drainOutbox();
    void scheduleDrain(int delayMs);
    bool hasScheduledDrain() const;
    int nextRetryDelayMs() const;

    // Drains when a user becomes active and when the connection returns.
    void followSession(AuthProvider *auth);

    static SendFn defaultSender();
    static ResetAtFn defaultResetAt();
    static AttemptSync &instance();
    static void setInstance(AttemptSync *sync);

signals:
    void postingChanged();
    void outboxChanged();
    // A submission of `identity` was accepted (for finishing actions elsewhere).
    void submitted(const QString &identity, int count);

private:
    void persistOutbox();
    void removeFromOutbox(const QSet<qint64> &seqs);
    LocalStore &local() const;
    AttemptStore &store() const;
    PracticeSessionStorage &sessions() const;
    void showFailure(const Outcome &outcome, const QString &identity, int count) const;
    static void invalidateAfterSuccess();

    QPointer<AttemptStore> m_store;
    QPointer<PracticeSessionStorage> m_sessions;
    QPointer<LocalStore> m_local;
    SendFn m_send;
    ResetAtFn m_resetAt;
    std::function<QString()> m_user;
    QList<PendingAttempt> m_outbox;
    int m_posting = 0;
    bool m_draining = false;
    bool m_drainAgain = false;
    int m_failures = 0;
    ClockTimer *m_retry = nullptr;
};

} // namespace korvana::practice
