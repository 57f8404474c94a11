/*
 * Builds the backend client and the request objects its sub-APIs hand out. The constructor creates
 * the AuthClient with the stores given in Options or the process-wide ones, and feeds it the app's
 * visibility changes. endpoint() joins the base URL's path with an API path and authHeaders()
 * picks the bearer token; rpc, uploadRequest, getPublicUrl and invokeRequest all build on them.
 * upload and invoke first await the auth session, then build and send the request through http(),
 * turning a failed response into a BackendError.
 */
#include "SupabaseClient.h"
#include "CompositionRoot.h"

#include "AppConfig.h"
#include "AppVisibility.h"
#include "JsonText.h"
#include "LocalStore.h"
#include "SecretStore.h"

#include <QJsonDocument>

namespace korvana {

namespace {
// g_instance is what instance() returns; g_owned holds only a client that instance() built itself,
// never one installed through setInstance.
SupabaseClient *g_instance = nullptr;
SupabaseClient *g_owned = nullptr;

// Percent-encodes each segment on its own and rejoins them with '/', so slashes stay separators
// while spaces and other characters are escaped; empty segments are dropped, so "a//b c/" becomes
// "a/b%20c" and "/" becomes an empty string.
QString encodePath(const QString &path)
{
    QStringList parts;
    for (const QString &p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(QLatin1Char('/'));
}
} // namespace

SupabaseClient::SupabaseClient(const Options &options, QObject *parent)
    : QObject(parent)
    , m_url(options.url)
    , m_anonKey(options.anonKey)
{
    // A null store or secrets in Options falls back to the process-wide LocalStore and
    // SecretStore.
    m_auth = std::make_unique<AuthClient>(
        this, options.store ? options.store : &korvana::storage(), options.secrets ? options.secrets : &secretStore());
    m_auth->setAutoRefresh(options.autoRefresh);
    connect(&appVisibility(), &AppVisibility::visibleChanged, m_auth.get(), &AuthClient::setVisible);
    // With initialize off, the AuthClient is built but its initialize() is left for the caller.
    if (options.initialize)
        m_auth->initialize();
}

SupabaseClient::~SupabaseClient()
{
    // Clears the process-wide pointer only when it points here, so instance() builds a new client
    // instead of returning a dead one; another installed client is left alone.
    if (g_instance == this)
        g_instance = nullptr;
}

QUrl SupabaseClient::endpoint(const QString &path) const
{
    QUrl u = m_url;
    // Trailing slashes are stripped so a path starting with '/' joins with one slash: base path
    // "/api/" and "/functions/v1/f" give "/api/functions/v1/f". Reading FullyEncoded and setting
    // in TolerantMode keeps escapes like "%20" from being encoded again.
    QString base = u.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Paths arrive percent-encoded where they need it (storage object names).
    u.setPath(base + path, QUrl::TolerantMode);
    return u;
}

QList<QPair<QByteArray, QByteArray>> SupabaseClient::authHeaders() const
{
    // The session's access token when there is one, else the anon key; apikey carries the anon key
    // either way.
    const QString token = m_auth && !m_auth->accessToken().isEmpty() ? m_auth->accessToken() : m_anonKey;
    return { { "apikey", m_anonKey.toUtf8() }, { "Authorization", "Bearer " + token.toUtf8() } };
}

// An RPC is a POST to "rpc/<name>" with the arguments as compact JSON, so empty args still send
// "{}".
PostgrestBuilder SupabaseClient::rpc(const QString &name, const QJsonObject &args)
{
    PostgrestBuilder b(this, QStringLiteral("rpc/") + name);
    b.m_method = "POST";
    b.m_rpc = true;
    b.m_body = QJsonDocument(args).toJson(QJsonDocument::Compact);
    b.m_hasBody = true;
    return b;
}

SupabaseClient &SupabaseClient::instance()
{
    // A client built here is built from AppConfig's backend URL and anon key with the other
    // Options at their defaults, so it restores the stored session and refreshes automatically; it
    // is never deleted.
    if (!g_instance) {
        composition::lazyCreation("SupabaseClient");
        const host::AppConfig &config = host::AppConfig::current();
        g_owned = new SupabaseClient({ config.backendUrl, config.backendAnonKey });
        g_instance = g_owned;
    }
    return *g_instance;
}

void SupabaseClient::setInstance(SupabaseClient *client)
{
    // Installs without taking ownership; passing null makes the next instance() build a fresh
    // client.
    g_instance = client;
}

// Storage

HttpRequest StorageBucket::uploadRequest(
    const QString &path, const QByteArray &bytes, const StorageUploadOptions &options) const
{
    // An upload is a POST of the raw bytes to the encoded bucket and path. After the auth headers
    // come Content-Type, cache-control as "max-age=<value>" (default options give "max-age=3600")
    // and x-upsert "true" or "false".
    HttpRequest r;
    r.method = "POST";
    QUrl u = m_client->endpoint(
        QStringLiteral("/storage/v1/object/") + encodePath(m_bucket) + QLatin1Char('/') + encodePath(path));
    r.url = u;
    r.headers = m_client->authHeaders();
    r.headers.append(qMakePair(QByteArray("Content-Type"), options.contentType.toUtf8()));
    r.headers.append(qMakePair(QByteArray("cache-control"), "max-age=" + options.cacheControl.toUtf8()));
    r.headers.append(qMakePair(QByteArray("x-upsert"), QByteArray(options.upsert ? "true" : "false")));
    r.body = bytes;
    return r;
}

// Parameters are taken by value so they live in the coroutine frame; references from the caller
// could be gone after the first co_await.
static QCoro::Task<StorageResult> runUpload(SupabaseClient *client, StorageBucket bucket, QString bucketName,
    QString path, QByteArray bytes, StorageUploadOptions options)
{
    // The session wait comes before the request is built, so authHeaders picks up a refreshed
    // access token.
    co_await client->auth().getSession();
    const HttpResponse res = co_await http().send(bucket.uploadRequest(path, bytes, options));
    StorageResult out;
    // With a status the error is read from the body; status 0 means no HTTP answer, so the network
    // error text, or a fixed message when that is empty, is used.
    if (!res.ok()) {
        out.error = res.status
            ? BackendError::fromBody(res.body, res.status)
            : BackendError(res.networkError.isEmpty() ? QStringLiteral("Network request failed") : res.networkError);
        co_return out;
    }
    const QJsonObject o = QJsonDocument::fromJson(res.body).object();
    out.path = path;
    // fullPath is the server's "Key" field; when it is absent, or the body is not a JSON object,
    // it falls back to "bucket/path", e.g. "payment/a.jpg".
    out.fullPath = o.value(QStringLiteral("Key")).toString(bucketName + QLatin1Char('/') + path);
    co_return out;
}

QCoro::Task<StorageResult> StorageBucket::upload(
    const QString &path, const QByteArray &bytes, const StorageUploadOptions &options) const
{
    // Passes *this by value so the coroutine keeps its own bucket after the caller's StorageBucket
    // is gone.
    return runUpload(m_client, *this, m_bucket, path, bytes, options);
}

QString StorageBucket::getPublicUrl(const QString &path) const
{
    // Needs no request or token: only the base URL, the public object prefix and the encoded
    // bucket and path.
    return m_client
        ->endpoint(
            QStringLiteral("/storage/v1/object/public/") + encodePath(m_bucket) + QLatin1Char('/') + encodePath(path))
        .toString(QUrl::FullyEncoded);
}

// Functions

HttpRequest FunctionsApi::invokeRequest(const QString &name, const QJsonValue &body, const QByteArray &method) const
{
    HttpRequest r;
    r.method = method;
    r.url = m_client->endpoint(QStringLiteral("/functions/v1/") + name);
    r.headers = m_client->authHeaders();
    r.retryTransient = false;
    // Objects and arrays go as compact JSON, strings as text/plain; null, numbers and booleans
    // send no body and no Content-Type.
    if (body.isObject() || body.isArray()) {
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        r.body = json::compact(body);
    } else if (body.isString()) {
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
        r.body = body.toString().toUtf8();
    }
    return r;
}

static QCoro::Task<FunctionResult> runInvoke(
    SupabaseClient *client, FunctionsApi api, QString name, QJsonValue body, QByteArray method)
{
    // The request is made after the session wait so it carries the refreshed token.
    co_await client->auth().getSession();
    const HttpResponse res = co_await http().send(api.invokeRequest(name, body, method));
    FunctionResult out;
    // Status 0 means no HTTP response arrived at all, reported as FunctionsFetchError.
    if (res.status == 0) {
        out.error = BackendError(
            QStringLiteral("Failed to send a request to the Edge Function"), QStringLiteral("FunctionsFetchError"));
        co_return out;
    }
    // fromBody keeps the function's own error answer in the error's body, while code and message
    // are overwritten with fixed values.
    if (!res.ok()) {
        BackendError e = BackendError::fromBody(res.body, res.status);
        e.code = QStringLiteral("FunctionsHttpError");
        e.message = QStringLiteral("Edge Function returned a non-2xx status code");
        out.error = e;
        co_return out;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(res.body, &err);
    // JSON that parses becomes an object or array value; anything that fails to parse is kept as
    // the response text.
    if (err.error == QJsonParseError::NoError)
        out.data = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    else
        out.data = QString::fromUtf8(res.body);
    co_return out;
}

QCoro::Task<FunctionResult> FunctionsApi::invoke(
    const QString &name, const QJsonValue &body, const QByteArray &method) const
{
    return runInvoke(m_client, *this, name, body, method);
}

} // namespace korvana
