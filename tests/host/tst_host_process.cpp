// The real client, as separate processes: single instance, hand-over of arguments, deep links,
// scheme registration, log lines and the start-up failure status.
#include <QtTest>

#include "ClientProcess.h"

#include <csignal>

using korvana::test::ClientSandbox;

namespace {

const QString callbackUrl = QStringLiteral("korvana-desktop://auth/callback?code=abc");

int countPrefix(const QStringList &lines, const QString &prefix)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(prefix) ? 1 : 0;
    return n;
}

bool firstFrameSeen(const QStringList &t)
{
    return t.contains(QStringLiteral("first-frame"));
}

} // namespace

class TestHostProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(ClientSandbox::clientPath()), "build the korvana target first"); }

    void secondLaunchHandsOverItsUrls_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // the new-url event, or empty for none

        QTest::newRow("sign-in callback")
            << QStringList { callbackUrl } << QStringLiteral("new-url [\"korvana-desktop://auth/callback?code=abc\"]");
        QTest::newRow("other scheme") << QStringList { QStringLiteral("https://korvana.com/auth/callback?code=abc") }
                                      << QString();
        QTest::newRow("no arguments") << QStringList {} << QString();
        QTest::newRow("mixed") << QStringList { QStringLiteral("--log-stderr"), QStringLiteral("mailto:a@b.c"),
            QStringLiteral("korvana-desktop://exam/42"), QStringLiteral("korvana-desktopx://exam/1") }
                               << QStringLiteral("new-url [\"korvana-desktop://exam/42\"]");
    }

    void secondLaunchHandsOverItsUrls()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);

        ClientSandbox box;
        QProcess *first = box.launch({});
        QVERIFY(box.waitForTrace(firstFrameSeen));

        QElapsedTimer second;
        second.start();
        QCOMPARE(box.runToEnd(args, 20000), 0);
        qInfo("second launch ended after %lld ms", second.elapsed());

        // The first copy ran its handler (it shows the window again) and is still the only one.
        QVERIFY(box.waitForTrace([](const QStringList &t) { return countPrefix(t, QStringLiteral("shown ")) == 2; }));
        QTest::qWait(300);
        const QStringList trace = box.traceLines();
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(countPrefix(trace, QStringLiteral("current ")), 1); // the second never started up
        QCOMPARE(trace.filter(QStringLiteral("shown ")), QStringList({ "shown windows=1", "shown windows=1" }));
        QCOMPARE(trace.filter(QRegularExpression(QStringLiteral("^new-url "))),
            expected.isEmpty() ? QStringList() : QStringList { expected });

        const QString log = box.logText();
        const QString argList = QStringLiteral("[\"%1\"").arg(ClientSandbox::clientPath());
        QVERIFY2(log.contains(QStringLiteral("INFO app_lib: single-instance callback cwd=") + box.root()
                     + QStringLiteral(" args=") + argList),
            qPrintable(log));
    }

    void firstLaunchKeepsItsUrlAsCurrent()
    {
        ClientSandbox box;
        box.launch({ callbackUrl, QStringLiteral("https://example.com/") });
        QVERIFY(box.waitForTrace(firstFrameSeen));
        QCOMPARE(box.traceLines().first(), QStringLiteral("current [\"korvana-desktop://auth/callback?code=abc\"]"));
        QVERIFY(box.traceLines().filter(QStringLiteral("new-url")).isEmpty());
    }

    void takesOverAfterACrash()
    {
        ClientSandbox box;
        QProcess *crashed = box.launch({});
        QVERIFY(box.waitForTrace(firstFrameSeen));
        ::kill(pid_t(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished(5000));
        QVERIFY(QFileInfo::exists(box.root() + QStringLiteral("/runtime/com.korvana.desktop.sock")));

        QProcess *next = box.launch({ callbackUrl });
        QVERIFY(box.waitForTrace([](const QStringList &t) { return t.count(QStringLiteral("first-frame")) == 2; }));
        QCOMPARE(next->state(), QProcess::Running);
        QCOMPARE(box.traceLines().filter(QStringLiteral("current ")).last(),
            QStringLiteral("current [\"korvana-desktop://auth/callback?code=abc\"]"));

        // And it answers later launches in turn.
        QCOMPARE(box.runToEnd({ QStringLiteral("korvana-desktop://again") }, 20000), 0);
        QVERIFY(box.waitForTrace(
            [](const QStringList &t) { return t.contains(QStringLiteral("new-url [\"korvana-desktop://again\"]")); }));
    }

    void registersTheSchemeForTheUser()
    {
        ClientSandbox box;
        box.launch({});
        QVERIFY(box.waitForTrace(firstFrameSeen));
        QTRY_VERIFY_WITH_TIMEOUT(box.logText().contains(QStringLiteral("deep link scheme")), 20000);
        const QString log = box.logText();
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
            QVERIFY(
                log.contains(QStringLiteral("WARN app_lib: failed to register deep link scheme: cannot run xdg-mime")));
            return;
        }
        QVERIFY2(log.contains(QStringLiteral("INFO app_lib: registered deep link scheme: korvana-desktop")),
            qPrintable(log));
        QFile entry(box.root() + QStringLiteral("/data/applications/com.korvana.desktop.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/korvana-desktop;"));
        QVERIFY(text.contains("Exec=\"" + ClientSandbox::clientPath().toUtf8() + "\" %u"));

        QProcess query;
        query.setProcessEnvironment(box.environment());
        query.start(QStringLiteral("xdg-mime"),
            { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/korvana-desktop") });
        QVERIFY(query.waitForFinished(20000));
        QCOMPARE(query.readAllStandardOutput().trimmed(), QByteArray("com.korvana.desktop.desktop"));
    }

    void logLinesAreRedacted()
    {
        ClientSandbox box;
        const QByteArray jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJl";
        box.launch({});
        QVERIFY(box.waitForTrace(firstFrameSeen));
        QCOMPARE(
            box.runToEnd(
                { QStringLiteral("korvana-desktop://auth/callback?access_token=") + QString::fromLatin1(jwt) }, 20000),
            0);
        QTRY_VERIFY_WITH_TIMEOUT(box.logText().contains(QStringLiteral("single-instance callback")), 20000);
        QVERIFY(!box.logText().contains(QString::fromLatin1(jwt)));
        QVERIFY(box.logText().contains(QStringLiteral("[redacted]")));
    }

    void unusableSettingsExitWith101()
    {
        ClientSandbox box;
        box.environment().insert(QStringLiteral("KORVANA_BACKEND_URL"), QStringLiteral("not a url"));
        QByteArray err;
        QCOMPARE(box.runToEnd({}, 20000, &err), 101);
        QVERIFY2(err.contains("cannot build the application context: invalid backend URL"), err.constData());
        QVERIFY(box.traceLines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
