/*
 * Keeps the app's signed-in state. A provider object subscribes to the auth client's state-change
 * events, mirrors the session and the user's profile row, and publishes them through one changed
 * signal plus signals that other stores follow. start() runs once: it may exchange a sign-in code,
 * then subscribes, asks for the current session and arms a failsafe timer that ends loading if no
 * event arrives. Each event bumps a generation counter, so a profile fetch begun for an earlier
 * event is dropped when it finishes. Once loading ends with a user, the push token is registered
 * for that user at most once per loading cycle.
 */
#include "AuthProvider.h"

#include "Clock.h"
#include "CoroSafe.h"
#include "ErrorReporter.h"
#include "Log.h"
#include "NetworkStatus.h"
#include "Query.h"
#include "QueryClient.h"
#include "SupabaseClient.h"

namespace korvana {

namespace {
// The most recently constructed provider. Only its own destructor clears it, and current(),
// useSession() and useOptionalSession() all read it.
AuthProvider *g_current = nullptr;
const QString kInitial = QStringLiteral("INITIAL_SESSION");
const QString kSignedIn = QStringLiteral("SIGNED_IN");
const QString kSignedOut = QStringLiteral("SIGNED_OUT");
const QString kRefreshed = QStringLiteral("TOKEN_REFRESHED");

// Key of the cached user-id query: handleEvent writes the id under it and invalidates it on
// SIGNED_IN, and getUserQuery reads it.
QueryKey userKey()
{
    return QueryKey { QStringLiteral("authenticated-user") };
}

// Signs out without waiting; a failure is only logged.
void signOutDetached(SupabaseClient *client)
{
    // The client is held by QPointer so the task skips the call if the client is already gone.
    // Nobody awaits the task, so signOutDetached returns at its first suspension.
    [](QPointer<SupabaseClient> c) -> QCoro::Task<void> {
        if (!c)
            co_return;
        const auto err = co_await c->auth().signOut();
        if (err)
            logError(QStringLiteral("AuthProvider"), QStringLiteral("Sign-out failed"), *err);
    }(QPointer<SupabaseClient>(client));
}
} // namespace

// A null client or query client falls back to the shared instances from supabase() and
// queryClient().
AuthProvider::AuthProvider(QObject *parent, SupabaseClient *client, QueryClient *qc)
    : QObject(parent)
    , m_client(client ? client : &supabase())
    , m_queryClient(qc ? qc : &queryClient())
{
    g_current = this;
    m_failsafe = new ClockTimer(this);
    m_failsafe->setSingleShot(true);
    // Single-shot, armed kFailsafeMs (5000 ms) after start. If no auth event has arrived by then,
    // loading ends and the session stays empty.
    connect(m_failsafe, &ClockTimer::timeout, this, [this] {
        if (m_eventArrived)
            return;
        logError(QStringLiteral("AuthProvider"),
            QStringLiteral("Failsafe: Auth listener did not fire. Assuming no session."));
        setLoading(false);
    });
    // Seeds the last known state so setConnected reacts only to a real transition.
    m_lastConnected = networkState().isConnected();
    connect(&networkState(), &NetworkState::changed, this, [this] { setConnected(networkState().isConnected()); });
}

AuthProvider::~AuthProvider()
{
    if (g_current == this)
        g_current = nullptr;
    // Ends the auth-state subscription made in runStart.
    disconnect(m_subscription);
}

AuthProvider *AuthProvider::current()
{
    return g_current;
}

void AuthProvider::start(const QString &startCode)
{
    // start is one-shot: a second call is ignored, with or without a code.
    if (m_started)
        return;
    m_started = true;
    // Not awaited: runStart continues on its own after its first suspension.
    runStart(startCode);
}

QCoro::Task<void> AuthProvider::runStart(QString code)
{
    QPointer<AuthProvider> self(this);
    // An empty code skips the exchange. A failed exchange is only logged, and start goes on to
    // subscribe and check whatever session the client holds.
    if (!code.isEmpty() && m_client) {
        const AuthResult r = co_await m_client->auth().exchangeCodeForSession(code);
        if (!self)
            co_return; // left while exchanging: nothing more
        if (r.error)
            logError(QStringLiteral("AuthProvider"), QStringLiteral("Failed to exchange code for session"), *r.error);
    }
    if (!m_client)
        co_return;
    m_subscription = m_client->auth().onAuthStateChange(
        this, [this](const QString &event, const AuthSession &session) { handleEvent(event, session); });
    // touchLoading is true, so a failed lookup here ends loading. checkSession is not awaited, so
    // the failsafe is armed as soon as the lookup is sent.
    checkSession(true);
    if (self)
        m_failsafe->start(kFailsafeMs);
}

QCoro::Task<void> AuthProvider::checkSession(bool touchLoading)
{
    QPointer<AuthProvider> self(this);
    if (!m_client)
        co_return;
    // A successful answer is not used here; state changes only through handleEvent.
    const AuthResult r = co_await m_client->auth().getSession();
    if (self && r.error)
        restorationFailed(*r.error, touchLoading);
}

// Reports the failure as a warning tagged auth/session-restoration-failed. If the message or code
// marks the refresh token as dead, the stale session is signed out in the background. touchLoading
// is false for the reconnect check, so that path never changes loading.
void AuthProvider::restorationFailed(const BackendError &error, bool touchLoading)
{
    sentry::Context ctx;
    ctx.tags = detail::tags(QStringLiteral("auth"), QStringLiteral("session-restoration-failed"));
    ctx.level = QString::fromLatin1(sentry::Warning);
    sentry::logError(error.message, ctx);
    if (error.isRefreshTokenDead())
        signOutDetached(m_client);
    if (touchLoading)
        setLoading(false);
}

// Entering loading forgets which user the token was registered for, even if loading was already
// on, so registration happens again when the load ends. Setting an unchanged value emits nothing.
void AuthProvider::setLoading(bool loading)
{
    if (loading)
        m_registeredFor.clear();
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit changed();
    maybeRegisterPushToken();
}

void AuthProvider::handleEvent(const QString &event, const AuthSession &session)
{
    m_eventArrived = true;
    // A later event makes the work of an earlier one moot (a late profile must not return after sign-out).
    const int generation = ++m_generation;
    const QString uid = session.user.id;
    // A user switch wipes the whole query cache before the new id is written, so no cached data of
    // the previous account survives. TOKEN_REFRESHED and INITIAL_SESSION keep the cache.
    if (event == kSignedIn || event == kSignedOut) {
        m_queryClient->clear();
        emit activeUserCleared();
    }
    if (!uid.isEmpty()) {
        emit activeUserChanged(uid);
        // Seeds the user-id query so readers get the id without a request. On SIGNED_IN the entry
        // is then invalidated and fetched again.
        m_queryClient->setQueryData(userKey(), QJsonValue(uid));
    }
    if (event == kSignedOut)
        emit preferencesResetRequested();
    if (event == kSignedIn)
        m_queryClient->invalidateQueries(userKey());

    if ((event == kInitial || event == kSignedIn) && !session.isNull()) {
        // Example: SIGNED_IN sets the generation to 1 and starts a profile fetch. A SIGNED_OUT
        // before the fetch returns makes it 2, so the fetch for 1 drops its result.
        applySession(event, session, generation);
    } else if (event == kSignedOut || (event == kInitial && session.isNull())) {
        m_session = {};
        m_profile = {};
        m_hasProfile = false;
        m_registeredFor.clear();
        m_isLoading = false;
        emit changed();
    } else if (event == kRefreshed && !session.isNull()) {
        m_session = session;
        emit changed();
    }
    // Emitted after the state is updated, for every event, including ones that no branch above
    // handles.
    emit sessionEvent(event);
}

// The session is published first with loading on, then the profile row is read. A failed read
// signs the user out in the background. A missing row (nullopt) keeps the session, with hasProfile
// false.
QCoro::Task<void> AuthProvider::applySession(QString event, AuthSession session, int generation)
{
    QPointer<AuthProvider> self(this);
    try {
        setLoading(true);
        m_session = session;
        emit changed();
        std::optional<QJsonObject> profile;
        std::optional<BackendError> failure;
        try {
            profile = co_await fetchProfile(session.user.id, m_client);
        } catch (const BackendError &e) {
            failure = e;
        }
        // If another handleEvent call bumped m_generation, this result belongs to an older event
        // and must not overwrite the newer state.
        if (!self || generation != m_generation)
            co_return;
        if (failure) {
            logError(QStringLiteral("AuthProvider"), QStringLiteral("Failed to load the profile"), *failure);
            signOutDetached(m_client);
            m_profile = {};
            m_hasProfile = false;
        } else {
            m_profile = profile.value_or(QJsonObject());
            m_hasProfile = profile.has_value();
            // signedInDevice fires only for a fresh sign-in whose profile read succeeded, never
            // for INITIAL_SESSION.
            if (event == kSignedIn)
                emit signedInDevice(session.user.id);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        sentry::Context ctx;
        ctx.tags = detail::tags(QStringLiteral("auth"), QStringLiteral("session-update-failed"));
        sentry::logError(QString::fromUtf8(e.what()), ctx);
        m_session = {};
        m_profile = {};
        m_hasProfile = false;
    }
    // Loading ends only for the latest event; a newer event ends it through its own branch.
    if (!self || generation != m_generation)
        co_return;
    m_isLoading = false;
    emit changed();
    maybeRegisterPushToken();
}

QVariant AuthProvider::sessionVariant() const
{
    return m_session.isNull() ? QVariant() : QVariant(m_session.toVariantMap());
}

QVariant AuthProvider::profileVariant() const
{
    return m_hasProfile ? QVariant(m_profile.toVariantMap()) : QVariant();
}

QVariant AuthProvider::authErrorVariant() const
{
    return m_authError.isEmpty() ? QVariant() : QVariant(m_authError);
}

// The user id is compared before and after the fetch, so a profile read for a user who has since
// signed out or been replaced is discarded. Unlike applySession, a token refresh in between does
// not cancel it.
QCoro::Task<void> AuthProvider::refreshProfile()
{
    QPointer<AuthProvider> self(this);
    const QString uid = m_session.user.id;
    if (uid.isEmpty())
        co_return;
    const auto profile = co_await fetchProfile(uid, m_client); // failures go to the caller
    if (!self || m_session.user.id != uid)
        co_return;
    m_profile = profile.value_or(QJsonObject());
    m_hasProfile = profile.has_value();
    emit changed();
}

void AuthProvider::reloadProfile()
{
    // Fire-and-forget wrapper for QML. It catches BackendError and logs it, since no caller awaits
    // the task.
    [](QPointer<AuthProvider> self) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->refreshProfile();
        } catch (const BackendError &e) {
            logError(QStringLiteral("AuthProvider"), QStringLiteral("Failed to refresh the profile"), e);
        }
    }(QPointer<AuthProvider>(this));
}

