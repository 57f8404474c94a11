/*
 * Builds the process's one configuration record from the build info and the settings, checks the
 * backend URL, the anonymous key and the update key, and derives the update endpoint and the two
 * content security policies from the result. AppConfig::build fills a local record and copies it
 * out only once every check has passed, so a failed build leaves the caller's record unchanged.
 * The record is held in file-level state: setCurrent stores it, and current() builds one on first
 * use when setCurrent has not run yet. Both policy builders read only the CspHosts part of the
 * record, which build fills before calling them.
 */
#include "AppConfig.h"

#include "Settings.h"
#include "korvana/buildinfo.h"

#include <QRegularExpression>

namespace korvana::host {

namespace {

// The process's record, and whether it has been filled yet, either by setCurrent or by current's
// build on first use.
AppConfig g_current;
bool g_haveCurrent = false;

QStringList splitHosts(const QString &text)
{
    // Splits on any run of blanks or commas and drops empty pieces, so "a, b  c," gives three
    // hosts and an empty setting gives an empty list.
    return text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

// "https://host:port" for a URL, without path or credentials.
QString origin(const QUrl &url, const QString &scheme)
{
    QString s = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        s += QLatin1Char(':') + QString::number(url.port());
    return s;
}

} // namespace

// Hosts that hold a single value are skipped when they are empty. List hosts are appended as they
// stand, so an empty list adds nothing to its directive.
QString buildContentSecurityPolicy(const CspHosts &hosts)
{
    const QString self = QStringLiteral("'self'");
    const QString assets = QString::fromLatin1(webAssetScheme) + QLatin1Char(':');
    const QString files = QString::fromLatin1(fileAssetScheme) + QLatin1Char(':');

    // The backend over https and, for realtime, wss. A plain-http backend (the local service on
    // loopback) is allowed as http/ws, or the pages could not reach it at all.
    QStringList backend;
    // A backend that is invalid or has no host adds no origins, and connect-src then holds only
    // the other sources.
    if (hosts.backend.isValid() && !hosts.backend.host().isEmpty()) {
        const bool plain = hosts.backend.scheme() == QLatin1String("http");
        backend << origin(hosts.backend, plain ? QStringLiteral("http") : QStringLiteral("https"))
                << origin(hosts.backend, plain ? QStringLiteral("ws") : QStringLiteral("wss"));
    }

    QStringList connect { self, assets };
    connect << backend;
    if (!hosts.website.isEmpty())
        connect << hosts.website;
    connect << hosts.errorReporting;
    if (!hosts.oauthToken.isEmpty())
        connect << hosts.oauthToken;

    QStringList style { self, QStringLiteral("'unsafe-inline'") };
    if (!hosts.cdn.isEmpty())
        style << hosts.cdn;

    QStringList frame { self };
    frame << hosts.videoEmbed;
    if (!hosts.website.isEmpty())
        frame << hosts.website;

    const QStringList directives {
        QStringLiteral("default-src ") + QStringList { self, assets, files }.join(QLatin1Char(' ')),
        QStringLiteral("connect-src ") + connect.join(QLatin1Char(' ')),
        QStringLiteral("script-src ")
            + QStringList { self, assets, files, QStringLiteral("'wasm-unsafe-eval'") }.join(QLatin1Char(' ')),
        QStringLiteral("style-src ") + style.join(QLatin1Char(' ')),
        QStringLiteral("img-src 'self' ") + files + QStringLiteral(" data: blob: https:"),
        QStringLiteral("font-src 'self' data: https:"),
        QStringLiteral("media-src 'self' blob: data: https:"),
        QStringLiteral("frame-src ") + frame.join(QLatin1Char(' ')),
        QStringLiteral("object-src 'none'"),
        QStringLiteral("base-uri 'self'"),
        QStringLiteral("form-action 'self' https:"),
    };
    // The directives are joined by "; " with no trailing separator, so the directive order of the
    // list is the order in the text.
    return directives.join(QStringLiteral("; "));
}

QString buildGeneratedPagePolicy(const CspHosts &hosts)
{
    QStringList images { QStringLiteral("'self'"), QStringLiteral("data:"), QStringLiteral("blob:") };
    if (hosts.backend.isValid() && !hosts.backend.host().isEmpty())
        images << origin(hosts.backend, hosts.backend.scheme()) + QStringLiteral("/storage/v1/object/public/");
    const QStringList directives {
        QStringLiteral("default-src 'none'"),
        QStringLiteral("script-src 'self' 'unsafe-inline'"),
        QStringLiteral("style-src 'self' 'unsafe-inline'"),
        QStringLiteral("font-src 'self' data:"),
        QStringLiteral("img-src ") + images.join(QLatin1Char(' ')),
        QStringLiteral("media-src 'self' data: blob:"),
        QStringLiteral("connect-src 'self'"),
        QStringLiteral("frame-src 'none'"),
        QStringLiteral("object-src 'none'"),
        QStringLiteral("base-uri 'none'"),
        QStringLiteral("form-action 'none'"),
    };
    return directives.join(QStringLiteral("; "));
}

bool AppConfig::build(AppConfig *out, QString *error)
{
    // The record is built in a local and copied to `out` only at the end, so each early return
    // leaves `out` as it was.
    AppConfig c;
    c.productName = QString::fromUtf8(buildinfo::productName);
    c.version = QString::fromUtf8(buildinfo::version);
    c.identifier = QString::fromUtf8(buildinfo::identifier);
    c.appEnv = QString::fromUtf8(buildinfo::appEnv);
    c.frontEntry = QStringLiteral("index.html");
    c.deepLinkSchemes = { QString::fromUtf8(buildinfo::scheme) };

    QString backendText
        = setting(QStringLiteral("backend/url"), "KORVANA_BACKEND_URL", QStringLiteral(KORVANA_DEFAULT_BACKEND_URL));
    while (backendText.endsWith(QLatin1Char('/')))
        backendText.chop(1);
    c.backendUrl = QUrl(backendText, QUrl::StrictMode);
    const QString backendScheme = c.backendUrl.scheme();
    // The URL is rejected when it does not parse in strict mode, when it has no host, or when its
    // scheme is neither http nor https.
    if (!c.backendUrl.isValid() || c.backendUrl.host().isEmpty()
        || (backendScheme != QLatin1String("https") && backendScheme != QLatin1String("http"))) {
        *error = QStringLiteral("invalid backend URL: ") + backendText;
        return false;
    }
    c.backendAnonKey = setting(
        QStringLiteral("backend/anonKey"), "KORVANA_BACKEND_ANON_KEY", QStringLiteral(KORVANA_DEFAULT_BACKEND_ANON_KEY))
                           .trimmed();
    // The key is trimmed first, and then any control character or space (0x00 to 0x20) anywhere in
    // it makes it unusable, as does an empty key.
    if (c.backendAnonKey.isEmpty() || c.backendAnonKey.contains(QRegularExpression(QStringLiteral("[\\x00-\\x20]")))) {
        *error = QStringLiteral("invalid backend anonymous key: it must be one token without blanks");
        return false;
    }
    c.googleWebClientId = setting(QStringLiteral("google/webClientId"), "KORVANA_GOOGLE_WEB_CLIENT_ID");
    c.errorReportingDsn = setting(QStringLiteral("reporting/dsn"), "KORVANA_ERROR_REPORTING_DSN");

    QString base = c.backendUrl.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    c.updateEndpoint = QUrl(base + QStringLiteral("/functions/v1/desktop-update-manifest"));

    c.updatePublicKey = setting(QStringLiteral("updater/publicKey"), "KORVANA_UPDATE_PUBLIC_KEY").trimmed();
    // An empty key skips the check. A non-empty key must be exactly 152 characters long and must
    // decode as Base64 without any error.
    if (!c.updatePublicKey.isEmpty()) {
        const QByteArray decoded
            = QByteArray::fromBase64(c.updatePublicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (c.updatePublicKey.size() != 152 || decoded.isEmpty()) {
            *error = QStringLiteral("invalid update public key: expected the Base64 text of a minisign key file "
                                    "(152 characters)");
            return false;
        }
    }

    c.supportPhone = setting(QStringLiteral("support/phone"), "KORVANA_SUPPORT_PHONE", QStringLiteral("9779800000000"));

    // The hosts are gathered only after the backend URL has passed its check, and both policies
    // are built from this same set.
    c.cspHosts.backend = c.backendUrl;
    c.cspHosts.website
        = setting(QStringLiteral("web/site"), "KORVANA_WEBSITE_URL", QStringLiteral("https://korvana.com"));
    c.cspHosts.cdn = setting(QStringLiteral("web/cdn"), "KORVANA_CDN_HOST", QStringLiteral("https://cdn.jsdelivr.net"));
    c.cspHosts.errorReporting = splitHosts(setting(QStringLiteral("web/errorReportingHosts"),
        "KORVANA_ERROR_REPORTING_HOSTS", QStringLiteral("https://*.ingest.sentry.io")));
    c.cspHosts.oauthToken = setting(QStringLiteral("web/oauthTokenHost"), "KORVANA_OAUTH_TOKEN_HOST",
        QStringLiteral("https://oauth2.googleapis.com"));
    c.cspHosts.videoEmbed = splitHosts(setting(QStringLiteral("web/videoEmbedHosts"), "KORVANA_VIDEO_EMBED_HOSTS",
        QStringLiteral("https://www.youtube.com https://www.youtube-nocookie.com")));
    c.contentSecurityPolicy = buildContentSecurityPolicy(c.cspHosts);
    c.generatedPagePolicy = buildGeneratedPagePolicy(c.cspHosts);

    *out = c;
    return true;
}

// If build fails here, its error is discarded and g_current keeps the default-constructed record
// with empty fields. The flag is still set, so the build is not tried again.
const AppConfig &AppConfig::current()
{
    // Programs that never ran main()'s start-up (tests) get the record built from their settings.
    if (!g_haveCurrent) {
        QString ignored;
        build(&g_current, &ignored);
        g_haveCurrent = true;
    }
    return g_current;
}

// Overwrites any record that current() built earlier. References already returned by current()
// point at g_current, so their holders see the new values.
void AppConfig::setCurrent(const AppConfig &config)
{
    g_current = config;
    g_haveCurrent = true;
}

} // namespace korvana::host
