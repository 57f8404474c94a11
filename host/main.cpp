#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include "korvana/buildinfo.h"

Q_IMPORT_QML_PLUGIN(KorvanaPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(korvana::buildinfo::productName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(korvana::buildinfo::version));
    QCoreApplication::setOrganizationDomain(QStringLiteral("korvana.com"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Korvana/interface/frame/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 101;
    return app.exec();
}
