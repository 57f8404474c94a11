// The real client on a real X server: one window titled "Korvana" at its size, a second launch
// adds none, and the window shows a screen drawn on the kit's background (screenshot kept under
// test-artifacts/screenshots).
#include <QtTest>

#include "ClientProcess.h"
#include "Screenshot.h"

using namespace korvana::test;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void oneWindowOnARealDisplay()
    {
        if (!XvfbServer::available())
            QSKIP("Xvfb is not installed");
        XvfbServer x;
        QVERIFY2(x.start(1280, 800), qPrintable(x.error()));

        ClientSandbox box;
        box.environment().insert(QStringLiteral("DISPLAY"), x.display());
        box.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess *first = box.launch({});
        QVERIFY(
            box.waitForTrace([](const QStringList &t) { return t.contains(QStringLiteral("first-frame")); }, 30000));
        QTRY_COMPARE_WITH_TIMEOUT(countMappedWindows(x.display(), QStringLiteral("Korvana")), 1, 10000);

        // Without a window manager nothing maximises it; it keeps at least its initial size.
        const QSize size = windowSize(x.display(), QStringLiteral("Korvana"));
        QVERIFY2(size.width() >= 1200 && size.height() >= 800,
            qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));

        QCOMPARE(box.runToEnd({ QStringLiteral("korvana-desktop://auth/callback?code=abc") }, 20000), 0);
        QVERIFY(box.waitForTrace([](const QStringList &t) { return t.filter(QStringLiteral("shown ")).size() == 2; }));
        QTest::qWait(500);
        QCOMPARE(countMappedWindows(x.display(), QStringLiteral("Korvana")), 1);
        QCOMPARE(first->state(), QProcess::Running);

        QTest::qWait(1500); // the start-up gates settle
        const QImage screen = grabDisplay(x.display());
        QVERIFY(!screen.isNull());
        QCOMPARE(screen.size(), QSize(1280, 800));
        const QString path = saveScreenshot(screen, QStringLiteral("main-window"));
        QVERIFY(!path.isEmpty());
        qInfo("screenshot: %s", qPrintable(path));
        // The kit's light background fills the window, and the screen on it draws its content.
        QCOMPARE(screen.pixelColor(20, 20), QColor(0xf5, 0xf6, 0xf9));
        QVERIFY(distinctColours(screen.copy(440, 250, 400, 300)) > 8);
    }
};

QTEST_GUILESS_MAIN(TestMainWindow)
#include "tst_main_window.moc"
