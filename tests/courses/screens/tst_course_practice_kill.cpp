// A practice round started from a course, in the real program (`korvana`) on a real X server against the
// local service, driven from the keyboard: a student without enrollment signs in through the account
// chooser, opens Courses, the course holding the practice lessons, its "Practice drills" chapter, the
// free lesson's "Quiz" chip and "Practice Quiz"; the set-up starts a round and five answers are picked. The program is
// then killed (SIGKILL, 300 ms after the last pick), started again, and the database must hold every pick exactly once,
// under the student. Screenshots of each step are kept under test-artifacts/screenshots.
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

namespace {

constexpr uint32_t kRight = 0xff53;
constexpr int kPicks = 5;

} // namespace

class CoursePracticeKillTest : public QObject {
    Q_OBJECT

    QString m_display;

    QImage shot(const QString &name)
    {
        QTest::qWait(700);
        const QImage image = grabDisplay(m_display);
        const QString path = saveScreenshot(image, QStringLiteral("course-practice-") + name);
        qInfo("screenshot: %s", qPrintable(path));
        return image;
    }

    static bool logHas(const ClientSandbox &box, const QString &line, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return box.logText().contains(line); }, timeoutMs);
    }
    static int logCount(const ClientSandbox &box, const QString &line) { return int(box.logText().count(line)); }

    // From the main area to a practice round of the free lesson of "Practice drills", from the keyboard;
    // each step checked in the program's log of screens and kept as a screenshot.
    void openRound(ClientSandbox &box, XKeys &keys, const QString &run)
    {
        const auto press = [&](uint32_t key, int times = 1) {
            for (int i = 0; i < times; ++i) {
                QVERIFY(keys.press(key));
                QTest::qWait(150);
            }
        };
        const auto reached = [&](const QString &path) {
            const int before = logCount(box, QStringLiteral("screen: ") + path + QLatin1Char('\n'));
            return [&box, path, before](int timeoutMs) {
                return QTest::qWaitFor(
                    [&] { return logCount(box, QStringLiteral("screen: ") + path + QLatin1Char('\n')) > before; },
                    timeoutMs);
            };
        };
        // Courses in the sidebar (Home, then Courses).
        auto courses = reached(QStringLiteral("/courses"));
        press(XKeys::Tab, 2);
        press(XKeys::Space);
        QVERIFY2(courses(10000), qPrintable(box.logText().right(900)));
        QTest::qWait(2500); // the cards arrive
        // The keyboard stays on the sidebar: on past Exam, Settings and the sidebar toggle, the seven
        // category chips and the four filter chips, to the grid.
        press(XKeys::Tab, 15);
        shot(run + QStringLiteral("-1-catalogue"));
        auto course = reached(QStringLiteral("/courses/5"));
        press(XKeys::Down); // the second row's last card (three a row)
        press(kRight, 2);
        shot(run + QStringLiteral("-2-catalogue-card"));
        press(XKeys::Return);
        QVERIFY2(course(10000), qPrintable(box.logText().right(900)));
        QTest::qWait(2000);
        // The sidebar's four entries and its toggle, Back, "About", the top notice's close button, the
        // title language (EN, ने), then the course's one chapter, "Practice drills".
        press(XKeys::Tab, 11);
        shot(run + QStringLiteral("-3-practice-drills"));
        auto module = reached(QStringLiteral("/courses/5/modules/1070"));
        press(XKeys::Return);
        QVERIFY2(module(10000), qPrintable(box.logText().right(900)));
        QTest::qWait(2000);
        // Back, the view language (EN, ने), the course map's "Back to Course", its tree and its one
        // entry, the lesson list, the free lesson's row and its "Quiz" chip.
        press(XKeys::Tab, 8);
        shot(run + QStringLiteral("-4-quiz-chip"));
        press(XKeys::Return);
        QTest::qWait(500);
        // The sheet: its close button, then "Practice Quiz".
        press(XKeys::Tab, 2);
        shot(run + QStringLiteral("-5-sheet"));
        auto setup = reached(QStringLiteral("/mcq"));
        press(XKeys::Return);
        QVERIFY2(setup(10000), qPrintable(box.logText().right(900)));
        QTest::qWait(2500); // statistics and quota
        shot(run + QStringLiteral("-6-setup"));
        // The keyboard is nowhere after the sheet: Back, the "Cycle" chip, then the slider, which
        // leaves Enter to the screen ("Start Session").
        press(XKeys::Tab, 3);
        auto session = reached(QStringLiteral("/mcq/session"));
        press(XKeys::Return);
        QVERIFY2(session(10000), qPrintable(box.logText().right(900)));
        QTest::qWait(2500); // the questions
        // Into the screen (its keys act wherever the keyboard is inside it).
        press(XKeys::Tab);
        shot(run + QStringLiteral("-7-round"));
        // A script failure on the round's screen puts the program on its error screen.
        const QString log = box.logText();
        QVERIFY2(!log.contains(QLatin1String("TypeError")) && !log.contains(QLatin1String("ReferenceError")),
            qPrintable(log.mid(qMax(log.indexOf(QLatin1String("TypeError")) - 200, 0), 600)));
    }

