#include "WebEngineLoader.h"

#include "AppConfig.h"
#include "ExternalLinks.h"
#include "LogSink.h"
#include "WebHooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLibrary>
#include <QQuickWindow>

namespace korvana::host {

namespace {
bool g_installed = false;
QString g_error;
} // namespace

void prepareWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

QString webContentModulePath()
{
    const QString env = qEnvironmentVariable("KORVANA_WEBCONTENT_MODULE");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libkorvana_webcontent.so");
}

bool ensureWebContent(QString *error)
{
    if (!g_installed && g_error.isEmpty()) {
        QLibrary module(webContentModulePath());
        auto install = reinterpret_cast<KorvanaWebContentInstall>(module.resolve(korvanaWebContentInstallSymbol));
        if (!install) {
            g_error = QStringLiteral("cannot load the web content module: ") + module.errorString();
        } else {
            WebHooks hooks;
            hooks.contentSecurityPolicy = AppConfig::current().contentSecurityPolicy;
            hooks.openExternally = [](const QUrl &url) {
                if (ExternalLinks::instance())
                    ExternalLinks::instance()->openExternalLink(url.toString(QUrl::FullyEncoded));
                else
                    QDesktopServices::openUrl(url);
            };
            hooks.log = [](int level, const QString &message) {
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

} // namespace korvana::host
