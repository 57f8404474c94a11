/*
 * Implements the test client's HTTP calls through Qt's network stack and turns each asynchronous
 * reply into a synchronous HttpReply by running a local event loop. Every request carries the
 * stored API key and bearer token, followed by the caller's extra headers. signIn replaces the
 * token with the session's access token, so later calls act as that user. HttpReply's accessors
 * decode the stored body anew on each call.
 */
#include "ServiceClient.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace korvana::test {

QByteArray HttpReply::header(const QByteArray &name) const
{
    // Returns the first header whose name matches regardless of case, or an empty array when none
    // does.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QJsonValue HttpReply::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    // A body that is neither an object nor an array, such as a bare 37 or true, is wrapped in
    // brackets; "[37]" then parses as an array whose first element becomes the result.
    return QJsonValue::fromVariant(QJsonDocument::fromJson("[" + body + "]").array().at(0).toVariant());
}

ServiceClient::ServiceClient(const LocalService &service)
    : m_base(service.baseUrl())
    , m_apiKey(service.anonKey())
    , m_token(service.anonKey())
{
}

HttpReply ServiceClient::send(const QByteArray &method, const QString &path, const QByteArray &body,
    const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // path is appended to the base URL as is, query string included.
    QNetworkRequest req(QUrl(m_base + path));
    if (!m_apiKey.isEmpty())
        req.setRawHeader("apikey", m_apiKey.toUtf8());
    if (!m_token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Extra headers are set last, so they override the apikey, Authorization or Content-Type set
    // above.
    for (const auto &h : headers)
        req.setRawHeader(h.first, h.second);
    // HEAD through sendCustomRequest would wait for a body that never comes.
    QNetworkReply *reply = method == "HEAD" ? m_nam.head(req) : m_nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends when the reply finishes or after 30 seconds, whichever comes first.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.headers = reply->rawHeaderPairs();
    // The reply is freed later, once control returns to an event loop, rather than at once.
    reply->deleteLater();
    return out;
}

bool ServiceClient::signIn(const QString &email, const QString &password)
{
    const HttpReply r = post(QStringLiteral("/auth/v1/token?grant_type=password"),
        QJsonDocument(QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("password"), password } })
            .toJson(QJsonDocument::Compact));
    // Any status but 200 leaves the current token and user id untouched.
    if (r.status != 200)
        return false;
    m_token = r.object().value(QStringLiteral("access_token")).toString();
    m_userId = r.object().value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    return !m_token.isEmpty();
}

} // namespace korvana::test
