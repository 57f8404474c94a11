// The local key-value store: text and JSON values, persistence, wipe, atomic writes under a crash, and
// writes committed behind the caller: readable at once, on disk after flush(), never reordered.
#include <QtTest>

#include "LocalStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <csignal>
#include <poll.h>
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

    // A sequence of writes, then the values a fresh open finds. The store is closed either by its
    // destructor or left open after flush() while another connection reads the file.
    void writesReachTheFileInOrder_data()
    {
        QTest::addColumn<QStringList>("ops"); // "set k v", "remove k", "wipe"
        QTest::addColumn<QStringList>("expected"); // "k=v", sorted by key
        QTest::newRow("last write wins") << QStringList { "set a 1", "set a 2", "set a 3" } << QStringList { "a=3" };
        QTest::newRow("removed after set") << QStringList { "set a 1", "set b 2", "remove a" } << QStringList { "b=2" };
        QTest::newRow("set after remove") << QStringList { "set a 1", "remove a", "set a 4" } << QStringList { "a=4" };
        QTest::newRow("wipe between") << QStringList { "set a 1", "set b 2", "wipe", "set c 3", "set a 5" }
                                      << QStringList { "a=5", "c=3" };
        QTest::newRow("wipe last") << QStringList { "set a 1", "wipe" } << QStringList {};
    }

    void writesReachTheFileInOrder()
    {
        QFETCH(QStringList, ops);
        QFETCH(QStringList, expected);
        for (const bool viaFlush : { true, false }) {
            QTemporaryDir dir;
            const QString path = dir.filePath("s.sqlite");
            {
                LocalStore seed(path);
                seed.setString("a", "0"); // something on disk before the sequence
            }
            auto s = std::make_unique<LocalStore>(path);
            for (const QString &op : ops) {
                const QStringList w = op.split(' ');
                if (w[0] == "set")
                    s->setString(w[1], w[2]);
                else if (w[0] == "remove")
                    s->remove(w[1]);
                else
                    s->wipe();
            }
            QCOMPARE(rows(*s), expected); // the in-memory copy answers at once
            if (viaFlush) {
                QVERIFY(s->flush());
                QCOMPARE(rowsOnDisk(path), expected); // committed while the store stays open
            } else {
                s.reset();
                LocalStore again(path);
                QCOMPARE(rows(again), expected);
            }
        }
    }

    void flushedWritesSurviveAKillAndNothingIsReordered()
    {
        // A child writes "k<i>" = i and then "n" = i, over and over, flushes once at i = 3000 and tells
        // the parent, which kills it a little later. Whatever moment the kill hits, the file holds a state
        // the store really had: every k up to n, at most the one k after it, and nothing flushed is lost.
        QTemporaryDir dir;
        const QString path = dir.filePath("kill.sqlite");
        for (int round = 0; round < 3; ++round) {
            QFile::remove(path);
            int pipeFds[2];
            QVERIFY(::pipe(pipeFds) == 0);
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                ::close(pipeFds[0]);
                LocalStore s(path);
                for (int i = 0;; ++i) {
                    s.setString(QStringLiteral("k%1").arg(i), QString::number(i));
                    s.setString(QStringLiteral("n"), QString::number(i));
                    if (i == 3000) {
                        s.flush();
                        const char ok = 1;
                        [[maybe_unused]] auto w = ::write(pipeFds[1], &ok, 1);
                    }
                }
            }
            ::close(pipeFds[1]);
            pollfd ready { pipeFds[0], POLLIN, 0 };
            QVERIFY(::poll(&ready, 1, 30'000) == 1);
            QThread::msleep(round * 40);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(pipeFds[0]);

            LocalStore s(path);
            bool ok = false;
            const int n = s.getString("n").toInt(&ok);
            QVERIFY(ok);
            QVERIFY2(n >= 3000, qPrintable(QString::number(n)));
            for (int i = 0; i <= n; ++i)
                QCOMPARE(s.getString(QStringLiteral("k%1").arg(i)), QString::number(i));
            QVERIFY(!s.contains(QStringLiteral("k%1").arg(n + 2)));
            QVERIFY(s.allKeys().size() <= n + 1 + 2);
        }
    }

    void writesDoNotWaitForTheDisk()
    {
        // Writes return before they are committed: a thousand rewrites of one key reach the file in far
        // fewer statements than calls, each commit holding the latest value at that moment.
        QTemporaryDir dir;
        LocalStore s(dir.filePath("s.sqlite"));
        for (int i = 0; i < 1000; ++i)
            s.setString("exam_session_9", QString::number(i));
        QCOMPARE(s.getString("exam_session_9"), QString("999"));
        QVERIFY(s.flush());
        const LocalStore::WriteStats stats = s.writeStats();
        QVERIFY2(stats.statements < 1000, qPrintable(QString::number(stats.statements)));
        QVERIFY(stats.transactions >= 1);
        QCOMPARE(rowsOnDisk(dir.filePath("s.sqlite")), QStringList { "exam_session_9=999" });
    }

private:
    static QStringList rows(const LocalStore &s)
    {
        QStringList out;
        for (const QString &k : s.allKeys())
            out << k + '=' + s.getString(k);
        return out;
    }

    // What another connection reads from the file.
    static QStringList rowsOnDisk(const QString &path)
    {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
            db.setDatabaseName(path);
            if (!db.open())
                return { "cannot open" };
            QSqlQuery q(db);
            q.exec("SELECT key, value FROM kv ORDER BY key");
            while (q.next())
                out << q.value(0).toString() + '=' + q.value(1).toString();
        }
        QSqlDatabase::removeDatabase("reader");
        return out;
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"
