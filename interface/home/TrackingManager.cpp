/*
 * Keeps the activity-event queue in TrackingStore in step with who is signed in, which screen is
 * shown and whether the app is active, and sends that queue to the backend. A session starts only
 * with a user, a known path and an active app; each path change closes the open screen as a
 * screen_view event and opens the next one. Flushes come from a timer, from crossing the pending
 * threshold, from a network connection, from user changes and from going inactive. A send already
 * in flight is never doubled: later callers wait for its result. start(), attachSession(),
 * attachNetwork() and followApplicationState() wire up the inputs.
 */
#include "TrackingManager.h"

#include "AuthProvider.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "NetworkStatus.h"
#include "SignalAwait.h"
#include "SupabaseClient.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUuid>

namespace korvana::home {

TrackingManager::TrackingManager(TrackingStore &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_sender(backendSender())
{
    connect(&m_store, &TrackingStore::pendingChanged, this, &TrackingManager::onPendingChanged);
}

TrackingManager::~TrackingManager() = default;

namespace {

// Built outside the coroutines: GCC 12 rejects string literals in initialisers inside coroutine bodies.
PostgrestBuilder flushCall(const QJsonArray &events)
{
    // This calls the flush_activity_events RPC with the whole event array under p_events.
    return supabase().rpc(
        QStringLiteral("flush_activity_events"), QJsonObject { { QStringLiteral("p_events"), events } });
}

sentry::Context flushFailureContext(int events)
{
    sentry::Context ctx;
    ctx.tags = { { QStringLiteral("component"), QStringLiteral("tracking") },
        { QStringLiteral("action"), QStringLiteral("flush") } };
    ctx.extra = { { QStringLiteral("events"), events } };
    ctx.level = QString::fromLatin1(sentry::Warning);
    return ctx;
}

void reportFlushFailure(const QString &error, int events)
{
    sentry::logMessage(QStringLiteral("Failed to flush tracking events: ") + error,
        QString::fromLatin1(sentry::Warning), flushFailureContext(events));
}

QString signOutFailure()
{
    return QStringLiteral("Tracking events could not be sent");
}

} // namespace

TrackingManager::Sender TrackingManager::backendSender()
{
    // The sender returns the error's message, or the error's full text when the message is empty,
    // and nullopt on success.
    return [](QJsonArray events) -> QCoro::Task<std::optional<QString>> {
        const auto res = co_await flushCall(events).exec();
        if (res.error)
            co_return res.error->message.isEmpty() ? res.error->toString() : res.error->message;
        co_return std::nullopt;
    };
}

void TrackingManager::start()
{
    // The timer is created only once, so repeated calls do nothing.
    if (m_timer)
        return;
    m_timer = new ClockTimer(this);
    m_timer->setInterval(FlushIntervalMs);
    connect(m_timer, &ClockTimer::timeout, this, &TrackingManager::requestFlush);
    m_timer->start();
}

void TrackingManager::attachSession(AuthProvider &auth)
{
    auto follow = [this, a = &auth] {
        // While the first answer is pending nobody is known yet; a reload of the profile of a known
        // session (window restored) is not a change of user.
        if (a->isLoading() && !a->hasSession())
            return;
        setUser(a->hasSession() ? a->userId() : QString());
    };
    connect(&auth, &AuthProvider::changed, this, follow);
    // Applying the state at once makes a session that is already known count without waiting for
    // the next change.
    follow();
}

void TrackingManager::attachNetwork(NetworkState &network)
{
    auto follow = [this, n = &network] {
        if (n->isConnected())
            networkConnected();
    };
    connect(&network, &NetworkState::changed, this, follow);
    follow(); // the desktop reports a connection once at start
}

void TrackingManager::followApplicationState()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState s) { setAppActive(s == Qt::ApplicationActive); });
    m_active = QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TrackingManager::setUser(const QString &userId)
{
    // Nothing is done for the same user, and a null id and an empty id both count as signed out.
    if (userId == m_store.userId() && userId.isEmpty() == m_store.userId().isEmpty())
        return;
    if (userId.isEmpty() || !m_store.userId().isEmpty()) {
        // Leaving a user: their session ends with them (its events stay theirs).
        endCurrentSession();
    }
    m_store.setActiveUser(userId);
    if (userId.isEmpty()) {
        requestFlush();
        return;
    }
    // The session begins only once a path is known and the app is active; otherwise
    // setCurrentPath() or setAppActive() starts it later.
    if (m_hasPath && m_active)
        startSessionForPath();
    requestFlush(); // anything this user left queued
}

void TrackingManager::setCurrentPath(const QString &path, const QString &lessonId)
{
    // Comparing isNull as well makes a switch between a null and an empty lessonId a change,
    // because routeToEntity() treats them differently.
    if (m_hasPath && path == m_path && lessonId == m_lessonId && lessonId.isNull() == m_lessonId.isNull())
        return;
    m_hasPath = true;
    m_path = path;
    m_lessonId = lessonId;
    // The path is remembered even while signed out or inactive, so a later session starts on it.
    if (m_store.userId().isEmpty() || !m_active)
        return;
    if (m_store.sessionId().isEmpty()) {
        startSessionForPath();
        return;
    }
    // One timestamp closes the old screen and opens the new one, so screen durations follow each
    // other without gaps.
    const qint64 now = Clock::instance().nowMs();
    closeActiveScreen(now);
    const ScreenEntity entity = routeToEntity(m_path, m_lessonId);
    m_store.setActiveScreen(entity.type, entity.id, now);
}

