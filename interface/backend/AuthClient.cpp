/*
 * Manages the auth service session. doInitialize loads the record from LocalStore and the tokens
 * from SecretStore, drops half sessions and refreshes expired ones. Every token grant goes through
 * tokenRequest. Successes are stored by saveSession, and fatal refresh failures are cleared by
 * removeSession. State changes go out on authStateChange, and onAuthStateChange adds one
 * INITIAL_SESSION once initialize has finished. refreshWith runs one refresh at a time, triggered
 * by the ticker, by setVisible or by getSession. Public coroutines first await initialize and
 * check a QPointer after each await, because the client can be destroyed while suspended.
 */
#include "AuthClient.h"

#include "Clock.h"
#include "CoroSafe.h"
#include "HttpTransport.h"
#include "LocalStore.h"
#include "Log.h"
#include "Redact.h"
#include "SecretStore.h"
#include "SignalAwait.h"
#include "SupabaseClient.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>

namespace korvana {

namespace {
qint64 nowMs()
{
    return Clock::instance().nowMs();
}

// Produces base64url without padding: 56 bytes become 75 characters, and a 32-byte SHA-256 digest
// becomes 43.
QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Each non-empty token is registered for redaction, so logs mask it; every session that is taken
// in passes through here.
void registerTokens(const AuthSession &s)
{
    for (const QString &t : { s.accessToken, s.refreshToken, s.providerToken, s.providerRefreshToken })
        if (!t.isEmpty())
            redact::registerSecret(t);
}

// Builds the credential-store payload; the provider tokens are added only when present.
QString tokensJson(const AuthSession &s)
{
    QJsonObject o { { QString::fromUtf8("access_token"), s.accessToken },
        { QString::fromUtf8("refresh_token"), s.refreshToken } };
    if (!s.providerToken.isEmpty())
        o.insert(QString::fromUtf8("provider_token"), s.providerToken);
    if (!s.providerRefreshToken.isEmpty())
        o.insert(QString::fromUtf8("provider_refresh_token"), s.providerRefreshToken);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Status 0 means no response: the error is labelled AuthRetryableFetchError and carries the
// transport's text, or a default message.
BackendError errorOf(const HttpResponse &res)
{
    if (res.status == 0) {
        BackendError e(res.networkError.isEmpty() ? QString::fromUtf8("Network request failed") : res.networkError,
            QString::fromUtf8("AuthRetryableFetchError"));
        e.timedOut = res.timedOut;
        return e;
    }
    return BackendError::fromBody(res.body, res.status);
}

// Answers that mean the refresh token will never work again (as opposed to a network failure).
bool isFatalRefreshError(const BackendError &e)
{
    // So a 400 or 401 answer clears the session in refreshWith, while a 500 or a network failure
    // keeps it for a later try.
    return e.isRefreshTokenDead() || (e.status >= 400 && e.status < 500);
}
} // namespace

AuthClient::AuthClient(SupabaseClient *client, LocalStore *store, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_store(store)
    , m_secrets(secrets)
{
    // The ticker fires every 30 s, but only after setAutoRefresh(true) has started it.
    m_ticker = new ClockTimer(this);
    m_ticker->setInterval(kRefreshTickMs);
    connect(m_ticker, &ClockTimer::timeout, this, &AuthClient::tick);
    // Wiping the local store takes the stored session with it, tokens included.
    connect(m_store, &LocalStore::wiped, this, [this] { m_secrets->remove(storageKey()); });
}

AuthClient::~AuthClient() = default;

QString AuthClient::storageKey() const
{
    // Example: host "xyz.example.com" gives the key "sb-xyz-auth-token".
    const QString host = m_client->url().host();
    return QString::fromUtf8("sb-") + host.section(QLatin1Char('.'), 0, 0) + QString::fromUtf8("-auth-token");
}

void AuthClient::setAutoRefresh(bool on)
{
    if (on)
        m_ticker->start();
    else
        m_ticker->stop();
}

QCoro::Task<void> AuthClient::initialize()
{
    if (m_initialized)
        co_return;
    // A second caller during loading waits for initialized() instead of loading the session twice.
    if (m_initializing) {
        co_await signalOf(this, &AuthClient::initialized);
        co_return;
    }
    co_await doInitialize();
}

QCoro::Task<void> AuthClient::doInitialize()
{
    m_initializing = true;
    QPointer<AuthClient> self(this);
    AuthSession s;
    // The record comes from the local store; the tokens are merged in from the credential store.
    const QJsonValue stored = m_store->getItem(storageKey());
    if (stored.isObject()) {
        s = AuthSession::fromStoredJson(stored.toObject());
        const std::optional<QString> secret = co_await m_secrets->read(storageKey());
        if (!self)
            co_return;
        if (secret) {
            const QJsonObject t = QJsonDocument::fromJson(secret->toUtf8()).object();
            s.accessToken = t.value(QString::fromUtf8("access_token")).toString();
            s.refreshToken = t.value(QString::fromUtf8("refresh_token")).toString();
            s.providerToken = t.value(QString::fromUtf8("provider_token")).toString();
            s.providerRefreshToken = t.value(QString::fromUtf8("provider_refresh_token")).toString();
        }
        if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.user.isNull()) {
            // Half a session (the record without its tokens) is no session.
            s = {};
            m_store->remove(storageKey());
        }
    }
    // m_session is set before any refresh, so a non-fatal refresh failure leaves the expired
    // session in place.
    if (!s.isNull()) {
        registerTokens(s);
        m_session = s;
        if (s.isExpired(nowMs(), kRefreshMarginMs)) {
            const AuthResult r = co_await refreshWith(s.refreshToken);
            if (!self)
                co_return;
            // Fatal failures were already cleared and reported as SIGNED_OUT by refreshWith; only
            // retryable ones are logged here.
            if (r.error && !isFatalRefreshError(*r.error))
                logError(
                    QString::fromUtf8("Auth"), QString::fromUtf8("Could not refresh the stored session"), *r.error);
        }
    }
    // The flags change before the signal, so waiters that resume see m_initialized as true.
    m_initializing = false;
    m_initialized = true;
    emit initialized();
}

QMetaObject::Connection AuthClient::onAuthStateChange(
    QObject *context, std::function<void(const QString &, const AuthSession &)> handler)
{
    auto conn = connect(this, &AuthClient::authStateChange, context, handler);
    QPointer<QObject> ctx(context);
    QPointer<AuthClient> self(this);
    // An immediately invoked coroutine lambda: its arguments are copied into the coroutine frame,
    // which is why nothing is captured. The caller does not wait for it.
    [](QPointer<AuthClient> self, QPointer<QObject> ctx, auto handler,
        QMetaObject::Connection conn) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->initialize();
        // Unsubscribed before the session was known: no initial report either.
        if (self && ctx && conn)
            handler(QString::fromUtf8("INITIAL_SESSION"), self->m_session);
    }(self, ctx, handler, conn);
    return conn;
}

void AuthClient::emitEvent(const QString &event)
{
    emit authStateChange(event, m_session);
}

QCoro::Task<AuthResult> AuthClient::tokenRequest(QByteArray grant, QJsonObject body)
{
    HttpRequest req;
    req.method = "POST";
    // Example: the grant "password" gives the query "grant_type=password".
    QUrl url = m_client->endpoint(QString::fromUtf8("/auth/v1/token"));
    url.setQuery(QString::fromUtf8("grant_type=") + QString::fromLatin1(grant));
    req.url = url;
    // Token grants authenticate with the anonymous key both as apikey and as bearer, never with a
    // user token.
    req.headers = detail::headers(
        "apikey", m_client->anonKey().toUtf8(), "Authorization", "Bearer " + m_client->anonKey().toUtf8());
    req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    req.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpResponse res = co_await http().send(req);
    AuthResult out;
    if (!res.ok()) {
        out.error = errorOf(res);
        co_return out;
    }
    const QJsonObject o = QJsonDocument::fromJson(res.body).object();
    out.session = AuthSession::fromTokenAnswer(o, nowMs());
    // A 2xx answer without a parseable session and user still fails, carrying that HTTP status.
    if (out.session.isNull() || out.session.user.isNull())
        out.error = BackendError(QString::fromUtf8("Invalid session data returned"),
            QString::fromUtf8("AuthInvalidTokenResponseError"), res.status);
    else
        registerTokens(out.session);
    co_return out;
}

QCoro::Task<void> AuthClient::saveSession(AuthSession s)
{
    // m_session changes before the credential write is awaited, so readers see the new session at
    // once.
    m_session = s;
    registerTokens(s);
    m_store->setItem(storageKey(), s.toStoredJson());
    const AuthSession copy = s;
    co_await m_secrets->write(storageKey(), tokensJson(copy));
}

QCoro::Task<void> AuthClient::removeSession()
{
    m_session = {};
    m_store->remove(storageKey());
    co_await m_secrets->remove(storageKey());
}

QCoro::Task<AuthResult> AuthClient::refreshWith(QString refreshToken)
{
    QPointer<AuthClient> self(this);
    if (m_refreshing) {
        // One refresh at a time: a second caller shares the answer of the first.
        co_await signalOf(this, &AuthClient::refreshFinished);
        co_return self ? m_lastRefresh : AuthResult {};
    }
    // The flag is cleared only after saving and emitting, so the ticker skips its ticks while a
    // refresh is running.
    m_refreshing = true;
    AuthResult r = co_await tokenRequest(
        QByteArray("refresh_token"), detail::object(QString::fromUtf8("refresh_token"), refreshToken));
    if (!self)
        co_return r;
    // On success the session is saved and TOKEN_REFRESHED is sent. A fatal error clears the
    // session and sends SIGNED_OUT. A retryable error changes nothing and sends no event.
    if (!r.error) {
        co_await saveSession(r.session);
        if (!self)
            co_return r;
        emitEvent(QString::fromUtf8("TOKEN_REFRESHED"));
    } else if (isFatalRefreshError(*r.error)) {
        co_await removeSession();
        if (!self)
            co_return r;
        emitEvent(QString::fromUtf8("SIGNED_OUT"));
    }
    // The result is stored before refreshFinished fires, so callers waiting in the branch above
    // read this answer.
    m_refreshing = false;
    m_lastRefresh = r;
    emit refreshFinished();
    co_return r;
}

QCoro::Task<AuthResult> AuthClient::refreshSession()
{
    co_await initialize();
    // Without a session, the call fails with a 400 AuthSessionMissingError and makes no request.
    if (m_session.isNull())
        co_return AuthResult { {},
            BackendError(
                QString::fromUtf8("Auth session missing!"), QString::fromUtf8("AuthSessionMissingError"), 400) };
    co_return co_await refreshWith(m_session.refreshToken);
}

QCoro::Task<AuthResult> AuthClient::getSession()
{
    QPointer<AuthClient> self(this);
    co_await initialize();
    // No session gives an empty result with no error; getUser turns that case into an error.
    if (!self || m_session.isNull())
        co_return AuthResult {};
    // While more than kRefreshMarginMs remains, the cached session is returned without a network
    // call.
    if (!m_session.isExpired(nowMs(), kRefreshMarginMs))
        co_return AuthResult { m_session, std::nullopt };
    co_return co_await refreshWith(m_session.refreshToken);
}

QCoro::Task<AuthResult> AuthClient::signInWithPassword(QString email, QString password)
{
    QPointer<AuthClient> self(this);
    co_await initialize();
    AuthResult r = co_await tokenRequest(QByteArray("password"),
        detail::object(QString::fromUtf8("email"), email, QString::fromUtf8("password"), password));
    // A failed sign-in leaves any existing session untouched and sends no event.
    if (!self || r.error)
        co_return r;
    co_await saveSession(r.session);
    if (self)
        emitEvent(QString::fromUtf8("SIGNED_IN"));
    co_return r;
}

QUrl AuthClient::getAuthorizationUrl(const QString &provider, const QUrl &redirectTo, const QVariantMap &queryParams)
{
    // 56 random bytes become a 75-character verifier, and the challenge is the base64url SHA-256
    // of it. Each call overwrites the stored verifier, so only the latest flow can be exchanged.
    QByteArray raw(56, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32 *>(raw.data()), reinterpret_cast<quint32 *>(raw.data() + raw.size()));
    const QString verifier = base64Url(raw);
    const QString challenge = base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
    m_store->setString(codeVerifierKey(), verifier);

    auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    QStringList q;
    q << QString::fromUtf8("provider=") + enc(provider);
    if (!redirectTo.isEmpty())
        q << QString::fromUtf8("redirect_to=") + enc(redirectTo.toString(QUrl::FullyEncoded));
    // Extra parameters follow in QVariantMap key order, each key and value percent-encoded.
    for (auto it = queryParams.cbegin(); it != queryParams.cend(); ++it)
        q << enc(it.key()) + QLatin1Char('=') + enc(it.value().toString());
    q << QString::fromUtf8("code_challenge=") + challenge << QString::fromUtf8("code_challenge_method=s256");
    QUrl url = m_client->endpoint(QString::fromUtf8("/auth/v1/authorize"));
    // StrictMode is used because each part was already percent-encoded above.
    url.setQuery(q.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QCoro::Task<AuthResult> AuthClient::exchangeCodeForSession(QString authCode)
{
    QPointer<AuthClient> self(this);
    co_await initialize();
    const QString verifier = m_store->getString(codeVerifierKey());
    // With no stored verifier, the call fails with a 400 and makes no request.
    if (verifier.isEmpty())
        co_return AuthResult { {},
            BackendError(QString::fromUtf8("PKCE code verifier not found in storage. This can happen if "
                                           "the auth flow was initiated in a different browser or device, "
                                           "or if the storage was cleared."),
                QString::fromUtf8("AuthPKCECodeVerifierMissingError"), 400) };
    AuthResult r = co_await tokenRequest(QByteArray("pkce"),
        detail::object(QString::fromUtf8("auth_code"), authCode, QString::fromUtf8("code_verifier"), verifier));
    if (!self)
        co_return r;
    // The verifier is removed after any answer, success or failure, so it is used only once.
    m_store->remove(codeVerifierKey());
    if (r.error)
        co_return r;
    co_await saveSession(r.session);
    if (self)
        emitEvent(QString::fromUtf8("SIGNED_IN"));
    co_return r;
}

QCoro::Task<UserResult> AuthClient::getUser()
{
    QPointer<AuthClient> self(this);
    const AuthResult s = co_await getSession();
    UserResult out;
    if (!self)
        co_return out;
    // A failed refresh inside getSession is passed on unchanged.
    if (s.error) {
        out.error = s.error;
        co_return out;
    }
    if (s.session.isNull()) {
        out.error = BackendError(
            QString::fromUtf8("Auth session missing!"), QString::fromUtf8("AuthSessionMissingError"), 400);
        co_return out;
    }
    HttpRequest req;
    req.url = m_client->endpoint(QString::fromUtf8("/auth/v1/user"));
    req.headers = m_client->authHeaders(); // the session just confirmed
    const HttpResponse res = co_await http().send(req);
    if (!res.ok()) {
        out.error = errorOf(res);
        co_return out;
    }
    // The user is parsed from the answer and returned; nothing is stored.
    out.user = AuthUser::fromJson(QJsonDocument::fromJson(res.body).object());
    co_return out;
}

QCoro::Task<std::optional<BackendError>> AuthClient::signOut()
{
    QPointer<AuthClient> self(this);
    co_await initialize();
    if (!self)
        co_return std::nullopt;
    const QString token = m_session.accessToken;
    // With no access token, signing out only clears the local state.
    if (!token.isEmpty()) {
        HttpRequest req;
        req.method = "POST";
        QUrl url = m_client->endpoint(QString::fromUtf8("/auth/v1/logout"));
        url.setQuery(QString::fromUtf8("scope=global"));
        req.url = url;
        req.headers = m_client->authHeaders();
        const HttpResponse res = co_await http().send(req);
        if (!self)
            co_return std::nullopt;
        // A session the service no longer knows is signed out anyway.
        if (!res.ok() && res.status != 401 && res.status != 403 && res.status != 404)
            co_return errorOf(res);
    }
    // The local session is cleared and SIGNED_OUT is sent in every case that reaches here.
    co_await removeSession();
    if (self)
        emitEvent(QString::fromUtf8("SIGNED_OUT"));
    co_return std::nullopt;
}

void AuthClient::setVisible(bool visible)
{
    // Hiding only records the fact; the work happens when the window is shown again.
    if (!visible) {
        m_wasHidden = true;
        return;
    }
    // Being shown without an earlier hide does nothing, so repeated true calls are ignored.
    if (!m_wasHidden)
        return;
    m_wasHidden = false;
    [](QPointer<AuthClient> self) -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->initialize();
        if (!self || self->m_session.isNull())
            co_return;
        // An expired session is refreshed instead, and that refresh emits TOKEN_REFRESHED or
        // SIGNED_OUT in place of SIGNED_IN.
        if (self->m_session.isExpired(nowMs(), kRefreshMarginMs)) {
            co_await self->refreshWith(self->m_session.refreshToken);
            co_return;
        }
        self->emitEvent(QString::fromUtf8("SIGNED_IN"));
    }(QPointer<AuthClient>(this));
}

void AuthClient::tick()
{
    // Ticks are skipped before initialization, during a refresh, and when there is no session.
    if (!m_initialized || m_refreshing || m_session.isNull())
        return;
    // The refresh is not awaited; its outcome reaches subscribers only through authStateChange.
    if (m_session.isExpired(nowMs(), kRefreshMarginMs))
        refreshWith(m_session.refreshToken);
}

} // namespace korvana
