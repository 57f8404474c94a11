/*
 * Serves the program's embedded web files and run-time pages through a custom URL scheme, and
 * sends intercepted link clicks to an outside opener. registerWebSchemes registers the scheme
 * once, before any profile exists. installWebContent then gives each profile one AssetServer,
 * wired to the hooks, as the scheme's handler, and injects the link-click script. requestStarted
 * sends POSTs to the open endpoint to handleOpen and resolves GETs to files or generated pages,
 * and withPolicy stamps a policy on the HTML. A random token made per server is what ties the
 * injected script to handleOpen.
 */
#include "WebContent.h"

#include "LinkRule.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace korvana::host {

namespace {

constexpr char openPath[] = "/.korvana/open";
constexpr char generatedPrefix[] = ".korvana/page/";
constexpr char serverProperty[] = "_korvana_asset_server";

QString cleanAssetPath(const QString &path)
{
    // The '/' put in front makes the result come out as one rooted, normalised path, and the loop
    // then strips every leading slash so the result is relative to the root. For example
    // "a/./b//c" becomes "/a/b/c" and then "a/b/c"; an empty path becomes "".
    QString p = QDir::cleanPath(QLatin1Char('/') + path);
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}

} // namespace

void registerWebSchemes()
{
    // A scheme that is already registered comes back with the same name, so a repeat call returns
    // before registering again.
    if (QWebEngineUrlScheme::schemeByName(QByteArray(webAssetScheme)).name() == QByteArray(webAssetScheme))
        return;
    QWebEngineUrlScheme scheme(webAssetScheme);
    // Host syntax is used because webAssetUrl always puts a host in the URL.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(
        QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl webAssetUrl(const QString &path)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(webAssetScheme));
    url.setHost(QString::fromLatin1(webAssetHost));
    // The path always starts with exactly one slash: "notes//page.html" gives "/notes/page.html",
    // and an empty path gives "/".
    url.setPath(QLatin1Char('/') + cleanAssetPath(path));
    return url;
}

AssetServer::AssetServer(const QString &root, const QString &csp, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_root(root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root)
    , m_csp(csp)
{
    // 128 bits from the system generator, hex-encoded into 32 characters. linkClickScript embeds
    // the token and handleOpen compares each request against it.
    quint64 bits[2] = { QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64() };
    m_token = QByteArray(reinterpret_cast<const char *>(bits), sizeof bits).toHex();
}

AssetAnswer AssetServer::resolve(const QString &path) const
{
    QString p = cleanAssetPath(path);
    // Generated pages never reach the file lookup below. Their key is the text after the prefix
    // with ".html" dropped, so ".korvana/page/abc.html" gives "abc".
    if (p.startsWith(QLatin1String(generatedPrefix))) {
        // Never falls back to index.html: an expired page is a failed request.
        AssetAnswer answer;
        QString key = p.mid(int(qstrlen(generatedPrefix)));
        if (key.endsWith(QLatin1String(".html")))
            key.chop(5);
        // With no generated-page hook installed, every generated key counts as missing.
        const std::optional<QByteArray> page = m_generated ? m_generated(key) : std::nullopt;
        if (!page) {
            log(3, QStringLiteral("generated page %1 not found").arg(key));
            return answer;
        }
        answer.found = true;
        answer.asset = p;
        answer.mimeType = "text/html; charset=utf-8";
        // Generated pages carry m_generatedPolicy, not the policy used for files.
        answer.body = withPolicy(*page, m_generatedPolicy);
        return answer;
    }
    // The lookup order for "notes/page" is "notes/page", "notes/page.html",
    // "notes/page/index.html" and last "index.html". An empty path tries only "index.html".
    QStringList candidates;
    if (!p.isEmpty())
        candidates << p << p + QStringLiteral(".html") << p + QStringLiteral("/index.html");
    candidates << QStringLiteral("index.html");

    AssetAnswer answer;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString file = m_root + QLatin1Char('/') + candidates[i];
        // The isFile test skips folders. A file that exists but cannot be opened also falls
        // through to the log line and the next candidate.
        if (QFileInfo(file).isFile()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                answer.found = true;
                answer.asset = candidates[i];
                answer.body = f.readAll();
                break;
            }
        }
        // This runs only after a miss, because a success breaks out first. The last candidate's
        // miss is logged without a fallback.
        if (i + 1 < candidates.size())
            log(1, QStringLiteral("asset %1 not found; fallback to %2").arg(candidates[i], candidates[i + 1]));
        else
            log(1, QStringLiteral("asset %1 not found").arg(candidates[i]));
    }
    if (!answer.found)
        return answer;

    // The MIME type comes from the extension of the asset that answered, not from its content. For
    // example, "a.css" gives text/css.
    static const QMimeDatabase mimes;
    const QString mime = mimes.mimeTypeForFile(answer.asset, QMimeDatabase::MatchExtension).name();
    // Anything ending in .htm is also treated as HTML, so it gets the utf-8 type and the policy.
    if (mime == QLatin1String("text/html") || answer.asset.endsWith(QLatin1String(".htm"))) {
        answer.mimeType = "text/html; charset=utf-8";
        answer.body = withPolicy(answer.body, m_csp);
    } else if (mime == QLatin1String("text/css") || mime == QLatin1String("application/javascript")
        || mime == QLatin1String("text/javascript") || mime == QLatin1String("image/svg+xml")
        || mime == QLatin1String("application/json")) {
        // Text-like types get an explicit charset, as in "style.css" giving "text/css;
        // charset=utf-8".
        answer.mimeType = mime.toLatin1() + "; charset=utf-8";
    } else {
        answer.mimeType = mime.toLatin1();
    }
    return answer;
}

