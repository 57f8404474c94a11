/*
 * Loads the app's settings lazily. Compiled-in defaults are overridden by an INI file in the
 * user's config folder, and that in turn by environment variables. get() builds the settings on
 * first use, and reload() rebuilds them from scratch with the same order.
 */
#include "Env.h"

#include <korvana/buildinfo.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace korvana {

namespace {
std::unique_ptr<Env> &current()
{
    static std::unique_ptr<Env> env;
    return env;
}

QString fromEnv(const char *name, const QString &fallback)
{
    // An empty variable counts as unset, so it cannot clear a value.
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromUtf8(v);
}
} // namespace

Env Env::load()
{
    Env e;
    e.appEnv = fromEnv("APP_ENV", QStringLiteral("production"));
    e.name = fromEnv("NAME", QStringLiteral("KorVana"));
    e.scheme = fromEnv("SCHEME", QStringLiteral("korvana"));
    e.version = QString::fromLatin1(buildinfo::version);

    QString url = QStringLiteral(KORVANA_DEFAULT_BACKEND_URL);
    QString key = QStringLiteral(KORVANA_DEFAULT_BACKEND_ANON_KEY);

    const QString conf = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/korvana/korvana.conf");
    // Without the file, the reporting DSN and Google client id start empty, and only environment
    // variables can set them.
    if (QFile::exists(conf)) {
        QSettings s(conf, QSettings::IniFormat);
        url = s.value(QStringLiteral("backend/url"), url).toString();
        key = s.value(QStringLiteral("backend/anonKey"), key).toString();
        e.sentryDsn = s.value(QStringLiteral("reporting/dsn")).toString();
        e.googleWebClientId = s.value(QStringLiteral("google/webClientId")).toString();
    }
    url = fromEnv("KORVANA_BACKEND_URL", url);
    key = fromEnv("KORVANA_BACKEND_ANON_KEY", key);
    e.sentryDsn = fromEnv("SENTRY_DSN", e.sentryDsn);
    e.googleWebClientId = fromEnv("GOOGLE_WEB_CLIENT_ID", e.googleWebClientId);

    // Every trailing slash is removed, so a URL ending in two slashes loses both.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    e.backendUrl = QUrl(url);
    e.backendAnonKey = key;
    return e;
}

const Env &Env::get()
{
    if (!current())
        current() = std::make_unique<Env>(load());
    return *current();
}

void Env::reload()
{
    current() = std::make_unique<Env>(load());
}

} // namespace korvana
