#pragma once

// The generic JSON HTTP client (`client`): 30 s time-out; with the APIProvider on, "Bearer " and the
// current access token go with every request. Its errors carry the HTTP response status, so the query
// cache does not retry answers 400–499. Backend traffic goes through supabase(), not through this.
//
//   auto r = co_await apiClient().get(QUrl("https://…/x.json"));   // r.error / r.data

#include "BackendError.h"

#include <QJsonValue>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {

struct ApiResult {
    QJsonValue data;
    int status = 0;
    std::optional<BackendError> error;
};

class ApiClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30'000;
    explicit ApiClient(QObject *parent = nullptr);

    QCoro::Task<ApiResult> request(QByteArray method, QUrl url, QJsonValue body = {});
    QCoro::Task<ApiResult> get(QUrl url) { return request("GET", std::move(url)); }
    QCoro::Task<ApiResult> post(QUrl url, QJsonValue body) { return request("POST", std::move(url), std::move(body)); }

    // APIProvider: where the bearer token comes from (none: no Authorization header).
    void setTokenProvider(std::function<QString()> provider) { m_token = std::move(provider); }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static ApiClient &instance();

private:
    std::function<QString()> m_token;
    int m_timeoutMs = kTimeoutMs;
};

inline ApiClient &apiClient()
{
    return ApiClient::instance();
}
inline ApiClient &useApiClient()
{
    return ApiClient::instance();
}

} // namespace korvana
