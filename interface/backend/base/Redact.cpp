/*
 * Keeps a mutex-guarded set of registered secrets and rewrites text by replacing each one with
 * "[redacted]". It then masks JWT-shaped strings and the token after "Bearer".
 */
#include "Redact.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace korvana::redact {

namespace {
QMutex g_mutex;
QSet<QString> &secrets()
{
    static QSet<QString> s;
    return s;
}
} // namespace

void registerSecret(const QString &secret)
{
    // Shorter strings are silently ignored, so unregistering them does nothing either.
    if (secret.size() < 8)
        return; // too short to be a secret worth hiding, and would mangle ordinary text
    QMutexLocker lock(&g_mutex);
    secrets().insert(secret);
}

void unregisterSecret(const QString &secret)
{
    QMutexLocker lock(&g_mutex);
    secrets().remove(secret);
}

QString apply(const QString &text)
{
    QString out = text;
    {
        QMutexLocker lock(&g_mutex);
        for (const QString &s : std::as_const(secrets()))
            out.replace(s, QStringLiteral("[redacted]"));
    }
    static const QRegularExpression jwt(QStringLiteral(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"));
    static const QRegularExpression bearer(
        QStringLiteral(R"((Bearer\s+)[^\s"',]+)"), QRegularExpression::CaseInsensitiveOption);
    out.replace(jwt, QStringLiteral("[redacted]"));
    // The \1 keeps "Bearer " and its whitespace: "Bearer abc123," becomes "Bearer [redacted],",
    // since the token ends at whitespace, a quote or a comma.
    out.replace(bearer, QStringLiteral("\\1[redacted]"));
    return out;
}

} // namespace korvana::redact