void TrackingManager::setAppActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Going inactive ends the session and flushes, and becoming active again starts a new session
    // with a new id.
    if (!active) {
        endCurrentSession();
        requestFlush();
    } else if (!m_store.userId().isEmpty() && m_hasPath) {
        startSessionForPath();
    }
}

void TrackingManager::networkConnected()
{
    requestFlush();
}

void TrackingManager::startSessionForPath()
{
    // This guard keeps a second session from starting while one is open, and keeps any from
    // starting without a user.
    if (m_store.userId().isEmpty() || !m_store.sessionId().isEmpty())
        return;
    const qint64 now = Clock::instance().nowMs();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.startSession(id);
    m_store.enqueue(TrackingEvent::sessionStart(id, now));
    const ScreenEntity entity = routeToEntity(m_path, m_lessonId);
    m_store.setActiveScreen(entity.type, entity.id, now);
}

void TrackingManager::closeActiveScreen(qint64 nowMs)
{
    const auto enteredAt = m_store.screenEnteredAt();
    // Without an active screen or its entry time, no event is queued.
    if (m_store.activeEntityType().isEmpty() || !enteredAt)
        return;
    m_store.enqueue(TrackingEvent::screenView(
        m_store.sessionId(), m_store.activeEntityType(), m_store.activeEntityId(), *enteredAt, nowMs - *enteredAt));
    m_store.setActiveScreen(QString(), std::nullopt, nowMs);
}

void TrackingManager::endCurrentSession()
{
    const qint64 now = Clock::instance().nowMs();
    closeActiveScreen(now);
    // The open screen is closed even when no session id remains, and only the session end depends
    // on the id.
    const QString id = m_store.sessionId();
    if (id.isEmpty())
        return;
    m_store.enqueue(TrackingEvent::sessionEnd(id, now));
    m_store.endSession(id);
}

void TrackingManager::onPendingChanged(int before, int after)
{
    // A flush happens only when the count crosses the threshold from below, so a queue that stays
    // above it does not flush on every enqueue.
    if (before < FlushThreshold && after >= FlushThreshold)
        requestFlush();
}

void TrackingManager::requestFlush()
{
    // Flush results never reach the user; failures are reported inside flush().
    [](TrackingManager *self) -> QCoro::Task<void> { co_await self->flush(); }(this);
}

QCoro::Task<bool> TrackingManager::flush(bool drain)
{
    QPointer<TrackingManager> self(this);
    // A caller arriving during a send waits for that send's flushFinished; without drain it
    // returns that result, and a missing result or a destroyed manager gives false.
    if (m_inFlight) {
        const std::optional<bool> finished = co_await signalOf(this, &TrackingManager::flushFinished);
        if (!self || !finished)
            co_return false;
        const bool joined = *finished;
        if (!drain || !joined)
            co_return joined;
    }
    if (m_inFlight) // another joiner started the follow-up first
        co_return co_await flush(drain);
    // An empty queue counts as a successful flush.
    if (m_store.pendingCount() == 0)
        co_return true;
    // Events can only be sent for the user they belong to, while that user is signed in.
    if (!m_store.canSend())
        co_return false;

    // Only the snapshot's events are removed after success, so events queued during the send stay
    // for the next flush.
    const TrackingStore::Snapshot snap = m_store.snapshot();
    m_inFlight = true;
    ++m_flushCount;
    emit flushingChanged();
    std::optional<QString> error;
    // A thrown exception becomes the error text, so the in-flight flag is still cleared and
    // waiters still receive flushFinished.
    try {
        error = co_await m_sender(snap.events);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The manager may be destroyed while sending, so no member is touched after that.
    if (!self)
        co_return false; // the program is ending
    m_inFlight = false;
    if (!error) {
        m_store.removeSent(snap.seqs);
    } else {
        // The error is kept so flushTrackingOnSignOut() can return the actual send error.
        m_lastError = error;
        reportFlushFailure(*error, int(snap.seqs.size()));
    }
    emit flushingChanged();
    emit flushFinished(!error);
    // Drain repeats until the queue is empty, a send fails, or sending is no longer allowed.
    if (!error && drain && m_store.pendingCount() > 0 && m_store.canSend())
        co_return co_await flush(drain);
    co_return !error;
}

QCoro::Task<std::optional<QString>> TrackingManager::flushTrackingOnSignOut()
{
    // The session is ended first so its end event is part of the drain, and the old error is
    // cleared so only this attempt's error is returned.
    endCurrentSession();
    m_lastError.reset();
    const bool ok = co_await flush(true);
    if (ok)
        co_return std::nullopt;
    if (m_lastError)
        co_return m_lastError;
    // This covers failures without a send error, such as canSend() being false.
    co_return signOutFailure();
}

} // namespace korvana::home
