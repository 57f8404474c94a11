/*
 * Converts auth sessions between the service's JSON token answer, a stored record without tokens,
 * and the map handed to QML. fromTokenAnswer fills in defaults for missing fields. toStoredJson
 * and fromStoredJson carry only non-secret fields, so a restored session has an empty access token
 * and isNull() reports true.
 */
#include "AuthSession.h"

namespace korvana {

AuthUser AuthUser::fromJson(const QJsonObject &o)
{
    AuthUser u;
    u.id = o.value(QStringLiteral("id")).toString();
    u.email = o.value(QStringLiteral("email")).toString();
    u.raw = o;
    return u;
}

AuthSession AuthSession::fromTokenAnswer(const QJsonObject &o, qint64 nowMs)
{
    AuthSession s;
    s.accessToken = o.value(QStringLiteral("access_token")).toString();
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    s.tokenType = o.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    s.expiresIn = o.value(QStringLiteral("expires_in")).toInteger(3600);
    s.expiresAt = o.value(QStringLiteral("expires_at")).toInteger(0);
    // Without expires_at, expiry is derived from now plus expires_in. Example: nowMs 1700000000500
    // with the default 3600 gives 1700000000 + 3600 = 1700003600 seconds, with the milliseconds
    // truncated.
    if (s.expiresAt <= 0)
        s.expiresAt = nowMs / 1000 + s.expiresIn;
    s.providerToken = o.value(QStringLiteral("provider_token")).toString();
    s.providerRefreshToken = o.value(QStringLiteral("provider_refresh_token")).toString();
    s.user = AuthUser::fromJson(o.value(QStringLiteral("user")).toObject());
    return s;
}

QJsonObject AuthSession::toStoredJson() const
{
    // An empty raw user record is stored as just id and email, so the stored record still names
    // the user.
    return { { QStringLiteral("token_type"), tokenType }, { QStringLiteral("expires_in"), expiresIn },
        { QStringLiteral("expires_at"), expiresAt },
        { QStringLiteral("user"),
            user.raw.isEmpty()
                ? QJsonObject { { QStringLiteral("id"), user.id }, { QStringLiteral("email"), user.email } }
                : user.raw } };
}

AuthSession AuthSession::fromStoredJson(const QJsonObject &o)
{
    AuthSession s;
    s.tokenType = o.value(QStringLiteral("token_type")).toString(QStringLiteral("bearer"));
    s.expiresIn = o.value(QStringLiteral("expires_in")).toInteger();
    s.expiresAt = o.value(QStringLiteral("expires_at")).toInteger();
    s.user = AuthUser::fromJson(o.value(QStringLiteral("user")).toObject());
    return s;
}

QVariantMap AuthSession::toVariantMap() const
{
    if (isNull())
        return {};
    // hasProviderToken only tells whether a provider token exists; the token itself is left out.
    return { { QStringLiteral("expires_at"), expiresAt }, { QStringLiteral("expires_in"), expiresIn },
        { QStringLiteral("token_type"), tokenType }, { QStringLiteral("hasProviderToken"), !providerToken.isEmpty() },
        { QStringLiteral("user"), user.raw.toVariantMap() } };
}

} // namespace korvana
