// The program as a user meets it, on a real X server against the local service, with the keyboard
// only. A newcomer: no session → login screen; Google sign-in through the account chooser as a new demo
// user → onboarding step 1 → step 2 → interests → main area with its sidebar; sign-out → login. A
// returning user on a fresh data folder goes straight to the main area, and on the next start the
// service's maintenance policy, then a required update, takes the window over. The reviewer path: the
// demo reviewer signs in by password; a student's password ends signed out with "Access Denied"; a
// five-character password is refused by the form. Each step's screenshot is kept under
// test-artifacts/screenshots and checked to show a drawn screen.
#include <QtTest>

#include "ChooserWalk.h"
#include "ClientProcess.h"
#include "LocalService.h"
#include "Screenshot.h"
#include "XKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

using namespace korvana::test;

class TestNewcomerPath : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<XvfbServer> m_x;
    QTemporaryDir m_bin;

    QString display() const { return m_x->display(); }
    QString openedFile() const { return m_bin.filePath(QStringLiteral("opened.txt")); }

    // The screen shown: drawn in the kit's light palette (dimmed under a dialog), with content on it, and
    // unlike the last one.
    QImage shot(const QString &name, const QImage &previous = {}, bool underDialog = false)
    {
        // Transitions settle and a loaded machine may take a while to paint: look again until the screen
        // has content and differs from the last one, then give it a moment more.
        QImage image;
        QDeadlineTimer deadline(10000);
        do {
            QTest::qWait(400);
            image = grabDisplay(display());
        } while (!deadline.hasExpired()
            && (image.isNull() || distinctColours(image) <= 12 || (!previous.isNull() && image == previous)));
        QTest::qWait(400);
        image = grabDisplay(display());
        const QString path = saveScreenshot(image, name);
        qInfo("screenshot: %s", qPrintable(path));
        [&] {
            QVERIFY2(!image.isNull() && !path.isEmpty(), qPrintable(name));
            // The kit's background, or the sidebar's surface once the main area shows.
            const QColor edge = image.pixelColor(4, image.height() / 2);
            if (underDialog)
                QVERIFY2(edge.lightness() < QColor(0xf5, 0xf6, 0xf9).lightness(), qPrintable(edge.name()));
            else
                QVERIFY2(edge == QColor(0xf5, 0xf6, 0xf9) || edge == QColor(Qt::white), qPrintable(edge.name()));
            QVERIFY2(distinctColours(image) > 12, qPrintable(name + QStringLiteral(" looks blank")));
            if (!previous.isNull())
                QVERIFY2(image != previous, qPrintable(name + QStringLiteral(" did not change")));
        }();
        return image;
    }

    // The log written since `from` (a length of the log read before).
    static QString logSince(const ClientSandbox &box, qsizetype from) { return box.logText().mid(from); }

    static bool logHas(const ClientSandbox &box, const QString &line, int timeoutMs, qsizetype from = 0)
    {
        return QTest::qWaitFor([&] { return logSince(box, from).contains(line); }, timeoutMs);
    }

    // Starts the program in the sandbox on the test's display and service; the window once drawn.
    QProcess *launch(ClientSandbox &box)
    {
        QProcessEnvironment &env = box.environment();
        env.insert(QStringLiteral("DISPLAY"), display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KORVANA_BACKEND_URL"), m_service->baseUrl());
        env.insert(QStringLiteral("KORVANA_BACKEND_ANON_KEY"), m_service->anonKey());
        env.insert(QStringLiteral("KORVANA_SECRET_STORE"), QStringLiteral("file"));
        env.insert(QStringLiteral("PATH"), m_bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        QFile::remove(box.tracePath());
        QProcess *p = box.launch({});
        const bool drawn
            = box.waitForTrace([](const QStringList &t) { return t.contains(QStringLiteral("first-frame")); }, 30000);
        return drawn ? p : nullptr;
    }

    static bool stop(QProcess *p)
    {
        p->terminate();
        if (!p->waitForFinished(10000)) {
            p->kill();
            p->waitForFinished(5000);
        }
        return p->state() == QProcess::NotRunning;
    }

    // On the login screen: Tab past "Contact us" to "Log in with Google", Space starts the sign-in in the
    // browser; the account chooser is walked for `email` and its answer followed to the program.
    bool signInWithGoogle(XKeys &keys, const QString &email, const QString &shotName = {})
    {
        QFile::remove(openedFile());
        if (!keys.press(XKeys::Tab) || !keys.press(XKeys::Tab) || !keys.press(XKeys::Space))
            return false;
        QString authorize;
        const bool opened = QTest::qWaitFor(
            [&] {
                QFile f(openedFile());
                if (f.open(QIODevice::ReadOnly))
                    authorize = QString::fromUtf8(f.readAll()).trimmed();
                return !authorize.isEmpty();
            },
            20000);
        if (!opened)
            return false;
        if (!shotName.isEmpty()) {
            shot(shotName);
            if (QTest::currentTestFailed())
                return false;
        }
        const ChooserWalk walk = walkAccountChooser(QUrl(authorize), email);
        if (!walk.ok()) {
            qWarning("chooser: %s", qPrintable(walk.error));
            return false;
        }
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(walk.redirect));
        const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
        reply->deleteLater();
        return done;
    }

    void setPolicy(const QString &configJson)
    {
        QString error;
        m_service->sql(QStringLiteral("DELETE FROM public.system_settings WHERE priority = 100; "
                                      "INSERT INTO public.system_settings (config_key, config_value, platform, "
                                      "version_range, priority, is_active, is_public) VALUES %1")
                           .arg(configJson),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        if (!XvfbServer::available())
            QSKIP("Xvfb is not installed");
        m_service = std::make_unique<LocalService>();
        QString error;
        QVERIFY2(m_service->start(&error), qPrintable(error));
        m_x = std::make_unique<XvfbServer>();
        QVERIFY2(m_x->start(1280, 800), qPrintable(m_x->error()));
        // The system browser: whatever the program opens is written to a file.
        QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$1\" >> \"" + openedFile().toUtf8() + "\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    void newcomerReachesTheMainArea()
    {
        ClientSandbox box;
        QVERIFY(launch(box));

        // 1. No session: the login screen.
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 20000), qPrintable(box.logText().right(900)));
        QImage last = shot(QStringLiteral("newcomer-1-login"));
        const uint32_t window = findWindow(display(), QStringLiteral("Korvana"));
        QVERIFY(window);
        XKeys keys(display(), window);
        QVERIFY(keys.ok());

        // 2. Google sign-in in the browser, as a new demo user.
        QVERIFY(
            signInWithGoogle(keys, LocalService::newStudentEmail(), QStringLiteral("newcomer-2-continue-in-browser")));

        // 3. Onboarding, step 1: name, phone, date of birth, gender; then "Next".
        QVERIFY2(logHas(box, QStringLiteral("screen: /onboarding"), 20000), qPrintable(box.logText().right(900)));
        last = shot(QStringLiteral("newcomer-3-onboarding-step1"), last);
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
        last = shot(QStringLiteral("newcomer-4-onboarding-step1-filled"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Space)); // "Next"

        // 4. Step 2 starts at the province: province, district, then Enter in the school field finishes.
        last = shot(QStringLiteral("newcomer-5-onboarding-step2"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Down));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Down));
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.type(QStringLiteral("tribhuvan")));
        last = shot(QStringLiteral("newcomer-6-onboarding-step2-filled"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Return));

        // 5. Interests: the first tile, then Enter continues.
        QVERIFY2(logHas(box, QStringLiteral("screen: /soft-gate"), 20000), qPrintable(box.logText().right(900)));
        QTest::qWait(1500); // the categories arrive
        last = shot(QStringLiteral("newcomer-7-interests"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        last = shot(QStringLiteral("newcomer-8-interest-chosen"), last);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Return));

        // 6. The main area with the sidebar. The profile and the interests are on the service.
        QVERIFY2(logHas(box, QStringLiteral("screen: /\n"), 20000), qPrintable(box.logText().right(900)));
        last = shot(QStringLiteral("newcomer-9-main-area"), last);
        if (QTest::currentTestFailed())
            return;
        const QString id = LocalService::newStudentId();
        QCOMPARE(m_service
                     ->sql(QStringLiteral(
                         "select has_completed_onboarding, phone_number from public.\"user\" where id = '%1'")
                               .arg(id))
                     .trimmed(),
            QByteArray("t|9812345678"));
        QVERIFY(
            m_service
                ->sql(QStringLiteral("select count(*) from public.user_selected_category where user_id = '%1'").arg(id))
                .trimmed()
            != "0");

        // 7. Sign-out: the confirmation (Ctrl+Shift+L until the settings screen offers it), then "Logout";
        // the login screen again, and the session is gone from the device.
        const qsizetype before = box.logText().size();
        QVERIFY(keys.press('l', XKeys::Control | XKeys::Shift));
        last = shot(QStringLiteral("newcomer-10-logout-confirmation"), last, true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys.press(XKeys::Space)); // "Logout" has the focus
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 20000, before), qPrintable(logSince(box, before)));
        shot(QStringLiteral("newcomer-11-signed-out"), last);
        QVERIFY(!logSince(box, before).contains(QStringLiteral("alert:")));
        QFile secrets(box.root() + QStringLiteral("/data/korvana/session-secrets.json"));
        if (secrets.open(QIODevice::ReadOnly))
            QVERIFY2(!secrets.readAll().contains("refresh_token"), "the session stayed on the device");
    }

    // A returning user (profile and interests on the service) on a fresh data folder: the chooser, then
    // straight to the main area. The next start finds the session; then the service's policy decides.
    void returningUserAndStartGates()
    {
        ClientSandbox box;
        QProcess *program = launch(box);
        QVERIFY(program);
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 20000), qPrintable(box.logText().right(900)));
        {
            XKeys keys(display(), findWindow(display(), QStringLiteral("Korvana")));
            QVERIFY(keys.ok());
            QVERIFY(signInWithGoogle(keys, LocalService::studentEmail()));
        }
        QVERIFY2(logHas(box, QStringLiteral("screen: /\n"), 20000), qPrintable(box.logText().right(900)));
        QVERIFY(!box.logText().contains(QStringLiteral("screen: /onboarding")));
        QVERIFY(!box.logText().contains(QStringLiteral("screen: /soft-gate")));
        QImage last = shot(QStringLiteral("returning-1-main-area"));
        QVERIFY(stop(program));

        // The table of the next starts: the policy on the service, then the gate the program shows.
        struct Start {
            QString name;
            QString policy; // rows for system_settings, empty: the seed's policy
            QString gate;
        };
        // Rows of system_settings: (key, JSON, platform, range, priority, active, public).
        const auto row = [](const QString &key, const QJsonObject &value, bool isPublic) {
            return QStringLiteral("('%1', '%2', 'desktop', '*', 100, true, %3)")
                .arg(key, QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)),
                    isPublic ? QStringLiteral("true") : QStringLiteral("false"));
        };
        const QJsonObject entry { { "url", "https://downloads.korvana.invalid/k.tar.gz" }, { "signature", "c2ln" } };
        const QJsonObject platforms { { "linux-x86_64-tar", entry }, { "linux-x86_64", entry } };
        const QList<Start> starts {
            { QStringLiteral("returning-2-restart"), {}, QStringLiteral("interface") },
            { QStringLiteral("returning-3-maintenance"),
                row(QStringLiteral("desktop.update"), { { "version", "2.2.17" }, { "is_maintenance_mode", true } },
                    true),
                QStringLiteral("maintenance") },
            { QStringLiteral("returning-4-forced-update"),
                row(QStringLiteral("desktop.update"),
                    { { "version", "9.0.0" }, { "min_version", "9.0.0" }, { "platforms", platforms } }, true)
                    + QStringLiteral(", ")
                    + row(QStringLiteral("desktop.manifest"),
                        { { "version", "9.0.0" }, { "notes", "Required" }, { "pub_date", "2026-12-01T00:00:00Z" },
                            { "platforms", platforms } },
                        false),
                QStringLiteral("force-update") },
        };
        for (const Start &start : starts) {
            if (!start.policy.isEmpty())
                setPolicy(start.policy);
            if (QTest::currentTestFailed())
                return;
            const qsizetype before = box.logText().size();
            program = launch(box);
            QVERIFY2(program, qPrintable(start.name));
            QVERIFY2(logHas(box, QStringLiteral("gate: ") + start.gate + QLatin1Char('\n'), 30000, before),
                qPrintable(start.name + QStringLiteral(": ") + logSince(box, before).right(900)));
            if (start.gate == QLatin1String("interface"))
                QVERIFY2(logHas(box, QStringLiteral("shown: /\n"), 20000, before), qPrintable(logSince(box, before)));
            last = shot(start.name, last);
            if (QTest::currentTestFailed())
                return;
            // Signed in all along: never the login screen.
            QVERIFY2(!logSince(box, before).contains(QStringLiteral("screen: /login")), qPrintable(start.name));
            QVERIFY(stop(program));
        }
        m_service->sql(QStringLiteral("DELETE FROM public.system_settings WHERE priority = 100"));
    }

    // Reviewer mode (on in the demo settings): "Sign in with Email" on the login screen leads to the
    // password form.
    void reviewerPath()
    {
        ClientSandbox box;
        QProcess *program = launch(box);
        QVERIFY(program);
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 20000), qPrintable(box.logText().right(900)));
        XKeys keys(display(), findWindow(display(), QStringLiteral("Korvana")));
        QVERIFY(keys.ok());
        QTest::qWait(1000); // the remote settings arrive
        QImage last = shot(QStringLiteral("reviewer-0-login"));
        if (QTest::currentTestFailed())
            return;

        // "Contact us" opens the contact sheet; its close button, then "Follow us on TikTok", then "Visit
        // our Website", which goes to the browser; Escape closes the sheet and gives the focus back.
        QFile::remove(openedFile());
        QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        last = shot(QStringLiteral("reviewer-0-contact-sheet"), last, true);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 3; ++i)
            QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(openedFile());
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("https://korvana.com");
            },
            10000));
        QVERIFY(keys.press(XKeys::Escape));
        // The keyboard is back on "Contact us" once the sheet has closed, when its dimmed backdrop is gone;
        // keys sent before that still reach the closing sheet.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QImage image = grabDisplay(display());
                return !image.isNull() && image.pixelColor(4, image.height() / 2) == QColor(0xf5, 0xf6, 0xf9);
            },
            10000));
        QTest::qWait(300);

        // Then "Log in with Google" and "Sign in with Email".
        for (int i = 0; i < 2; ++i)
            QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        QVERIFY2(logHas(box, QStringLiteral("screen: /login-email"), 20000), qPrintable(box.logText().right(900)));
        last = shot(QStringLiteral("reviewer-1-password-form"), last);
        if (QTest::currentTestFailed())
            return;

        // The e-mail field has the focus: e-mail, Tab, password, Enter submits.
        QTest::qWait(500);
        const auto submit = [&](const QString &email, const QString &password) {
            // Clear both fields first: select all and type over.
            return keys.press('a', XKeys::Control) && keys.type(email) && keys.press(XKeys::Tab)
                && keys.press('a', XKeys::Control) && keys.type(password) && keys.press(XKeys::Return);
        };

        // A five-character password: the form refuses it, nothing is asked of the service.
        qsizetype before = box.logText().size();
        QVERIFY(submit(QStringLiteral("student@korvana.local"), QStringLiteral("abcde")));
        last = shot(QStringLiteral("reviewer-2-short-password"), last);
        QTest::qWait(1500);
        QVERIFY2(!logSince(box, before).contains(QStringLiteral("alert:")), qPrintable(logSince(box, before)));

        // A student's right password: signed in, refused by role, signed out, "Access Denied". (The
        // guard may show the main area for a moment: it acts on the session before the role is read.)
        before = box.logText().size();
        QVERIFY(keys.press(XKeys::Tab, XKeys::Shift)); // back to the e-mail field
        QVERIFY(submit(LocalService::passwordStudentEmail(), m_service->passwordStudentPassword()));
        QVERIFY2(logHas(box,
                     QStringLiteral("alert: Sign In Error — Access Denied: This login method is reserved for "
                                    "reviewers and administrators."),
                     20000, before),
            qPrintable(logSince(box, before)));
        last = shot(QStringLiteral("reviewer-3-access-denied"), last, true);
        if (QTest::currentTestFailed())
            return;
        // Signed out again: the login screen is the last one reached.
        const QString since = logSince(box, before);
        QVERIFY2(
            since.lastIndexOf(QStringLiteral("screen: /login\n")) > since.lastIndexOf(QStringLiteral("screen: /\n")),
            qPrintable(since));
        QCOMPARE(
            m_service
                ->sql(QStringLiteral("select count(*) from auth.sessions where user_id = '%1' and revoked_at is null")
                          .arg(LocalService::passwordStudentId()))
                .trimmed(),
            QByteArray("0"));

        // The demo reviewer: back to the password form from the login screen, then the main area.
        QVERIFY(keys.press(XKeys::Escape)); // the alert
        before = box.logText().size();
        for (int i = 0; i < 3; ++i)
            QVERIFY(keys.press(XKeys::Tab));
        QVERIFY(keys.press(XKeys::Space));
        QVERIFY2(logHas(box, QStringLiteral("screen: /login-email"), 20000, before), qPrintable(logSince(box, before)));
        QTest::qWait(500);
        QVERIFY(submit(LocalService::reviewerEmail(), m_service->reviewerPassword()));
        QVERIFY2(logHas(box, QStringLiteral("screen: /\n"), 20000, before), qPrintable(logSince(box, before)));
        QVERIFY(!logSince(box, before).contains(QStringLiteral("alert:")));
        shot(QStringLiteral("reviewer-4-main-area"), last);
        QVERIFY(stop(program));
    }
};

QTEST_GUILESS_MAIN(TestNewcomerPath)
#include "tst_newcomer_path.moc"
