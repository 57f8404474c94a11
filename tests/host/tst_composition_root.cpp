// The composition root: QML singletons hand out the objects AppServices created, in its order, and a
// wrong order stops the program with a message naming the object instead of quietly making a copy.
// The failing orders run in a child process (this program with --scenario <name>).
#include <QtTest>

#include "AppServices.h"
#include "AuthProvider.h"
#include "CompositionRoot.h"
#include "CourseServices.h"
#include "FrameServices.h"
#include "LocalStore.h"
#include "QueryClient.h"
#include "SupabaseClient.h"
#include "TrackingServices.h"
#include "korvana/qmlplugins.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

using namespace korvana;

namespace {

void useSandbox(const QString &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
    qputenv("KORVANA_SECRET_STORE", "file");
    // Nothing answers here: the session restore and the update check fail quietly.
    qputenv("KORVANA_BACKEND_URL", "http://127.0.0.1:9");
}

std::unique_ptr<QObject> loadQml(QQmlEngine &engine, const QByteArray &source)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent c(&engine);
    c.setData(source, QUrl(QStringLiteral("qrc:/tst_composition_root/Scene.qml")));
    std::unique_ptr<QObject> o(c.create());
    if (!o)
        qWarning() << c.errors();
    return o;
}

// The wrong orders, each expected to end the process.
int runScenario(const QString &name)
{
    QTemporaryDir dir;
    useSandbox(dir.path());
    app::AppServices::Options options;
    options.checkForUpdates = false;
    if (name == QLatin1String("qml-before-root")) {
        QQmlEngine engine;
        loadQml(engine, "import QtQuick\nimport Korvana.Frame\nItem { property string l: LanguageStore.language }");
        return 0;
    }
    if (name == QLatin1String("second-root")) {
        app::AppServices first(options);
        app::AppServices second(options);
        return 0;
    }
    if (name == QLatin1String("lazy-after-root")) {
        app::AppServices root(options);
        LocalStore::setInstance(nullptr); // as if the root had skipped it
        storage();
        return 0;
    }
    return 3;
}

} // namespace

class TestCompositionRoot : public QObject {
    Q_OBJECT
private slots:
    void qmlGetsTheRootsObjects()
    {
        QTemporaryDir dir;
        useSandbox(dir.path());
        app::AppServices::Options options;
        options.checkForUpdates = false;
        app::AppServices root(options);

        QVERIFY(composition::rootActive());
        QCOMPARE(&storage(), &root.localStore());
        QCOMPARE(&supabase(), &root.backend());
        QCOMPARE(&queryClient(), &root.queryCache());
        QCOMPARE(AuthProvider::current(), &root.session());
        QCOMPARE(supabase().url(), QUrl("http://127.0.0.1:9"));

        QQmlEngine engine;
        auto scene = loadQml(engine, R"(
            import QtQuick
            import Korvana.Backend
            import Korvana.Frame
            import Korvana.Home
            QtObject {
                property var session: AuthProvider
                property var language: LanguageStore
                property var store: LocalStorage
                property var tracking: Tracking
            })");
        QVERIFY(scene);
        QCOMPARE(scene->property("session").value<QObject *>(), &root.session());
        QCOMPARE(scene->property("language").value<QObject *>(), &frame::useSelectedLanguage());
        QCOMPARE(scene->property("store").value<QObject *>(), &root.localStore());
        QVERIFY(scene->property("tracking").value<QObject *>());
        // The stores read and write through the root's local store.
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("en")));
        QCOMPARE(root.localStore().getString(QStringLiteral("local")), QStringLiteral("en"));

        // What the course stores hold belongs to the session's user.
        emit root.session().activeUserChanged(QStringLiteral("user-a"));
        QCOMPARE(courses::useCourseStore().userId(), QStringLiteral("user-a"));
        QCOMPARE(courses::useEnrollmentStatusCache().userId(), QStringLiteral("user-a"));
        emit root.session().activeUserCleared();
        QVERIFY(courses::useCourseStore().userId().isEmpty());
        QVERIFY(courses::useEnrollmentStatusCache().userId().isEmpty());
    }

    void wrongOrdersStopTheProgram_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("message");
        QTest::newRow("QML before the root") << "qml-before-root"
                                             << "LanguageStore is used before the composition root";
        QTest::newRow("a second root") << "second-root"
                                       << "AppServices exists already";
        QTest::newRow("lazy creation while the root runs") << "lazy-after-root"
                                                           << "LocalStore was about to be created on first use";
    }

    void wrongOrdersStopTheProgram()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, message);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--scenario"), scenario });
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAll());
        QVERIFY2(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains(message), qPrintable(out));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--scenario") == 0) {
        QGuiApplication app(argc, argv);
        return runScenario(QString::fromLocal8Bit(argv[2]));
    }
    QGuiApplication app(argc, argv);
    TestCompositionRoot t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_composition_root.moc"
