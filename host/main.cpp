#include "AppServices.h"
#include "Host.h"
#include "WebEngineLoader.h"

#include <QGuiApplication>

#include <memory>

#include "korvana/buildinfo.h"
#include "korvana/qmlplugins.h"

#ifdef KORVANA_HAS_OAUTH
#include "OAuthHost.h"
#endif

int main(int argc, char *argv[])
{
    // The web engine is prepared here but loaded only when a page is first shown.
    korvana::host::prepareWebEngine();

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(korvana::buildinfo::productName));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(korvana::buildinfo::version));
    QCoreApplication::setOrganizationDomain(QStringLiteral("korvana.com"));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(korvana::buildinfo::identifier));

    // Outlives the host, whose window and QML engine use these objects until they are destroyed.
    std::unique_ptr<korvana::app::AppServices> services;
    korvana::host::Host host;
#ifdef KORVANA_HAS_OAUTH
    // The sign-in listener's shared state exists before the window opens and lives until exit.
    host.addModule([] { korvana::oauth::OAuthHost::instance(); });
#endif
    // The composition root, once configuration and log exist and before any QML is loaded.
    host.addModule(
        [&services] { services = std::make_unique<korvana::app::AppServices>(korvana::app::AppServices::Options {}); });
    const int status = host.start(argc, argv, QUrl(QStringLiteral("qrc:/qt/qml/Korvana/Frame/Main.qml")));
    if (status >= 0)
        return status;
    const int code = app.exec();
    if (code != 0)
        qFatal("event loop ended with status %d", code);
    return code;
}