// m_registeredFor is set before the request, so a second call for the same user while the request
// runs starts nothing new.
void AuthProvider::maybeRegisterPushToken()
{
    const QString uid = m_session.user.id;
    if (uid.isEmpty() || m_isLoading || m_registeredFor == uid)
        return;
    m_registeredFor = uid;
    registerPushToken(uid);
}

QCoro::Task<void> AuthProvider::registerPushToken(QString userId)
{
    QPointer<AuthProvider> self(this);
    // Held by QPointer so the code can see, after each suspension, whether the client was
    // destroyed.
    QPointer<SupabaseClient> client = m_client;
    if (!client)
        co_return;
    const QString token = QString::fromLatin1(kDesktopPushToken);
    try {
        const PostgrestResponse r
            = co_await client
                  ->rpc(QStringLiteral("register_push_token"), detail::object(QStringLiteral("new_token"), token))
                  .exec();
        // PGRST202 falls through to the direct write. Any other RPC error is logged and rethrown
        // into the catch below.
        if (r.error) {
            if (r.error->code != QLatin1String("PGRST202")) {
                logError(QStringLiteral("Notifications"), QStringLiteral("Failed to register token via RPC"), *r.error);
                throw *r.error;
            }
            if (!client)
                co_return;
            // The procedure is missing on this service: write the row directly.
            const QJsonObject row = detail::object(QStringLiteral("user_id"), userId, QStringLiteral("token"), token,
                QStringLiteral("created_at"), Clock::instance().now().toString(Qt::ISODateWithMs));
            // The hosted table's unique column is `token`. The desktop token is one constant, so on a
            // machine where another account registered it the row is that account's: row-level security
            // refuses the update ("42501"), which is why that refusal is tolerated here.
            const PostgrestResponse u
                = co_await client->from(QStringLiteral("push_tokens")).upsert(row, QStringLiteral("token")).exec();
            if (u.error && u.error->code != QLatin1String("42501"))
                throw *u.error;
        }
        // Emitted on success, and also when the upsert was refused with 42501.
        if (self)
            emit pushTokenRegistered(userId);
    } catch (const BackendError &e) {
        logError(QStringLiteral("Notifications"), QStringLiteral("Failed to register push token"), e);
    }
}

