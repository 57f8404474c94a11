/*
 * Support code for the updater tests: whole-file helpers, a process runner, a minisign key pair
 * driven through the minisign command-line tool, and a small HTTP server on loopback. MinisignKey
 * does all its work through run(), so a missing or failing tool shows up as isValid() false or an
 * empty signature. FileServer answers each request from the table that serve() fills and counts
 * hits per path, so tests register bodies before the code under test fetches them and read hits()
 * afterwards.
 */
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

QString writeFile(const QString &path, const QByteArray &bytes, bool executable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    // Only the owner execute bit is added to the existing permissions, which is enough for the
    // test to run the written shell script as itself.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

int run(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    // With stdin closed, a program that reads input gets end of file instead of waiting until the
    // 60 second timeout.
    p.closeWriteChannel();
    // A timeout and a crash both answer -1, so callers comparing with 0 treat them like any other
    // failure.
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit) {
        qWarning() << program << args << p.readAllStandardError();
        return -1;
    }
    if (p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return p.exitCode();
}

MinisignKey::MinisignKey(const QString &dir, const QString &name)
    : m_pub(QDir(dir).filePath(name + QStringLiteral(".pub")))
    , m_sec(QDir(dir).filePath(name + QStringLiteral(".key")))
{
    // -G makes a new pair, -W leaves the secret key unencrypted so signing asks for no password,
    // and -f overwrites a pair of the same name.
    m_valid = run(QStringLiteral("minisign"),
                  { QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"), m_pub,
                      QStringLiteral("-s"), m_sec })
        == 0;
}

QString MinisignKey::publicKeyBase64() const
{
    QFile f(m_pub);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll().toBase64());
}

QByteArray MinisignKey::sign(const QString &file, const QString &trustedComment) const
{
    const QString out = file + QStringLiteral(".minisig");
    // Removing an old signature first keeps a stale file from being read back when signing fails.
    QFile::remove(out);
    if (run(QStringLiteral("minisign"),
            { QStringLiteral("-S"), QStringLiteral("-s"), m_sec, QStringLiteral("-m"), file, QStringLiteral("-x"), out,
                QStringLiteral("-t"), trustedComment })
        != 0)
        return {};
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

FileServer::FileServer()
{
    // Port 0 lets the system choose a free port; url() reads it back through serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in several reads, so the bytes seen so far stay in a socket
                // property until the blank line that ends the headers arrives.
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (!request.contains("\r\n\r\n"))
                    return;
                // Only the request line is parsed: "GET /a?x=1 HTTP/1.1" gives the path "/a".
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                const QString path = words.size() > 1 ? QString::fromUtf8(words[1]).section(u'?', 0, 0) : QString();
                // Every request is counted, including paths without an entry that get 404.
                m_hits[path] += 1;
                const auto it = m_entries.constFind(path);
                QByteArray answer;
                if (it == m_entries.cend()) {
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                } else {
                    answer = "HTTP/1.1 " + QByteArray::number(it->status) + " X\r\nConnection: close\r\n";
                    // Without Content-Length the body ends only when the connection closes, which
                    // lets tests exercise downloads of unknown size.
                    if (it->withLength)
                        answer += "Content-Length: " + QByteArray::number(it->body.size()) + "\r\n";
                    answer += "\r\n" + it->body;
                }
                socket->write(answer);
                socket->disconnectFromHost();
            });
        }
    });
}

void FileServer::serve(const QString &path, const QByteArray &body, bool withLength, int status)
{
    m_entries.insert(path, { body, withLength, status });
}

QString FileServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
}