private slots:
    void killedMidRoundStartedFromTheCourse()
    {
        if (!XvfbServer::available())
            QSKIP("Xvfb is not installed");
        LocalService service;
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
        XvfbServer x;
        QVERIFY2(x.start(1280, 800), qPrintable(x.error()));
        m_display = x.display();
        const QString student = LocalService::studentId();
        const auto sql = [&](const QString &s) { return QString::fromUtf8(service.sql(s)).trimmed(); };
        QCOMPARE(sql(QStringLiteral("select count(*) from practice_attempt where user_id = '%1'").arg(student)),
            QStringLiteral("0"));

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
        QProcess *first = box.launch({});
        QVERIFY(
            box.waitForTrace([](const QStringList &t) { return t.contains(QStringLiteral("first-frame")); }, 30000));
        QVERIFY2(logHas(box, QStringLiteral("screen: /login"), 30000), qPrintable(box.logText().right(900)));
        uint32_t window = 0;
        QVERIFY(
            QTest::qWaitFor([&] { return (window = findWindow(x.display(), QStringLiteral("Korvana"))) != 0; }, 10000));
        XKeys keys(x.display(), window);
        QVERIFY(keys.ok());
        const auto press = [&](uint32_t key, int times = 1) {
            for (int i = 0; i < times; ++i) {
                QVERIFY(keys.press(key));
                QTest::qWait(150);
            }
        };

        // Sign-in: "Log in with Google" opens the chooser in the browser; the student is chosen there.
        press(XKeys::Tab, 2);
        press(XKeys::Space);
        QString authorize;
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile f(opened);
                if (f.open(QIODevice::ReadOnly))
                    authorize = QString::fromUtf8(f.readAll()).trimmed();
                return !authorize.isEmpty();
            },
            20000));
        const ChooserWalk walk = walkAccountChooser(QUrl(authorize), LocalService::studentEmail());
        QVERIFY2(walk.ok(), qPrintable(walk.error));
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(walk.redirect));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000));
        reply->deleteLater();
        QVERIFY2(logHas(box, QStringLiteral("screen: /\n"), 20000), qPrintable(box.logText().right(900)));
        shot(QStringLiteral("1-main-area"));

        openRound(box, keys, QStringLiteral("first"));
        if (QTest::currentTestFailed())
            return;
        // Five picks from the keyboard: "1" answers, Right moves on.
        for (int i = 0; i < kPicks; ++i) {
            if (i + 1 == kPicks)
                shot(QStringLiteral("first-8-before-last-pick"));
            press('1');
            if (i + 1 < kPicks)
                press(kRight);
        }
        QTest::qWait(300 - 150); // 300 ms after the last pick (press() waited 150 ms)
        first->kill(); // SIGKILL
        QVERIFY(first->waitForFinished(5000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        const QString count = QStringLiteral(
            "select count(*) || ':' || count(distinct question_id) from practice_attempt where user_id = '%1'")
                                  .arg(student);
        QCOMPARE(sql(count), QStringLiteral("0:0")); // a round's picks go at its end, or after a restart

        // Started again, signed in still: a new round from the course sends what the killed one left.
        const int shownBefore = logCount(box, QStringLiteral("gate: interface"));
        QProcess *second = box.launch({});
        QVERIFY(second);
        QVERIFY2(QTest::qWaitFor([&] { return logCount(box, QStringLiteral("gate: interface")) > shownBefore; }, 30000),
            qPrintable(box.logText().right(900)));
        uint32_t window2 = 0;
        QVERIFY(
            QTest::qWaitFor([&] { return (window2 = findWindow(m_display, QStringLiteral("Korvana"))) != 0; }, 10000));
        XKeys keys2(m_display, window2);
        QVERIFY(keys2.ok());
        QTest::qWait(1500);
        shot(QStringLiteral("second-0-main-area"));
        openRound(box, keys2, QStringLiteral("second"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return sql(count) == QStringLiteral("%1:%1").arg(kPicks); }, 20000),
            qPrintable(sql(count)));
        // And only once: nothing arrives later.
        QTest::qWait(3000);
        QCOMPARE(sql(count), QStringLiteral("%1:%1").arg(kPicks));
        QCOMPARE(sql(QStringLiteral("select count(distinct lesson_id) || ':' || min(lesson_id) from practice_attempt "
                                    "join question q on q.id = practice_attempt.question_id where user_id = '%1'")
                         .arg(student)),
            QStringLiteral("1:9101"));
    }
};

QTEST_GUILESS_MAIN(CoursePracticeKillTest)
#include "tst_course_practice_kill.moc"
