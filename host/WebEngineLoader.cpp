/*
 * Loads the web-content module on first need and hands it hooks that connect it to host
 * configuration, logging, external-link opening and an in-memory store of generated pages.
 * publishGeneratedPage files HTML under a random key in a bounded list, and generatedPage is the
 * lookup the module's asset server calls. ensureWebContent tries the load only once, and every
 * later call returns that first outcome. WebContentService exposes both to QML.
 */
#include "WebEngineLoader.h"

#include "AppConfig.h"
#include "ExternalLinks.h"
#include "LogSink.h"
#include "WebHooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLibrary>
#include <QQuickWindow>
#include <QRandomGenerator>

namespace korvana::host {

namespace {
// While g_installed is false and g_error is empty, no load has been tried yet. After the first
// try, one of the two is set for good.
bool g_installed = false;
QString g_error;

// Newest last; only the interface thread publishes and the asset server reads on that thread too.
QList<std::pair<QString, QByteArray>> &generatedPages()
{
    static QList<std::pair<QString, QByteArray>> pages;
    return pages;
}
} // namespace

QUrl publishGeneratedPage(const QByteArray &html)
{
    // The key is 128 random bits written as 32 hex characters.
    const quint64 bits[2] = { QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64() };
    const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bits), sizeof bits).toHex());
    auto &pages = generatedPages();
    pages.append({ key, html });
    // The oldest pages are dropped beyond generatedPagesKept (12). The 13th publish drops the
    // first key, and that key's URL then fails.
    while (pages.size() > generatedPagesKept)
        pages.removeFirst();
    QUrl url;
    url.setScheme(QString::fromLatin1(webAssetScheme));
    url.setHost(QString::fromLatin1(webAssetHost));
    // This path matches the generated-page prefix the asset server checks for, so the ".html"
    // suffix is removed again there.
    url.setPath(QStringLiteral("/.korvana/page/") + key + QStringLiteral(".html"));
    return url;
}

std::optional<QByteArray> generatedPage(const QString &key)
{
    for (const auto &[k, html] : std::as_const(generatedPages())) {
        if (k == key)
            return html;
    }
    return std::nullopt;
}

void prepareWebEngine()
{
    // These global settings must be made before the application object is built.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

QString webContentModulePath()
{
    // The environment variable wins when it is set and not empty.
    const QString env = qEnvironmentVariable("KORVANA_WEBCONTENT_MODULE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libkorvana_webcontent.so");
}

bool ensureWebContent(QString *error)
{
    // Only one attempt is made. A failure is kept in g_error, so later calls do not retry.
    if (!g_installed && g_error.isEmpty()) {
        // QLibrary does not unload the library when this object is destroyed, so the installed
        // handler stays loaded.
        QLibrary module(webContentModulePath());
        auto install = reinterpret_cast<KorvanaWebContentInstall>(module.resolve(korvanaWebContentInstallSymbol));
        if (!install) {
            g_error = QStringLiteral("cannot load the web content module: ") + module.errorString();
        } else {
            WebHooks hooks;
            hooks.contentSecurityPolicy = AppConfig::current().contentSecurityPolicy;
            hooks.generatedPagePolicy = AppConfig::current().generatedPagePolicy;
            hooks.generatedPage = [](const QString &key) { return generatedPage(key); };
            hooks.openExternally = [](const QUrl &url) {
                // When there is no ExternalLinks instance, links go straight to the system default
                // handler.
                if (ExternalLinks::instance())
                    ExternalLinks::instance()->openExternalLink(url.toString(QUrl::FullyEncoded));
                else
                    QDesktopServices::openUrl(url);
            };
            hooks.log = [](int level, const QString &message) {
                // The module's level numbers are read as log::Level. Trace and Debug both go to
                // the debug log.
                switch (log::Level(level)) {
                case log::Level::Trace:
                case log::Level::Debug:
                    log::debug(message);
                    break;
                case log::Level::Info:
                    log::info(message);
                    break;
                case log::Level::Warn:
                    log::warn(message);
                    break;
                case log::Level::Error:
                    log::error(message);
                    break;
                }
            };
            // A false return from the module is recorded as an error, just like a failed load.
            g_installed = install(&hooks);
            if (!g_installed)
                g_error = QStringLiteral("the web content module could not install itself");
        }
        if (!g_error.isEmpty())
            log::error(g_error);
    }
    if (error)
        *error = g_error;
    return g_installed;
}

bool WebContentService::ensure()
{
    return ensureWebContent();
}

QUrl WebContentService::publishPage(const QString &html)
{
    return publishGeneratedPage(html.toUtf8());
}

} // namespace korvana::host