// Only transitions act. Going offline sets the offline message. Coming back clears it and
// re-checks the session without touching loading.
void AuthProvider::setConnected(bool connected)
{
    if (connected == m_lastConnected)
        return;
    m_lastConnected = connected;
    if (!connected) {
        m_authError = QStringLiteral("You are currently offline.");
        emit changed();
        return;
    }
    m_authError.clear();
    emit changed();
    checkSession(false);
}

AuthProvider &useSession()
{
    // Throws instead of returning null; useOptionalSession returns null instead.
    if (!g_current)
        throw BackendError(QStringLiteral("useSession must be used within an AuthProvider"));
    return *g_current;
}

AuthProvider *useOptionalSession()
{
    return g_current;
}

QCoro::Task<QString> getAuthenticatedUserId()
{
    // Asks the auth service for the current user rather than reading a provider's session, so no
    // mounted provider is needed.
    const UserResult r = co_await supabase().auth().getUser();
    // An error answer and a missing user both become the same BackendError.
    if (r.error || r.user.isNull())
        throw BackendError(QStringLiteral("User not authenticated"));
    co_return r.user.id;
}

QueryOptions getUserQuery()
{
    QueryOptions o;
    o.key = userKey();
    o.fn = []() -> QCoro::Task<QJsonValue> { co_return QJsonValue(co_await getAuthenticatedUserId()); };
    // staleTime 0 with refetch on every mount means each mount asks the service again. gcTime is
    // 300000 ms, and a failed call is retried twice.
    o.staleTime = 0;
    o.gcTime = 300'000;
    o.refetchOnMount = QueryOptions::OnMount::Always;
    o.retry = 2;
    return o;
}

