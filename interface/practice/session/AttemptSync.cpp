/*
 * Sends pending attempts to the backend along two paths that share the sender m_send. submit()
 * takes the signed-in user's attempts from the AttemptStore and sends them in one call. On success
 * it removes just those seqs, marks them accepted in PracticeSessionStorage and clears the session
 * record; on failure it shows a message. The outbox is a separate persisted list fed by
 * displaceStore(). drainOutbox() sends it in chunks for the current user and retries through
 * m_retry with doubling delays, or waits until the quota reset time after a quota refusal. The
 * sender, reset-time lookup and user lookup are replaceable functions.
 */
#include "AttemptSync.h"

#include "AuthProvider.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "LocalStore.h"
#include "Log.h"
#include "NetworkStatus.h"
#include "QueryClient.h"
#include "QuestionQueries.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QJsonDocument>

namespace korvana::practice {

namespace {

AttemptSync *g_instance = nullptr;

// The exact seqs of a sent batch, so removal after success leaves attempts added in the meantime.
QSet<qint64> seqsOf(const QList<PendingAttempt> &attempts)
{
    QSet<qint64> out;
    for (const PendingAttempt &a : attempts)
        out.insert(a.seq);
    return out;
}

// Runs `fn` and keeps the counter up while it runs.
struct PostingGuard {
    int &counter;
    AttemptSync *owner;
    PostingGuard(int &c, AttemptSync *o)
        : counter(c)
        , owner(o)
    {
        // Only the 0→1 and 1→0 transitions emit. With two overlapping submits, the first emits
        // (0→1), the second goes 1→2 silently, and the signal fires again only when the last one
        // leaves (1→0). The destructor also runs when a co_return leaves the enclosing block.
        if (counter++ == 0)
            emit owner->postingChanged();
    }
    ~PostingGuard()
    {
        if (--counter == 0)
            emit owner->postingChanged();
    }
};

} // namespace

AttemptSync::AttemptSync(AttemptStore *store, PracticeSessionStorage *sessions, LocalStore *local, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_sessions(sessions)
    , m_local(local)
    , m_send(defaultSender())
    , m_resetAt(defaultResetAt())
    , m_retry(new ClockTimer(this))
{
    m_retry->setSingleShot(true);
    // The retry timer restarts a drain; the returned task is not awaited.
    connect(m_retry, &ClockTimer::timeout, this, [this] { drainOutbox(); });
}

LocalStore &AttemptSync::local() const
{
    return m_local ? *m_local : storage();
}

AttemptStore &AttemptSync::store() const
{
    return m_store ? *m_store : AttemptStore::instance();
}

PracticeSessionStorage &AttemptSync::sessions() const
{
    return m_sessions ? *m_sessions : PracticeSessionStorage::instance();
}

QString AttemptSync::currentUser() const
{
    // An injected user function takes precedence over the auth session. An empty id makes submit()
    // find nothing and drainOutbox() send nothing.
    if (m_user)
        return m_user();
    return supabase().auth().currentSession().user.id;
}

static PostgrestBuilder submitCall(const QJsonValue &attempts)
{
    return supabase().rpc(
        QStringLiteral("submit_bulk_practice_attempts"), QJsonObject { { QStringLiteral("p_attempts"), attempts } });
}

static QJsonArray quotaKey()
{
    return QJsonArray { QStringLiteral("daily-question-quota") };
}

static QVariantMap breadcrumbData(const QString &identity, int count)
{
    return { { QStringLiteral("lessonId"), identity }, { QStringLiteral("attemptCount"), count } };
}

static AttemptSync::Outcome outcomeOf(AttemptSync::Outcome::Kind kind, const QString &message, int sent)
{
    AttemptSync::Outcome o;
    o.kind = kind;
    o.message = message;
    o.sent = sent;
    return o;
}

AttemptSync::SendFn AttemptSync::defaultSender()
{
    // Wraps the RPC in a query-client mutation. A backend error becomes a BackendError carrying
    // the message and code, which submit() and drainOutbox() catch.
    return [](QJsonArray attempts) -> QCoro::Task<void> {
        MutationOptions m;
        m.fn = [](const QJsonValue &variables) -> QCoro::Task<QJsonValue> {
            const PostgrestResponse res = co_await submitCall(variables).exec();
            // The error carries no response status here, so every failure is retried.
            if (res.error)
                throw BackendError(res.error->message, res.error->code);
            co_return res.data;
        };
        co_await queryClient().mutate(m, attempts);
    };
}

AttemptSync::ResetAtFn AttemptSync::defaultResetAt()
{
    return []() -> QCoro::Task<QDateTime> {
        try {
            // The quota entry is invalidated before the fetch, then reset_at is parsed as an ISO
            // date. A BackendError or unparsable text yields an invalid QDateTime, which
            // drainOutbox() treats as unknown.
            queryClient().invalidateQueries(quotaKey());
            const QJsonValue quota = co_await queryClient().fetchQuery(dailyQuotaQuery());
            co_return QDateTime::fromString(quota.toObject().value(QLatin1String("reset_at")).toString(), Qt::ISODate);
        } catch (const BackendError &) {
            co_return QDateTime();
        }
    };
}

void AttemptSync::invalidateAfterSuccess()
{
    // After an accepted batch, the cached lesson stats, questions and daily quota are refreshed.
    queryClient().invalidateQueries({ QStringLiteral("lesson-stats") });
    queryClient().invalidateQueries({ QStringLiteral("questions") });
    queryClient().invalidateQueries({ QStringLiteral("daily-question-quota") });
}

QCoro::Task<AttemptSync::Outcome> AttemptSync::submit(QString identity, QString title)
{
    // The object may be destroyed while a co_await is suspended; self is checked after each one
    // before any member is touched.
    QPointer<AttemptSync> self(this);
    // The snapshot is taken before sending. Attempts added while the call is in flight are not in
    // it, so they survive the removal below.
    const QList<PendingAttempt> pending = store().attemptsOf(currentUser());
    if (pending.isEmpty()) {
        // With nothing to send, the session record is still cleared and Nothing is returned;
        // callers treat that as success.
        if (!identity.isEmpty())
            sessions().clear(identity);
        co_return outcomeOf(Outcome::Nothing, QString(), 0);
    }
    const int count = int(pending.size());
    sentry::addBreadcrumb(QStringLiteral("MCQ quiz finishing: %1 (%2 attempts)")
                              .arg(identity.isEmpty() ? QStringLiteral("unknown") : identity)
                              .arg(count),
        QStringLiteral("mcq.submit"), QStringLiteral("info"), breadcrumbData(identity, count));
    Q_UNUSED(title);
    Outcome outcome;
    {
        // The guard's block ends before the store is changed, so isPosting turns false before
        // removeSeqs() and markAccepted() run.
        PostingGuard guard(m_posting, this);
        try {
            co_await m_send(bodies(pending));
            outcome = outcomeOf(Outcome::Success, QString(), count);
        } catch (const BackendError &e) {
            // A quota refusal is recognised only by the DAILY_QUOTA_EXCEEDED marker inside the
            // error message.
            const bool quota = e.message.contains(QLatin1String(DAILY_QUOTA_EXCEEDED));
            outcome = outcomeOf(quota ? Outcome::QuotaExceeded : Outcome::Failed, e.message, 0);
            if (!self)
                co_return outcome;
            // Quota refusals are not logged here; showFailure() handles them separately.
            if (!quota)
                logDetail(QStringLiteral("RPC Error"), QStringLiteral("submitBulkPracticeAttempts"), e.message);
        }
        if (!self)
            co_return outcome;
    }
    // The order on success is: refresh caches, drop the sent seqs from the store, mark them
    // accepted, clear the record, notify, then give the outbox a turn. The drain task is started
    // and not awaited.
    if (outcome.kind == Outcome::Success) {
        const QSet<qint64> sent = seqsOf(pending);
        invalidateAfterSuccess();
        store().removeSeqs(sent);
        sessions().markAccepted(sent);
        if (!identity.isEmpty())
            sessions().clear(identity);
        emit submitted(identity, count);
        drainOutbox();
    } else {
        showFailure(outcome, identity, count);
    }
    co_return outcome;
}

void AttemptSync::showFailure(const Outcome &outcome, const QString &identity, int count) const
{
    // A quota refusal refreshes the quota cache and shows the limit box without reporting an
    // error. Every other failure is reported with mcq tags and shown with its message.
    if (outcome.kind == Outcome::QuotaExceeded) {
        queryClient().invalidateQueries({ QStringLiteral("daily-question-quota") });
        messageBoxes().show(QStringLiteral("Daily Limit Reached"),
            QStringLiteral("You have reached your daily question limit. Enroll in a course for unlimited practice."),
            { { QStringLiteral("OK"), {} } });
        return;
    }
    sentry::logError(outcome.message,
        { { { QStringLiteral("component"), QStringLiteral("mcq") },
              { QStringLiteral("action"), QStringLiteral("submit-attempts-failed") } },
            { { QStringLiteral("lessonId"), identity }, { QStringLiteral("attemptCount"), count } },
            QStringLiteral("error") });
    messageBoxes().show(
        QStringLiteral("Sync Failed"), QStringLiteral("Could not save progress: %1").arg(outcome.message));
}

void AttemptSync::displaceStore()
{
    // takeAll() empties the store, which writes at once. The attempts keep their order at the end
    // of the outbox. The drain runs even when nothing moved, so earlier outbox entries get a
    // chance.
    const QList<PendingAttempt> displaced = store().takeAll();
    if (!displaced.isEmpty()) {
        m_outbox.append(displaced);
        persistOutbox();
        emit outboxChanged();
    }
    drainOutbox();
}

void AttemptSync::restoreOutbox()
{
    const QJsonValue doc = local().getItem(QLatin1String(kOutboxKey));
    // A missing or malformed document gives an empty outbox. Unlike AttemptStore::restore(),
    // nothing is set aside.
    m_outbox
        = attemptsFromStored(doc.toObject().value(QLatin1String("state")).toObject().value(QLatin1String("attempts")));
    emit outboxChanged();
}

void AttemptSync::persistOutbox()
{
    // An empty outbox removes the key instead of storing an empty list.
    if (m_outbox.isEmpty()) {
        local().removeItem(QLatin1String(kOutboxKey));
        return;
    }
    local().setItem(QLatin1String(kOutboxKey),
        QJsonObject { { QStringLiteral("state"), QJsonObject { { QStringLiteral("attempts"), storedList(m_outbox) } } },
            { QStringLiteral("version"), 1 } });
}

void AttemptSync::removeFromOutbox(const QSet<qint64> &seqs)
{
    // When nothing matched, there is no write and no signal.
    if (m_outbox.removeIf([&](const PendingAttempt &a) { return seqs.contains(a.seq); }) == 0)
        return;
    persistOutbox();
    emit outboxChanged();
}

int AttemptSync::nextRetryDelayMs() const
{
    // The delay doubles for each failure beyond the first, up to the cap. 0 or 1 failures give
    // 5000 ms, 2 give 10000, 3 give 20000, and 7 give 5000·64 = 320000, capped to 300000.
    qint64 delay = kFirstRetryMs;
    for (int i = 1; i < m_failures && delay < kLongestRetryMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, kLongestRetryMs));
}

void AttemptSync::scheduleDrain(int delayMs)
{
    // Negative delays become 0; starting again replaces any pending retry.
    m_retry->start(std::max(0, delayMs));
}

bool AttemptSync::hasScheduledDrain() const
{
    return m_retry->isActive();
}

QCoro::Task<void> AttemptSync::drainOutbox()
{
    // Only one run at a time: a call during a run just sets m_drainAgain, and the running loop
    // makes another pass.
    if (m_draining) {
        m_drainAgain = true;
        co_return;
    }
    QPointer<AttemptSync> self(this);
    m_draining = true;
    do {
        m_drainAgain = false;
        // The user is read again on each pass, so a sign-out between chunks stops sending.
        const QString user = currentUser();
        QList<PendingAttempt> mine;
        // Takes the first kOutboxChunk entries of this user in outbox order. Other owners' entries
        // stay until their owner is signed in.
        for (const PendingAttempt &a : std::as_const(m_outbox))
            if (!user.isEmpty() && a.owner == user && mine.size() < kOutboxChunk)
                mine.append(a);
        // With nothing to send, the loop stops; a retry already scheduled stays scheduled.
        if (mine.isEmpty())
            break;
        // Any pending retry is cancelled because a send is starting now.
        m_retry->stop();
        bool quota = false;
        bool failed = false;
        try {
            co_await m_send(bodies(mine));
        } catch (const BackendError &e) {
            failed = true;
            quota = e.message.contains(QLatin1String(DAILY_QUOTA_EXCEEDED));
            logError(QStringLiteral("useQuizAttemptStore"), QStringLiteral("Sending earlier attempts failed"), e);
        }
        if (!self)
            co_return;
        // On success the backoff count resets, the batch leaves the outbox and is marked accepted,
        // and the loop runs again for the next chunk.
        if (!failed) {
            m_failures = 0;
            const QSet<qint64> sent = seqsOf(mine);
            removeFromOutbox(sent);
            sessions().markAccepted(sent);
            invalidateAfterSuccess();
            m_drainAgain = true; // more of this user's attempts, beyond one chunk
            continue;
        }
        ++m_failures;
        if (quota) {
            const QDateTime resetAt = co_await m_resetAt();
            if (!self)
                co_return;
            // The wait is the time until reset, or one hour when the reset time is unknown. One
            // second is added, then the value is clamped to between 1 s and 24 h. A reset 10
            // minutes away gives 601000 ms; a reset 5 s in the past gives -4000, clamped to 1000.
            const qint64 wait = resetAt.isValid() ? Clock::instance().now().msecsTo(resetAt) : 3'600'000;
            scheduleDrain(int(std::clamp<qint64>(wait + 1'000, 1'000, 86'400'000)));
        } else {
            scheduleDrain(nextRetryDelayMs());
        }
        // After any failure the loop ends, even if m_drainAgain was set meanwhile; the scheduled
        // retry takes over.
        break;
    } while (m_drainAgain);
    m_draining = false;
}

void AttemptSync::followSession(AuthProvider *auth)
{
    // A change of active user resets the backoff and drains at once. Without an AuthProvider, only
    // connectivity is followed.
    if (auth)
        connect(auth, &AuthProvider::activeUserChanged, this, [this](const QString &) {
            m_failures = 0;
            drainOutbox();
        });
    connect(&NetworkState::instance(), &NetworkState::changed, this, [this] {
        // Only the change to connected starts a drain; losing the connection does nothing here.
        if (NetworkState::instance().isConnected())
            drainOutbox();
    });
}

AttemptSync &AttemptSync::instance()
{
    // The fallback is created on the first call that finds no instance; setInstance() can replace
    // it.
    if (!g_instance) {
        static AttemptSync fallback;
        g_instance = &fallback;
    }
    return *g_instance;
}

void AttemptSync::setInstance(AttemptSync *sync)
{
    g_instance = sync;
}

} // namespace korvana::practice
