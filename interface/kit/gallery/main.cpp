// The kit gallery. korvana_kit_gallery shows the pages; with --screenshots <dir> it saves every page
// in light and dark, English and Nepali, checks them, and exits non-zero when one fails.
#include "KitGallery.h"

#include <QCommandLineParser>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Korvana_StylePlugin)
Q_IMPORT_QML_PLUGIN(Korvana_ComponentsPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shots(QStringLiteral("screenshots"),
        QStringLiteral("Save every page to <dir>, check them and exit."), QStringLiteral("dir"));
    parser.addOption(shots);
    parser.process(app);

    // The program's fonts, as the client registers them: Inter with Noto Sans Devanagari behind it.
    QDirIterator fonts(QStringLiteral(":/korvana/fonts"), QDir::Files);
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
    QFont font = QGuiApplication::font();
    font.setFamilies({ QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari") });
    QGuiApplication::setFont(font);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Korvana/KitGallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty())
        return 2;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!parser.isSet(shots))
        return app.exec();

    korvana::kit::KitGallery gallery(window);
    const QStringList failures = gallery.screenshotAll(parser.value(shots));
    for (const QString &failure : failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}
