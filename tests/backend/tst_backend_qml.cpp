// The QML hosts of the backend layer in a real (offscreen) window: the error screen of last resort
// catching a failing screen and rebuilding it, and the toast and message box hosts.
#include <QtTest>

#include "AppServices.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "Toasts.h"

#include "korvana/qmlplugins.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

using namespace korvana;

// Each test builds its own QQmlEngine and scene, while the services object made in initTestCase is
// shared by all of them and is destroyed in cleanupTestCase.
class TestBackendQml : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built only after initTestCase has pointed the data, config and secret-store variables at
    // m_dir, and reset explicitly in cleanupTestCase.
    std::unique_ptr<app::AppServices> m_services;

    // Compiles inline QML text into a component and creates its root object. On failure the
    // component errors are printed and a null pointer is returned, so the caller's QVERIFY(root)
    // fails with the reason already in the log. Callers declare the result after their engine, so
    // the object is deleted before the engine that made it.
    std::unique_ptr<QObject> load(QQmlEngine &engine, const QByteArray &source)
    {
        // Resource prefix under which the program's QML modules are found, so that `import
        // Korvana.Backend` resolves in the inline scenes.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&engine);
        // The qrc URL gives the inline text a location, which also serves as the base for any
        // relative URL the scene resolves.
        c.setData(source, QUrl(QStringLiteral("qrc:/tst_backend_qml/TestScene.qml")));
        // create() leaves the new object with the caller; wrapping it at once means it is deleted
        // even when a later QVERIFY returns early.
        std::unique_ptr<QObject> o(c.create());
        if (!o)
            qWarning() << c.errors();
        return o;
    }

