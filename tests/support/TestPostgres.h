#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace korvana::test {

// A throwaway PostgreSQL 15 cluster for one test program.
//
//   TestPostgres pg;
//   QVERIFY2(pg.start(&error), qPrintable(error));
//   pg.sql("select 1");                       // "1"
//   pg.restart();                             // same data, e.g. to test reconnects
//
// The cluster lives in a temporary folder and listens only on a Unix socket inside it (no TCP port,
// so parallel tests never collide). When the test runs as root, initdb and the server run as the
// "postgres" user and the folder is handed to that user. Authentication is "trust" on that private
// socket. Destruction stops the server and removes the folder; a cluster left behind by a test program
// that was killed is stopped by the next start() on the machine.
class TestPostgres {
public:
    TestPostgres();
    ~TestPostgres();
    TestPostgres(const TestPostgres &) = delete;
    TestPostgres &operator=(const TestPostgres &) = delete;

    bool start(QString *error = nullptr);
    void stop();
    bool restart(QString *error = nullptr);
    bool isRunning() const { return m_running; }

    QString socketDir() const;
    int port() const { return m_port; }
    // libpq connection string for this cluster (database "postgres").
    QString conninfo(const QString &user = QStringLiteral("postgres")) const;
    // Runs SQL as the superuser. Answers the rows like `psql -tA`: columns joined by '|', rows by '\n'.
    // On failure answers an empty array and sets *error (or prints a warning).
    QByteArray sql(const QString &statement, QString *error = nullptr) const;

private:
    bool runAsOwner(const QStringList &command, QString *error, int timeoutMs = 60000) const;
    bool startServer(QString *error);

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 5432;
    bool m_running = false;
};

} // namespace korvana::test
