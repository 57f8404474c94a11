// The local key-value store: text and JSON values, persistence, wipe, and atomic writes under a crash.
#include <QtTest>

#include "LocalStore.h"

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvana;

class TestLocalStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void textValues()
    {
        QTemporaryDir dir;
        LocalStore s(dir.filePath("s.sqlite"));
        QVERIFY(s.isOpen());
        QVERIFY(s.getString("local").isNull());
        QVERIFY(!s.contains("local"));
        QVERIFY(s.setString("local", "np"));
        QVERIFY(s.setString("SELECTED_THEME", ""));
        QVERIFY(s.setBool("app.sidebar.collapsed", true));
        QVERIFY(s.setNumber("n", 42));
        QCOMPARE(s.getString("local"), QString("np"));
        QCOMPARE(s.getString("SELECTED_THEME"), QString(""));
        QVERIFY(!s.getString("SELECTED_THEME").isNull());
        QCOMPARE(s.getString("app.sidebar.collapsed"), QString("true"));
        QCOMPARE(s.getString("n"), QString("42"));
        QCOMPARE(s.allKeys(), (QStringList { "SELECTED_THEME", "app.sidebar.collapsed", "local", "n" }));
        QVERIFY(s.remove("local"));
        QVERIFY(!s.contains("local"));
        // Keys are used as given: quotes and SQL text are just characters.
        QVERIFY(s.setString("x'); DROP TABLE kv; --", "v"));
        QCOMPARE(s.getString("x'); DROP TABLE kv; --"), QString("v"));
        QVERIFY(s.wipe());
        QVERIFY(s.allKeys().isEmpty());
    }

    void jsonHelpers()
    {
        QTemporaryDir dir;
        LocalStore s(dir.filePath("s.sqlite"));
        const QJsonObject envelope { { "state", QJsonObject { { "events", QJsonArray { 1, 2 } } } }, { "version", 0 } };
        QVERIFY(s.setItem("tracking-store", envelope));
        QCOMPARE(s.getItem("tracking-store"), QJsonValue(envelope));
        QVERIFY(s.setItem("scalar", QJsonValue("text")));
        QCOMPARE(s.getString("scalar"), QString("\"text\""));
        QCOMPARE(s.getItem("scalar"), QJsonValue("text"));
        s.setString("broken", "{not json");
        QVERIFY(s.getItem("broken").isNull());
        QVERIFY(s.getItem("absent").isNull());
        QVERIFY(s.removeItem("tracking-store"));
        QVERIFY(s.getItem("tracking-store").isNull());
    }

    void survivesReopen()
    {
        QTemporaryDir dir;
        {
            LocalStore s(dir.filePath("s.sqlite"));
            s.setString("recent-courses-storage", R"({"state":{"ids":[3]},"version":0})");
        }
        LocalStore again(dir.filePath("s.sqlite"));
        QCOMPARE(again.getItem("recent-courses-storage").toObject().value("version"), QJsonValue(0));
        QCOMPARE(QFileInfo(dir.filePath("s.sqlite")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
            QFileDevice::Permissions());
    }

    void defaultPathUsesIdentifier() { QVERIFY(LocalStore::defaultPath().contains("/com.korvana.desktop/")); }

    void crashNeverLeavesHalfAValue()
    {
        // A child process rewrites one large value again and again and is killed mid-way; every value
        // read afterwards is one of the complete values written.
        QTemporaryDir dir;
        const QString path = dir.filePath("crash.sqlite");
        {
            LocalStore s(path);
            s.setString("exam_session_9", QString(200'000, QLatin1Char('a')));
        }
        for (int round = 0; round < 3; ++round) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                LocalStore s(path);
                for (int i = 0;; ++i)
                    s.setString("exam_session_9", QString(200'000 + (i % 7) * 1000, QLatin1Char('a' + i % 26)));
            }
            QThread::msleep(150 + round * 70);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);

            LocalStore s(path);
            const QString v = s.getString("exam_session_9");
            QVERIFY(!v.isEmpty());
            QVERIFY(v.size() >= 200'000 && (v.size() - 200'000) % 1000 == 0);
            QCOMPARE(v.count(v.front()), v.size()); // one write, wholly there
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"