private slots:
    void initTestCase()
    {
        // The program's objects and QML modules, as main() sets them up, in a throwaway folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        // These variables must be set before AppServices is constructed below, because the
        // services are built from them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        qputenv("KORVANA_SECRET_STORE", "file");
        app::AppServices::Options options;
        // Keeps the services from starting an update check while the tests run.
        options.checkForUpdates = false;
        m_services = std::make_unique<app::AppServices>(options);
    }

    // Destroys the services at the end of the run.
    void cleanupTestCase() { m_services.reset(); }

    // The screen throws from Component.onCompleted while `failing` is true. The boundary must
    // record the error, show its fallback, drop the failing screen and file exactly one fatal
    // report. After `failing` is cleared, Try Again builds the content once more and hides the
    // fallback.
    void boundaryCatchesAndRebuilds()
    {
        // Clears the reporter so that the count checked below holds only this test's report.
        sentry::resetForTests();
        QQmlEngine engine;
        auto root = load(engine, R"(
            import QtQuick
            import Korvana.Backend
            Window {
                width: 640; height: 480; visible: true
                property int builds: 0
                property bool failing: true
                property alias boundary: b
                SentryErrorBoundary {
                    id: b
                    anchors.fill: parent
                    content: Component {
                        Rectangle {
                            objectName: "screen"
                            Component.onCompleted: {
                                builds++;
                                if (failing)
                                    throw new Error("render failed");
                            }
                        }
                    }
                }
            })");
        QVERIFY(root);
        auto *boundary = root->property("boundary").value<QObject *>();
        auto *logic = boundary->property("logic").value<QObject *>();
        // The boundary may need event-loop turns before its logic records the error, so this
        // polls.
        QTRY_VERIFY(logic->property("hasError").toBool());
        // One build so far: the boundary caught the failure and did not retry the content on its
        // own.
        QCOMPARE(root->property("builds").toInt(), 1);
        QVERIFY(logic->property("errorText").toString().contains("render failed"));
        auto *title = boundary->findChild<QQuickItem *>("errorTitle");
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->property("text").toString(), QString("Something went wrong"));
        // The failing screen leaves the item tree; this is polled because the removal can be
        // deferred.
        QTRY_VERIFY(!boundary->findChild<QQuickItem *>("screen"));

        // The boundary files its single report with component and action tags and the fatal level.
        const auto reports = sentry::reports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().context.tags.value("component").toString(), QString("error-boundary"));
        QCOMPARE(reports.first().context.tags.value("action").toString(), QString("unhandled-error"));
        QCOMPARE(reports.first().context.level, QString("fatal"));

        // Must be cleared before Try Again is pressed, or the rebuilt screen would throw again and
        // the boundary would stay in its error state.
        root->setProperty("failing", false);
        auto *tryAgain = boundary->findChild<QQuickItem *>("tryAgainButton");
        QVERIFY(tryAgain);
        // Emits the button's clicked signal directly instead of simulating a mouse press on it.
        QMetaObject::invokeMethod(tryAgain, "clicked");
        QTRY_VERIFY(!logic->property("hasError").toBool());
        // Exactly one more build, so Try Again created the content once.
        QCOMPARE(root->property("builds").toInt(), 2);
        QTRY_VERIFY(boundary->findChild<QQuickItem *>("screen"));
        // The same title pointer is still valid: the fallback stays in the tree and is only
        // hidden.
        QVERIFY(!title->isVisible());

        // "Restart App" also draws the tree again, even without a failure.
        QMetaObject::invokeMethod(boundary->findChild<QQuickItem *>("restartAppButton"), "clicked");
        // The third build proves that Restart App rebuilds the content even when no error is
        // pending.
        QTRY_COMPARE(root->property("builds").toInt(), 3);
    }

    void boundaryCatchesOnlyItsSubtree()
    {
        // Two boundaries, each showing a screen of its own file, and a failure outside both: each
        // boundary takes only its own screen's failure.
        sentry::resetForTests();
        // Declared before the engine, so the two screen files outlive the scene that loads them.
        QTemporaryDir files;
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(files.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // The inner failure is raised by a timer 150 ms after the screen exists. The boundary has
        // therefore finished building the screen before it throws.
        write("Failing.qml",
            "import QtQuick\nRectangle { Timer { interval: 150; running: true; "
            "onTriggered: { throw new Error(\"inner failed\"); } } }\n");
        // The object name lets the test find this screen later inside its boundary.
        write("Quiet.qml", "import QtQuick\nRectangle { objectName: \"quietScreen\" }\n");
        QQmlEngine engine;
        // Keeps the engine's warnings off standard error while this scene runs.
        engine.setOutputWarningsToStandardError(false);
        // %1 and %2 become file URLs of the two screens. The outside timer throws at 50 ms, before
        // the inner failure at 150 ms.
        auto root = load(engine,
            QStringLiteral(R"(
            import QtQuick
            import Korvana.Backend
            Window {
                width: 400; height: 300; visible: true
                property alias failing: a
                property alias quiet: b
                SentryErrorBoundary { id: a; width: 200; height: 300; content: Qt.createComponent("%1") }
                SentryErrorBoundary { id: b; x: 200; width: 200; height: 300; content: Qt.createComponent("%2") }
                Timer { interval: 50; running: true; onTriggered: { throw new TypeError("outside failed"); } }
            })")
                .arg(QUrl::fromLocalFile(files.filePath("Failing.qml")).toString(),
                    QUrl::fromLocalFile(files.filePath("Quiet.qml")).toString())
                .toUtf8());
        QVERIFY(root);
        // Reaches a boundary's logic object through the alias of that name on the root window.
        auto logicOf = [&](const char *name) {
            return root->property(name).value<QObject *>()->property("logic").value<QObject *>();
        };
        // The failing boundary must hold the inner error text and not the earlier outside one; on
        // failure the text it did hold is printed.
        QTRY_VERIFY(logicOf("failing")->property("hasError").toBool());
        QVERIFY2(logicOf("failing")->property("errorText").toString().contains("inner failed"),
            qPrintable(logicOf("failing")->property("errorText").toString()));
        // Gives any stray handling of the outside failure time to happen before the quiet boundary
        // is checked.
        QTest::qWait(200);
        QVERIFY(!logicOf("quiet")->property("hasError").toBool());
        QVERIFY(root->property("quiet").value<QObject *>()->findChild<QQuickItem *>("quietScreen"));
        // Only the inner failure was reported; the failure outside both boundaries added no
        // report.
        QCOMPARE(sentry::reports().size(), 1);
    }

    void toastAndMessageHosts()
    {
        // With a manual clock installed, toast expiry only moves when the test calls advance().
        ManualClock clock;
        Clock::setInstance(&clock);
        QQmlEngine engine;
        auto root = load(engine, R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Backend
            ApplicationWindow {
                width: 640; height: 480; visible: true
                ToastHost {}
                MessageBoxHost {}
            })");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        // Waits until the window is shown, so the hosts' items are laid out and visible before
        // their texts are read.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Goes through the program-wide toast center, which the ToastHost in the scene draws.
        toasts().showErrorMessage("Could not save.");
        auto labels = [&] {
            // Every visible text item drawn in the window, overlay (dialogs) included.
            QStringList out;
            // Held in a std::function so the lambda can call itself for child items.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                // A hidden item is skipped along with all of its children, so only text a user
                // could see is collected.
                if (!item->isVisible())
                    return;
                // Matches by class name, which also covers Controls labels built on the Text item.
                if (item->inherits("QQuickText"))
                    out << item->property("text").toString();
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            // Walks from the content item's parent when it has one, otherwise from the content
            // item itself.
            walk(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem());
            return out;
        };
        // On failure, prints every visible text joined with | so the missing label can be seen.
        QTRY_VERIFY2(labels().contains("Could not save."), qPrintable(labels().join("|")));
        // An error toast also draws its own title line, "Error:".
        QVERIFY(labels().contains("Error:"));
        // Four seconds of manual-clock time is the life of an error toast, so the toast must then
        // disappear.
        clock.advance(4'000);
        QTRY_VERIFY(!labels().contains("Could not save."));

        messageBoxes().show("Sign In Error", "An unknown error occurred.");
        QTRY_VERIFY(labels().contains("An unknown error occurred."));
        // Presses the first button, the default OK, which closes the box.
        messageBoxes().press(0);
        QTRY_VERIFY(!labels().contains("An unknown error occurred."));
        // The clock lives on this function's stack, so the global instance is cleared before
        // returning.
        Clock::setInstance(nullptr);
    }

    // Warning and danger notices are kinds of their own: each in its tone (a warning is not drawn as an
    // error), titled by its text, gone after 4 s.
    void noticeToasts_data()
    {
        // One row per toast kind, with the text it is shown with.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("warning") << "warning"
                                 << "Login required";
        QTest::newRow("danger") << "danger"
                                << "Failed to update status";
        // The error row checks the reverse of the notice rules: an "Error:" title line and no
        // mark.
        QTest::newRow("error, for comparison") << "error"
                                               << "Could not save.";
    }
    // Shows one toast of the row's kind in a window that only has a ToastHost. It then checks the
    // delegate's texts, its mark count and its background colour, and that it expires at exactly
    // 4000 ms of clock time.
    void noticeToasts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // Empties the shared toast center of anything left by earlier tests or rows, so that
        // last() and count() below see only this row's toast.
        while (!toasts().items().isEmpty())
            toasts().dismiss(toasts().items().first().id);
        ManualClock clock;
        Clock::setInstance(&clock);
        QQmlEngine engine;
        // The scene exposes two style tokens as properties, so the expected colours come from the
        // same style module the host uses.
        auto root = load(engine, R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Backend
            import Korvana.Style as K
            ApplicationWindow {
                width: 640; height: 480; visible: true
                readonly property color warningTone: K.Tokens.warningSubtle
                readonly property color dangerTone: K.Tokens.danger
                ToastHost {}
            })");
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Each show call returns the new toast's id, which is positive.
        if (kind == "warning")
            QVERIFY(toasts().showWarningMessage(text) > 0);
        else if (kind == "danger")
            QVERIFY(toasts().showDangerMessage(text) > 0);
        else
            QVERIFY(toasts().showErrorMessage(text) > 0);
        // The item records the kind it was shown with.
        QCOMPARE(toasts().items().last().kind, kind);
        // Repeater delegates are found through the visual tree, not as QObject children.
        std::function<QQuickItem *(QQuickItem *)> byName = [&](QQuickItem *item) -> QQuickItem * {
            // Each delegate is named "toast-" followed by its kind, for example "toast-warning".
            if (item->objectName() == "toast-" + kind)
                return item;
            for (QQuickItem *child : item->childItems())
                if (QQuickItem *hit = byName(child))
                    return hit;
            return nullptr;
        };
        QQuickItem *toast = nullptr;
        // The assignment inside the macro keeps the found item; it is polled until the Repeater
        // has created the delegate.
        QTRY_VERIFY((toast = byName(window->contentItem())));
        QStringList shown;
        int marks = 0;
        // Collects visible texts and counts visible icon items within the one toast.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->inherits("QQuickText"))
                shown << item->property("text").toString();
            // The class name is matched together with its namespace.
            if (item->inherits("korvana::kit::IconGlyph"))
                ++marks;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(toast);
        // An error toast shows its "Error:" title before the text, while a notice shows only its
        // text.
        const QStringList expectedTexts = kind == "error" ? QStringList { "Error:", text } : QStringList { text };
        QCOMPARE(shown, expectedTexts);
        // Notices carry their mark; the tone: a warning on the warning colours, a danger on the danger
        // colours like an error.
        QCOMPARE(marks, kind == "error" ? 0 : 1);
        // A warning is compared with the warning token; danger and error are both compared with
        // the danger token.
        const QColor expected = root->property(kind == "warning" ? "warningTone" : "dangerTone").value<QColor>();
        QVERIFY(expected.isValid());
        QCOMPARE(toast->property("color").value<QColor>(), expected);
        // At 3999 ms the toast is still there; count() is 1 because the center was emptied at the
        // start.
        clock.advance(3'999);
        QCOMPARE(toasts().count(), 1);
        // The last millisecond reaches 4000 ms, and the toast is removed on that very step.
        clock.advance(1);
        QCOMPARE(toasts().count(), 0);
        Clock::setInstance(nullptr);
    }
};

// A full GUI application is needed here because the tests open real windows.
QTEST_MAIN(TestBackendQml)
#include "tst_backend_qml.moc"
