#pragma once

// The client's one QNetworkAccessManager and the request loop every backend call goes through.
//
//   HttpRequest req{"GET", url, headers, {}};
//   HttpResponse res = co_await korvana::http().send(req);
//
// GET, HEAD and OPTIONS answered 503 or 520 are retried at most 3 times after 1 s, 2 s, 4 s
// (doubling, capped at 30 s); everything else is sent once. Waits go through korvana::Clock.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <QCoroTask>

#include <functional>

namespace korvana {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 0; // 0: none
    bool retryTransient = true; // the 503/520 rule for GET, HEAD and OPTIONS

    QByteArray header(const QByteArray &name) const;
};

struct HttpResponse {
    int status = 0; // 0: no answer (network error or time-out)
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString networkError;
    bool timedOut = false;
    int attempts = 0;

    QByteArray header(const QByteArray &name) const;
    bool ok() const { return status >= 200 && status < 300; }
};

class HttpTransport : public QObject {
    Q_OBJECT
public:
    explicit HttpTransport(QObject *parent = nullptr);

    QNetworkAccessManager *manager() { return &m_nam; }
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Requests sent and not yet answered (one waiting to be retried is not counted).
    int inFlight() const { return m_inFlight; }

    static int retryDelayMs(int attempt); // 1000, 2000, 4000, ... capped at 30 000
    static bool isRetryable(const QByteArray &method, int status);

signals:
    // Every request that leaves, retries included (tests count attempts and audit what was asked).
    void requestSent(const QByteArray &method, const QUrl &url, const QByteArray &body);

private:
    QCoro::Task<HttpResponse> sendOnce(const HttpRequest &request);
    QNetworkAccessManager m_nam;
    int m_inFlight = 0;
};

HttpTransport &http();

// Waits `ms` on korvana::Clock (a manual clock in tests).
QCoro::Task<void> clockDelay(int ms);

} // namespace korvana
