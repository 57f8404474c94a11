/*
 * Runs a throwaway PostgreSQL cluster for tests. start() first reaps clusters left by dead test
 * programs, then makes a temporary folder marked with owner.pid. It initialises a cluster there
 * and starts a server on a Unix socket only, running initdb and pg_ctl as the postgres user when
 * the process is root. restart() stops and starts the same data folder, and sql() opens a libpq
 * connection per call and returns rows as text.
 */
#include "TestPostgres.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <libpq-fe.h>
#include <cerrno>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace korvana::test {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool isRoot()
{
    return ::geteuid() == 0;
}

// Hands a path to the postgres user so the server (which refuses to run as root) can use it.
void giveToPostgres(const QString &path)
{
    // Does nothing for a non-root user or when no postgres account exists; a failed chown only
    // logs a warning.
    if (!isRoot())
        return;
    if (const passwd *pw = ::getpwnam("postgres")) {
        const QByteArray p = QFile::encodeName(path);
        if (::chown(p.constData(), pw->pw_uid, pw->pw_gid) != 0)
            qWarning("TestPostgres: cannot hand %s to postgres", p.constData());
    }
}

} // namespace

TestPostgres::TestPostgres() = default;

TestPostgres::~TestPostgres()
{
    stop();
}

QString TestPostgres::socketDir() const
{
    return m_dir ? m_dir->path() + QStringLiteral("/sock") : QString();
}

QString TestPostgres::conninfo(const QString &user) const
{
    // The host is the socket folder, so libpq connects over a Unix socket rather than TCP.
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 connect_timeout=5")
        .arg(socketDir())
        .arg(m_port)
        .arg(user);
}

bool TestPostgres::runAsOwner(const QStringList &command, QString *error, int timeoutMs) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // As root, runuser switches to postgres because the server refuses to run as root; otherwise
    // the command runs as the current user. A time-out, crash or nonzero exit returns false with
    // the merged output in *error.
    if (isRoot())
        p.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") } + command);
    else
        p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = command.first() + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// Clusters of test programs that died without stopping them (killed on a time-out) are stopped here,
// so they do not pile up on the machine. Each cluster folder names the process that owns it.
static void reapAbandonedClusters()
{
    const QDir tmp(QDir::tempPath());
    for (const QString &name : tmp.entryList({ QStringLiteral("korvana-pg-*") }, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = tmp.filePath(name);
        QFile ownerFile(dir + QStringLiteral("/owner.pid"));
        if (!ownerFile.open(QIODevice::ReadOnly))
            continue;
        // kill(pid, 0) only probes the owner, and the owner counts as dead only when the call
        // fails with ESRCH. A living process, an EPERM answer or a pid read as 0 or less keeps the
        // folder.
        const qint64 owner = ownerFile.readAll().trimmed().toLongLong();
        if (owner <= 0 || ::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        QProcess p;
        // Immediate mode stops without a clean shutdown, since the folder is deleted right after.
        const QStringList stop { kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), dir + QStringLiteral("/data"),
            QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop") };
        if (isRoot())
            p.start(QStringLiteral("runuser"),
                QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") } + stop);
        else
            p.start(stop.first(), stop.mid(1));
        p.waitForFinished(30000);
        QDir(dir).removeRecursively();
    }
}

bool TestPostgres::start(QString *error)
{
    if (m_running)
        return true;
    reapAbandonedClusters();
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvana-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        if (error)
            *error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    QDir(m_dir->path()).mkpath(QStringLiteral("sock"));
    {
        // owner.pid is written before initdb, so a run killed mid-start can still be reaped by a
        // later start().
        QFile owner(m_dir->path() + QStringLiteral("/owner.pid"));
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(QCoreApplication::applicationPid()));
    }
    giveToPostgres(m_dir->path());
    giveToPostgres(socketDir());
    // Trust authentication lets any role connect over the socket without a password; --no-sync
    // skips flushing to disk.
    if (!runAsOwner({ kBin + QStringLiteral("initdb"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                        QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
                        QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                        QStringLiteral("--no-sync"), QStringLiteral("--no-instructions") },
            error))
        return false;
    return startServer(error);
}

bool TestPostgres::startServer(QString *error)
{
    // listen_addresses='' disables TCP. Turning off fsync, synchronous_commit and full_page_writes
    // trades crash safety for speed on a disposable cluster. -w makes pg_ctl wait up to 60 s until
    // the server accepts connections.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                                           "-c full_page_writes=off -c max_connections=60")
                                .arg(socketDir())
                                .arg(m_port);
    if (!runAsOwner(
            { kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                QStringLiteral("-o"), options, QStringLiteral("-l"), m_dir->path() + QStringLiteral("/server.log"),
                QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start") },
            error))
        return false;
    m_running = true;
    return true;
}

void TestPostgres::stop()
{
    // Does nothing before start() or after an earlier stop(). Errors are ignored, since this also
    // runs from the destructor.
    if (!m_running || !m_dir)
        return;
    runAsOwner({ kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                   QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop") },
        nullptr);
    m_running = false;
}

bool TestPostgres::restart(QString *error)
{
    // Without a folder this is a full first start; otherwise the same data folder is reused, so
    // schema and rows survive.
    if (!m_dir)
        return start(error);
    if (m_running) {
        // Fast mode disconnects clients and shuts down cleanly; if it fails, m_running stays true.
        if (!runAsOwner(
                { kBin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), m_dir->path() + QStringLiteral("/data"),
                    QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop") },
                error))
            return false;
        m_running = false;
    }
    return startServer(error);
}

QByteArray TestPostgres::sql(const QString &statement, QString *error) const
{
    // Opens a fresh connection for each call and closes it before returning, using conninfo()'s
    // default user.
    PGconn *conn = PQconnectdb(conninfo().toUtf8().constData());
    QByteArray out;
    // Errors go to *error when it is given and to the warning log otherwise; the returned bytes
    // are then empty.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        else
            qWarning().noquote() << "TestPostgres::sql:" << message;
    };
    if (PQstatus(conn) != CONNECTION_OK) {
        fail(QString::fromUtf8(PQerrorMessage(conn)));
        PQfinish(conn);
        return out;
    }
    PGresult *res = PQexec(conn, statement.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(res);
    // Rows come back as psql -tA prints them: fields joined by '|', rows by '\n', with no trailing
    // newline. Two rows (1,'a') and (2,'b') give "1|a\n2|b". A command that returns no rows gives
    // empty bytes and no error.
    if (st == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(res); ++i) {
            if (i)
                out += '\n';
            for (int j = 0; j < PQnfields(res); ++j) {
                if (j)
                    out += '|';
                out += QByteArray(PQgetvalue(res, i, j), PQgetlength(res, i, j));
            }
        }
    } else if (st != PGRES_COMMAND_OK) {
        fail(QString::fromUtf8(PQresultErrorMessage(res)).trimmed());
    }
    PQclear(res);
    PQfinish(conn);
    return out;
}

} // namespace korvana::test
