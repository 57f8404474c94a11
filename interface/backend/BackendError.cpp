/*
 * Builds the backend error from an HTTP answer body. It folds the data service's {code, message,
 * details, hint} and the auth service's {error, error_description}, {msg} and error_code shapes
 * into one record. The record can be rendered as JSON, a one-line string or what(). A message is
 * always produced: from the body fields, else the first 500 bytes of the body, else a status text.
 */
#include "BackendError.h"

#include "JsonText.h"

namespace korvana {

BackendError::BackendError(QString message_, QString code_, int status_)
    : code(std::move(code_))
    , message(std::move(message_))
    , status(status_)
{
}

static QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isObject() || v.isArray())
        return QString::fromUtf8(json::compact(v));
    return {};
}

BackendError BackendError::fromBody(const QByteArray &body, int status)
{
    BackendError e;
    e.status = status;
    e.body = body;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        e.code = textOf(o.value(QStringLiteral("code")));
        e.message = textOf(o.value(QStringLiteral("message")));
        e.details = textOf(o.value(QStringLiteral("details")));
        e.hint = textOf(o.value(QStringLiteral("hint")));
        // The auth service answers {error, error_description} or {code, msg}.
        if (o.contains(QStringLiteral("error")) && !o.value(QStringLiteral("error")).isObject()) {
            const QString err = textOf(o.value(QStringLiteral("error")));
            if (e.code.isEmpty() || e.code == QString::number(status))
                e.code = err;
            if (e.message.isEmpty())
                e.message = textOf(o.value(QStringLiteral("error_description")));
            if (e.message.isEmpty())
                e.message = err;
        }
        if (e.message.isEmpty())
            e.message = textOf(o.value(QStringLiteral("msg")));
        // error_code overrides any code read before.
        if (o.contains(QStringLiteral("error_code")))
            e.code = textOf(o.value(QStringLiteral("error_code")));
    }
    if (e.message.isEmpty())
        e.message = body.isEmpty() ? QStringLiteral("Request failed with status %1").arg(status)
                                   : QString::fromUtf8(body.left(500));
    return e;
}

bool BackendError::isRefreshTokenDead() const
{
    // Matching is case-sensitive and checks both message and code; a phrase found in either one
    // counts.
    for (const QString &s : { message, code })
        if (s.contains(QLatin1String("Refresh Token")) || s.contains(QLatin1String("refresh_token_not_found"))
            || s.contains(QLatin1String("invalid_grant")))
            return true;
    return false;
}

QJsonObject BackendError::toJson() const
{
    QJsonObject o { { QStringLiteral("code"), code.isEmpty() ? QJsonValue() : QJsonValue(code) },
        { QStringLiteral("message"), message },
        { QStringLiteral("details"), details.isEmpty() ? QJsonValue() : QJsonValue(details) },
        { QStringLiteral("hint"), hint.isEmpty() ? QJsonValue() : QJsonValue(hint) } };
    // Status 0 (no answer) is left out of both the JSON and the string.
    if (status)
        o.insert(QStringLiteral("status"), status);
    return o;
}

QString BackendError::toString() const
{
    QString s = message;
    if (!code.isEmpty())
        s = code + QStringLiteral(": ") + s;
    if (!details.isEmpty())
        s += QStringLiteral(" (") + details + QLatin1Char(')');
    if (status)
        s += QStringLiteral(" [HTTP %1]").arg(status);
    return s;
}

// The buffer is rebuilt on every call, so the returned pointer stays valid only until the next
// what() call on this object or its destruction.
const char *BackendError::what() const noexcept
{
    m_what = message.toStdString();
    return m_what.c_str();
}

} // namespace korvana
