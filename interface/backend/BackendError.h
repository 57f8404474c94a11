#pragma once

// The one error type of backend calls: the service's {code, message, details, hint} plus the HTTP status.
//
//   if (res.error && res.error->code == "PGRST116") ... // nothing found
//   throw *res.error; // inside a query function: the query cache turns it into the query's error state
//
// `hasResponseStatus` marks errors that carry an HTTP response in the sense of the query cache's
// "no retry on 400–499" rule (the generic HTTP client). Errors of the backend client report their status
// but do not set it, so a failed backend query is retried.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <string>

namespace korvana {

class BackendError : public std::exception {
public:
    QString code;
    QString message;
    QString details;
    QString hint;
    int status = 0; // HTTP status, 0 when the request never got an answer
    bool hasResponseStatus = false;
    bool timedOut = false;
    QByteArray body; // the raw answer body (server functions report their own fields in it)

    BackendError() = default;
    BackendError(QString message, QString code = {}, int status = 0);

    // Reads {code, message, details, hint} (also auth's {error, error_description, msg}) from a body.
    static BackendError fromBody(const QByteArray &body, int status);

    bool isRefreshTokenDead() const; // "Refresh Token", "refresh_token_not_found", "invalid_grant"
    QJsonObject toJson() const;
    QVariantMap toVariantMap() const { return toJson().toVariantMap(); }
    QString toString() const;

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

} // namespace korvana
