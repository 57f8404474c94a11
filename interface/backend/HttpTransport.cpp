/*
 * Sends HTTP requests as coroutines through one process-wide QNetworkAccessManager, retrying
 * transient failures of read-only methods. send() loops over sendOnce(), stamps each result with
 * its attempt count and waits between attempts with clockDelay(), which runs on korvana::Clock.
 * sendOnce() builds the QNetworkRequest, emits requestSent, awaits the reply while counting it in
 * m_inFlight, then copies status, body and headers into an HttpResponse.
 */
#include "HttpTransport.h"

#include "LogCategories.h"

#include "Clock.h"
#include "SignalAwait.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

#include <algorithm>

namespace korvana {

namespace {
// Header names match case-insensitively, and the first match wins. A header that is absent gives a
// null QByteArray.
QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &list, const QByteArray &name)
{
    for (const auto &h : list)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}
} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
{
}

int HttpTransport::retryDelayMs(int attempt)
{
    // Doubles from one second: attempt 0 gives 1000, 1 gives 2000, 2 gives 4000, and 5 gives 32
    // 000, which is capped to 30 000. Holding the shift at 20 keeps 1000 << attempt well inside
    // qint64 for any attempt.
    return int(std::min<qint64>(1000LL << std::min(attempt, 20), 30'000));
}

bool HttpTransport::isRetryable(const QByteArray &method, int status)
{
    const bool idempotent = method == "GET" || method == "HEAD" || method == "OPTIONS";
    // Methods such as POST are never retried, even on 503, because sending them twice could repeat
    // their effect.
    return idempotent && (status == 503 || status == 520);
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    constexpr int kMaxRetries = 3;
    HttpResponse res;
    for (int attempt = 0;; ++attempt) {
        res = co_await sendOnce(request);
        res.attempts = attempt + 1;
        // Attempts 0 to 3 allow at most four sends, and the last answer is returned whatever its
        // status. With retryTransient off, the first answer is final. No delay follows the final
        // attempt.
        if (!request.retryTransient || attempt >= kMaxRetries || !isRetryable(request.method, res.status))
            break;
        co_await clockDelay(retryDelayMs(attempt));
    }
    co_return res;
}

QCoro::Task<HttpResponse> HttpTransport::sendOnce(const HttpRequest &request)
{
    emit requestSent(request.method, request.url, request.body);

    QNetworkRequest req(request.url);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    if (request.timeoutMs > 0)
        req.setTransferTimeout(request.timeoutMs);
    // With manual redirects, a 3xx comes back as the response itself instead of being followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = nullptr;
    if (request.method == "GET")
        reply = m_nam.get(req);
    else if (request.method == "HEAD")
        reply = m_nam.head(req);
    else
        reply = m_nam.sendCustomRequest(req, request.method, request.body);

    ++m_inFlight;
    {
        // Also when the waiting coroutine is destroyed before the answer.
        const auto answered = qScopeGuard([this] { --m_inFlight; });
        co_await reply;
    }

    HttpResponse res;
    // Status 0 means no HTTP answer arrived, such as a connection failure or a time-out.
    res.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    res.body = reply->readAll();
    res.headers = reply->rawHeaderPairs();
    if (res.status == 0) {
        res.networkError = reply->errorString();
        // A transfer time-out can surface as either error code, so both count as timed out.
        res.timedOut
            = reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError;
        // The query string is stripped before logging.
        qCWarning(log::lcHttp).noquote() << request.method << request.url.toString(QUrl::RemoveQuery)
                                         << "failed:" << res.networkError;
    } else {
        qCDebug(log::lcHttp).noquote() << request.method << request.url.toString(QUrl::RemoveQuery) << res.status;
    }
    reply->deleteLater();
    co_return res;
}

HttpTransport &http()
{
    // Created on first use and not deleted in this file.
    static HttpTransport *t = new HttpTransport();
    return *t;
}

QCoro::Task<void> clockDelay(int ms)
{
    // A non-positive delay returns without starting a timer.
    if (ms <= 0)
        co_return;
    ClockTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(ms);
    timer.start();
    // The timer lives in the coroutine frame, so destroying the waiting coroutine also stops the
    // timer.
    co_await signalOf(&timer, &ClockTimer::timeout);
}

} // namespace korvana
