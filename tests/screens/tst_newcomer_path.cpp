// A newcomer's path through the real program on a real X server, against the local service, with the
// keyboard only: no session → login screen; Google sign-in through the account chooser as a new demo
// user → onboarding step 1 → step 2 → interests → main area with its sidebar. Each step's screenshot
// is kept under test-artifacts/screenshots and checked to show a drawn screen.
#include <QtTest>

#include "ChooserWalk.h"
#include "ClientProcess.h"
#include "LocalService.h"
#include "Screenshot.h"
#include "XKeys.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace korvana::test;

class TestNewcomerPath : public QObject {
    Q_OBJECT

    // The screen shown: drawn in the kit's light palette, with content on it, and unlike the last one.
    QImage shot(const QString &display, const QString &name, const QImage &previous = {})
    {
        // Transitions settle and a loaded machine may take a while to paint: look again until the screen
        // has content and differs from the last one, then give it a moment more.
        QImage image;
        QDeadlineTimer deadline(10000);
        do {
            QTest::qWait(400);
            image = grabDisplay(display);
        } while (!deadline.hasExpired()
            && (image.isNull() || distinctColours(image) <= 12 || (!previous.isNull() && image == previous)));
        QTest::qWait(400);
        image = grabDisplay(display);
        const QString path = saveScreenshot(image, name);
        qInfo("screenshot: %s", qPrintable(path));
        [&] {
            QVERIFY2(!image.isNull() && !path.isEmpty(), qPrintable(name));
            // The kit's background, or the sidebar's surface once the main area shows.
            const QColor edge = image.pixelColor(4, image.height() / 2);
            QVERIFY2(edge == QColor(0xf5, 0xf6, 0xf9) || edge == QColor(Qt::white), qPrintable(edge.name()));
            QVERIFY2(distinctColours(image) > 12, qPrintable(name + QStringLiteral(" looks blank")));
            if (!previous.isNull())
                QVERIFY2(image != previous, qPrintable(name + QStringLiteral(" did not change")));
        }();
        return image;
    }

    static bool logHas(const ClientSandbox &box, const QString &line, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return box.logText().contains(line); }, timeoutMs);
    }

private slots:
    void newcomerReachesTheMainArea()
    {
        if (!XvfbServer::available())
            QSKIP("Xvfb is not installed");
        LocalService service;
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
        XvfbServer x;
        QVERIFY2(x.start(1280, 800), qPrintable(x.error()));

        // The system browser: whatever the program opens is written to a file.
        QTemporaryDir bin;
        const QString opened = bin.filePath(QStringLiteral("opened.txt"));
        {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho \"$1\" >> \"" + opened.toUtf8() + "\"\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }

        ClientSandbox box;
        QProcessEnvironment &env = box.environment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KORVANA_BACKEND_URL"), service.baseUrl());
        env.insert(QStringLiteral("KORVANA_BACKEND_ANON_KEY"), service.anonKey());
        env.insert(QStringLiteral("KORVANA_SECRET_STORE"), QStringLiteral("file"));
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        box.launch({});
        QVERIFY(
            box.waitForTrace([](const QStringList &t) { return t.contains(QStringLiteral("first-frame")); }, 30000));

        // 1. No session: the login screen.
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 20000), qPrintable(box.logText().right(900)));
        QImage last = shot(x.display(), QStringLiteral("newcomer-1-login"));
        const uint32_t window = findWindow(x.display(), QStringLiteral("Korvana"));
        QVERIFY(window);
        XKeys keys(x.display(), window);
        QVERIFY(keys.ok());

        // 2. Tab past "Contact us" to "Log in with Google"; Space starts the sign-in in the browser.
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        QString authorize;
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(opened);
                if (f.open(QIODevice::ReadOnly))
                    authorize = QString::fromUtf8(f.readAll()).trimmed();
                return !authorize.isEmpty();
            },
            20000));
        last = shot(x.display(), QStringLiteral("newcomer-2-continue-in-browser"), last);
        if (QTest::currentTestFailed())
            return;
        const ChooserWalk walk = walkAccountChooser(QUrl(authorize), LocalService::newStudentEmail());
        QVERIFY2(walk.ok(), qPrintable(walk.error));
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(walk.redirect));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000));
        reply->deleteLater();

        // 3. Onboarding, step 1: name, phone, date of birth, gender; then "Next".
        QVERIFY2(logHas(box, QStringLiteral("screen: /onboarding"), 20000), qPrintable(box.logText().right(900)));
        last = shot(x.display(), QStringLiteral("newcomer-3-onboarding-step1"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.type(QStringLiteral("new student")));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.type(QStringLiteral("9812345678")));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.type(QStringLiteral("20000115")));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Down)); // gender: the first choice
        QVERIFY(keys.press(XKeys::Tab));
        last = shot(x.display(), QStringLiteral("newcomer-4-onboarding-step1-filled"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Space)); // "Next"

        // 4. Step 2 starts at the province: province, district, then Enter in the school field finishes.
        last = shot(x.display(), QStringLiteral("newcomer-5-onboarding-step2"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Down));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Down));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.type(QStringLiteral("tribhuvan")));
        last = shot(x.display(), QStringLiteral("newcomer-6-onboarding-step2-filled"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Return));

        // 5. Interests: the first tile, then Enter continues.
        QVERIFY2(logHas(box, QStringLiteral("screen: /soft-gate"), 20000), qPrintable(box.logText().right(900)));
        QTest::qWait(1500); // the categories arrive
        last = shot(x.display(), QStringLiteral("newcomer-7-interests"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        last = shot(x.display(), QStringLiteral("newcomer-8-interest-chosen"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Return));

        // 6. The main area with the sidebar. The profile and the interests are on the service.
        QVERIFY2(logHas(box, QStringLiteral("screen: /\n"), 20000), qPrintable(box.logText().right(900)));
        shot(x.display(), QStringLiteral("newcomer-9-main-area"), last);
        if (QTest::currentTestFailed())
            return;
        const QString id = LocalService::newStudentId();
        QCOMPARE(service
                     .sql(QStringLiteral(
                         "select has_completed_onboarding, phone_number from public.\"user\" where id = '%1'")
                              .arg(id))
                     .trimmed(),
            QByteArray("t|9812345678"));
        QVERIFY(
            service
                .sql(QStringLiteral("select count(*) from public.user_selected_category where user_id = '%1'").arg(id))
                .trimmed()
            != "0");
    }
};

QTEST_GUILESS_MAIN(TestNewcomerPath)
#include "tst_newcomer_path.moc"