Query *useGetUser(QObject *owner)
{
    return new Query(getUserQuery(), owner);
}

QCoro::Task<std::optional<QJsonObject>> fetchProfile(QString userId, SupabaseClient *client)
{
    SupabaseClient *c = client ? client : &supabase();
    const PostgrestResponse r = co_await c->from(QStringLiteral("user"))
                                    .select(QStringLiteral("*"))
                                    .eq(QStringLiteral("id"), userId)
                                    .single()
                                    .exec();
    if (r.error) {
        // 406 is taken to mean no profile row and becomes nullopt; every other error is thrown.
        if (r.error->status == 406)
            co_return std::nullopt; // no profile row yet
        throw *r.error;
    }
    co_return r.data.toObject();
}

QCoro::Task<std::optional<BackendError>> deletePushToken(QString token, SupabaseClient *client)
{
    SupabaseClient *c = client ? client : &supabase();
    // Returns the error instead of throwing; nullopt means the delete succeeded.
    const PostgrestResponse r
        = co_await c->from(QStringLiteral("push_tokens")).remove().eq(QStringLiteral("token"), token).exec();
    co_return r.error;
}

void AuthProvider::beginSignInCheck()
{
    // Counts overlapping checks. changed fires only on 0→1 and 1→0, so two begins followed by two
    // ends emit twice in total.
    if (m_verifyingSignIn++ == 0)
        emit changed();
}

void AuthProvider::endSignInCheck()
{
    // An end at zero is ignored, so the counter never goes negative.
    if (m_verifyingSignIn > 0 && --m_verifyingSignIn == 0)
        emit changed();
}

} // namespace korvana
