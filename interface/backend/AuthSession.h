#pragma once

// A signed-in session as the auth service hands it out.

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace korvana {

struct AuthUser {
    QString id;
    QString email;
    QJsonObject raw; // the whole user record of the auth service

    bool isNull() const { return id.isEmpty(); }
    static AuthUser fromJson(const QJsonObject &o);
};

struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0; // seconds
    qint64 expiresAt = 0; // seconds since the epoch
    QString providerToken; // Google's token when the sign-in came from there
    QString providerRefreshToken;
    AuthUser user;

    bool isNull() const { return accessToken.isEmpty(); }
    bool isExpired(qint64 nowMs, qint64 marginMs = 0) const { return expiresAt * 1000 - marginMs <= nowMs; }

    // From a token answer of the auth service ({access_token, refresh_token, expires_in, user, …}).
    static AuthSession fromTokenAnswer(const QJsonObject &o, qint64 nowMs);
    // The record without secrets: what the plain local store keeps.
    QJsonObject toStoredJson() const;
    static AuthSession fromStoredJson(const QJsonObject &o);
    // For QML and the session context: tokens are left out.
    QVariantMap toVariantMap() const;
};

} // namespace korvana
