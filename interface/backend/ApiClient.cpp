/*
 * Sends one JSON HTTP request through the shared transport and turns the answer into an ApiResult.
 * It adds a bearer token when the provider returns a non-empty one, and a JSON body only for
 * objects or arrays. Any object or array in the response is parsed into data. Failures get a
 * BackendError: it is built from the body when a status came back, and from a time-out or network
 * message when the status is 0. Each failure is also sent to the error reporter. instance()
 * creates one client on first use and keeps it for the rest of the program.
 */
#include "ApiClient.h"
#include "CompositionRoot.h"

#include "CoroSafe.h"
#include "ErrorReporter.h"
#include "HttpTransport.h"
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvana {

namespace {
// Status 0 means no response arrived, so it is recorded as "network-error". The URL drops its
// query before it is reported.
void reportFailure(const QByteArray &method, const QUrl &url, int status, bool timedOut, const QString &message)
{
    sentry::Context ctx;
    ctx.tags = detail::tags(QStringLiteral("api-client"), QStringLiteral("api-request-failed"));
    ctx.extra = { { QStringLiteral("method"), QString::fromLatin1(method) },
        { QStringLiteral("url"), url.toString(QUrl::RemoveQuery) },
        { QStringLiteral("status"), status ? QVariant(status) : QVariant(QStringLiteral("network-error")) },
        { QStringLiteral("timedOut"), timedOut } };
    sentry::logError(message, ctx);
}
} // namespace

ApiClient::ApiClient(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<ApiResult> ApiClient::request(QByteArray method, QUrl url, QJsonValue body)
{
    HttpRequest req;
    req.method = method;
    req.url = url;
    req.timeoutMs = m_timeoutMs;
    req.retryTransient = false;
    req.headers = detail::headers("Accept", "application/json");
    // With no provider set, or a provider that returns an empty string, the request goes out
    // without an Authorization header.
    if (m_token) {
        const QString token = m_token();
        if (!token.isEmpty())
            req.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    }
    // Null or scalar bodies send neither a body nor a Content-Type; only objects and arrays are
    // serialised.
    if (body.isObject() || body.isArray()) {
        req.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        req.body = json::compact(body);
    }
    const HttpResponse res = co_await http().send(req);
    ApiResult out;
    out.status = res.status;
    const QJsonDocument doc = QJsonDocument::fromJson(res.body);
    // data is filled on failure too, so callers can read an error body. A scalar or non-JSON
    // answer leaves it as a null QJsonValue.
    out.data = doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
    if (!res.ok()) {
        // With the default limit, a time-out reads "timeout of 30000ms exceeded"; a non-zero
        // status takes its message from the response body.
        BackendError e = res.status
            ? BackendError::fromBody(res.body, res.status)
            : BackendError(res.timedOut ? QStringLiteral("timeout of %1ms exceeded").arg(m_timeoutMs)
                                        : QStringLiteral("Network Error"));
        e.hasResponseStatus = res.status != 0;
        e.timedOut = res.timedOut;
        reportFailure(method, url, res.status, res.timedOut, e.message);
        out.error = e;
    }
    co_return out;
}

ApiClient &ApiClient::instance()
{
    // The comma operator calls lazyCreation once, just before the one client is built; that client
    // is never deleted.
    static ApiClient *c = (composition::lazyCreation("ApiClient"), new ApiClient());
    return *c;
}

} // namespace korvana