QByteArray AssetServer::withPolicy(const QByteArray &html, const QString &csp)
{
    // The policy is HTML-escaped so that a quote inside it cannot end the content attribute.
    const QByteArray meta
        = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + csp.toHtmlEscaped().toUtf8() + "\">";
    static const QRegularExpression head(
        QStringLiteral("<head(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression htmlTag(
        QStringLiteral("<html(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(html);
    // The first case puts the meta element directly after the first <head> opening tag. The
    // pattern needs whitespace or '>' after "head", so "<header>" does not match.
    QRegularExpressionMatch m = head.match(text);
    if (m.hasMatch()) {
        // capturedEnd counts UTF-16 units in the decoded text. Turning that prefix back into UTF-8
        // gives the byte offset in the original html. For example, one 'é' before "<head>" makes
        // the offset 7 bytes for 6 characters.
        const qsizetype at = QStringView(text).left(m.capturedEnd()).toUtf8().size();
        return html.left(at) + meta + html.mid(at);
    }
    m = htmlTag.match(text);
    if (m.hasMatch()) {
        const qsizetype at = QStringView(text).left(m.capturedEnd()).toUtf8().size();
        // When there is no head but there is an <html> tag, a new head holding only the meta
        // element goes right after that tag.
        return html.left(at) + "<head>" + meta + "</head>" + html.mid(at);
    }
    // When there is neither tag, the meta element is simply put in front of the body.
    return meta + html;
}

void AssetServer::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    // The open endpoint is checked before the GET-only rule because it is reached by POST.
    if (url.path() == QLatin1String(openPath)) {
        handleOpen(job);
        return;
    }
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const AssetAnswer answer = resolve(url.path());
    if (!answer.found) {
        log(4, QStringLiteral("no embedded asset answers ") + url.path());
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job, so it is freed with the job once the reply has been read.
    auto *buffer = new QBuffer(job);
    buffer->setData(answer.body);
    buffer->open(QIODevice::ReadOnly);
    job->reply(answer.mimeType, buffer);
}

void AssetServer::handleOpen(QWebEngineUrlRequestJob *job)
{
    // Only the link-click script knows the token; it runs in an isolated world the page cannot read.
    const QUrlQuery query(job->requestUrl());
    const QUrl initiator = job->initiator();
    // Only requests started by a page on this scheme and host may open links.
    const bool ownPage
        = initiator.scheme() == QLatin1String(webAssetScheme) && initiator.host() == QLatin1String(webAssetHost);
    // All three checks must pass: POST, a page of our own, and the exact token from
    // linkClickScript.
    if (job->requestMethod() != "POST" || !ownPage
        || query.queryItemValue(QStringLiteral("token")).toLatin1() != m_token) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrl target(query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded), QUrl::StrictMode);
    // A generated page's links leave only for the web.
    const bool webOnly = query.queryItemValue(QStringLiteral("rule")) == QLatin1String("web");
    const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
    // The target must pass the program's external-link rule. When rule=web it must also be http or
    // https.
    if (!isExternalLink(target) || (webOnly && !web)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // An empty text reply ends the script's request before the link is opened.
    auto *buffer = new QBuffer(job);
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/plain", buffer);
    // The signal fires for every accepted link. After it comes the opener hook when one is set,
    // otherwise the system default handler.
    emit openRequested(target);
    if (m_opener)
        m_opener(target);
    else
        QDesktopServices::openUrl(target);
}

void AssetServer::log(int level, const QString &message) const
{
    if (m_log)
        m_log(level, message);
}

QString AssetServer::linkClickScript() const
{
    // The placeholders are filled in order: %1 the open endpoint URL, %2 the token, %3 the allowed
    // schemes as a JS array literal (a list a,b becomes ["a","b"]), %4 the scheme, and %5 the
    // generated-page prefix. The listener runs in the capture phase and climbs from the click
    // target to the nearest <a>.
    return QStringLiteral(R"JS((function () {
    var endpoint = "%1";
    var token = "%2";
    var schemes = %3;
    var generated = location.protocol === "%4:" && location.pathname.indexOf("/%5") === 0;
    function open(href, rule) {
        var xhr = new XMLHttpRequest();
        xhr.open("POST", endpoint + "?token=" + token + "&url=" + encodeURIComponent(href) + (rule ? "&rule=" + rule : ""));
        xhr.send();
    }
    window.addEventListener("click", function (event) {
        var node = event.target;
        while (node && !(node.tagName && node.tagName.toLowerCase() === "a"))
            node = node.parentNode;
        if (!node)
            return;
        var href = node.href || "";
        var colon = href.indexOf(":");
        var scheme = colon < 1 ? "" : href.slice(0, colon).toLowerCase();
        if (generated) {
            // A link within the page (#part) scrolls; every other one is the host's to decide.
            var raw = node.getAttribute("href");
            if (raw === null || raw.charAt(0) === "#")
                return;
            event.preventDefault();
            if (event.isTrusted && (scheme === "http" || scheme === "https"))
                open(href, "web");
            return;
        }
        if (node.getAttribute("target") !== "_blank")
            return;
        if (schemes.indexOf(scheme) < 0)
            return;
        event.preventDefault();
        open(href, "");
    }, true);
})();)JS")
        .arg(webAssetUrl(QString::fromLatin1(openPath)).toString(), QString::fromLatin1(m_token),
            QStringLiteral("[\"") + externalLinkSchemes().join(QStringLiteral("\",\"")) + QStringLiteral("\"]"),
            QString::fromLatin1(webAssetScheme), QString::fromLatin1(generatedPrefix));
}

AssetServer *installWebContent(QWebEngineProfile *profile, const WebHooks &hooks)
{
    // The server pointer is kept as a property on the profile. A later call returns that server
    // and ignores the new hooks.
    if (auto *existing = profile->property(serverProperty).value<AssetServer *>())
        return existing;
    // The profile is the parent, so it owns and frees the server.
    auto *server = new AssetServer(hooks.assetRoot, hooks.contentSecurityPolicy, profile);
    server->setOpener(hooks.openExternally);
    server->setLogger(hooks.log);
    server->setGeneratedPages(hooks.generatedPage, hooks.generatedPagePolicy);
    profile->installUrlSchemeHandler(QByteArray(webAssetScheme), server);

    QWebEngineScript script;
    script.setName(QStringLiteral("korvana-link-click"));
    // The script runs at document creation, in the application world apart from page scripts, and
    // only in the top frame.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(server->linkClickScript());
    profile->scripts()->insert(script);

    profile->setProperty(serverProperty, QVariant::fromValue(server));
    return server;
}

} // namespace korvana::host

// This exported C symbol is the name the host looks up with korvanaWebContentInstallSymbol.
extern "C" Q_DECL_EXPORT bool korvana_webcontent_install_default(const korvana::host::WebHooks *hooks)
{
    if (!hooks)
        return false;
    // The scheme must be known before the first profile brings up the engine.
    korvana::host::registerWebSchemes();
    // installWebContent returns either an existing non-null server or a new one, so this is true
    // whenever hooks were given.
    return korvana::host::installWebContent(QWebEngineProfile::defaultProfile(), *hooks) != nullptr;
}
