/*
 * Runs the renderer_quick QML tests, with the statically imported Korvana plugin found through the
 * qrc:/qt/qml import path.
 */
#include <QtQuickTest>

#include <QQmlEngine>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvanaPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(renderer_quick, Setup)
#include "tst_renderer_quick.moc"
