// Qt Quick Test runner for the kit's components (Korvana.Style, Korvana.Components).
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Korvana_StylePlugin)
Q_IMPORT_QML_PLUGIN(Korvana_ComponentsPlugin)

class KitQuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The program's fonts, so Devanagari is measured and drawn with the face the client ships.
        static bool fontsLoaded = false;
        if (!fontsLoaded) {
            fontsLoaded = true;
            QDirIterator fonts(QStringLiteral(":/korvana/fonts"), QDir::Files);
            while (fonts.hasNext())
                QFontDatabase::addApplicationFont(fonts.next());
            QFont font = QGuiApplication::font();
            font.setFamilies({ QStringLiteral("Inter"), QStringLiteral("Noto Sans Devanagari") });
            QGuiApplication::setFont(font);
        }
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_kit_quick, KitQuickTestSetup)

#include "quick_main.moc"
