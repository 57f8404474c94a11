/*
 * Keeps one running copy per user. A lock file decides which process owns the local socket, and
 * the owner listens on it. Later launches send it their arguments and working folder, and wait for
 * a one-byte acknowledgement before reporting success. Each message is a length-framed byte array
 * holding a tag, the argument list and the folder. start() decides the role; the destructor closes
 * the server and releases the lock.
 */
#include "SingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvana::host {

namespace {

// Every message must begin with this tag; a message without it is rejected and its connection
// aborted.
constexpr quint32 magic = 0x4b564931; // "KVI1"
// The total time a launch keeps trying to take the lock or reach the owner.
constexpr int connectWindowMs = 5000;

QString userTag()
{
#ifdef Q_OS_UNIX
    // The numeric user id separates users who share the temporary folder.
    return QString::number(getuid());
#else
    QString name = qEnvironmentVariable("USERNAME");
    // Characters outside letters, digits, underscore, dot and hyphen are removed, so the name is
    // usable in file names.
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    return name;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_WIN
    // On Windows the local server name is a pipe name rather than a path, so only the lock lives
    // in the temporary folder.
    const QString dir = QDir::tempPath();
    m_socketPath = key + QLatin1Char('-') + userTag();
    const QString lockPath = dir + QLatin1Char('/') + m_socketPath + QStringLiteral(".lock");
#else
    // The runtime folder is private to the user; the shared temporary folder needs the user in the name.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool private_ = !runtime.isEmpty() && QDir(runtime).exists();
    const QString dir = private_ ? runtime : QDir::tempPath();
    const QString base = private_ ? key : key + QLatin1Char('-') + userTag();
    m_socketPath = dir + QLatin1Char('/') + base + QStringLiteral(".sock");
    const QString lockPath = dir + QLatin1Char('/') + base + QStringLiteral(".lock");
#endif
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0); // only a dead owner makes it stale, never its age
}

SingleInstance::~SingleInstance()
{
    // Closing stops listening for further launches.
    if (m_server) {
        m_server->close();
    }
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

SingleInstance::Role SingleInstance::start(const QStringList &args, const QString &cwd, QString *error)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QString why;
    // The owner may hold the lock before its socket is listening, so a later launch retries every
    // 50 ms until the window runs out.
    while (elapsed.elapsed() < connectWindowMs) {
        // A timeout of 0 tries once without waiting.
        if (m_lock->tryLock(0)) {
            if (listen(&why))
                return Role::Primary;
            // A listen failure ends the loop and returns Failed with the listen error.
            break;
        }
        // Errors other than a lock held by someone else, such as being unable to create the file,
        // stop at once.
        if (m_lock->error() != QLockFile::LockFailedError) {
            why = QStringLiteral("cannot create the instance lock");
            break;
        }
        // Another live process holds the lock; it may still be setting up its socket.
        if (deliver(args, cwd, 1000, &why))
            return Role::Secondary;
        QThread::msleep(50);
    }
    if (error)
        *error = why.isEmpty() ? QStringLiteral("the running copy did not answer") : why;
    return Role::Failed;
}

bool SingleInstance::listen(QString *error)
{
    m_server = new QLocalServer(this);
    // UserAccessOption limits connections to the same user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so any socket file left behind belongs to a process that is gone.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        *error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    return true;
}

bool SingleInstance::deliver(const QStringList &args, const QString &cwd, int timeoutMs, QString *error)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        *error = socket.errorString();
        return false;
    }
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // Both sides fix the same stream version so they encode the lists and strings identically.
        out.setVersion(QDataStream::Qt_6_4);
        out << magic << args << cwd;
    }
    QDataStream frame(&socket);
    frame.setVersion(QDataStream::Qt_6_4);
    // Writing a QByteArray adds its length first, so the receiver can tell when the whole message
    // has arrived.
    frame << payload;
    if (!socket.waitForBytesWritten(timeoutMs)) {
        *error = socket.errorString();
        return false;
    }
    // The first copy answers once it has taken the message, so nothing is lost if we exit now.
    QDeadlineTimer deadline(timeoutMs);
    // All waits share one deadline, so this phase takes at most timeoutMs in total.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) {
            *error = QStringLiteral("no acknowledgement from the running copy");
            return false;
        }
    }
    // Only the byte "k" counts as accepted.
    return socket.read(1) == "k";
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each connection deletes itself when the sender disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_4);
            // If only part of the message has arrived, the transaction rolls back and the next
            // readyRead reads again from the start.
            in.startTransaction();
            QByteArray payload;
            in >> payload;
            if (!in.commitTransaction())
                return; // wait for the rest
            QDataStream body(payload);
            body.setVersion(QDataStream::Qt_6_4);
            quint32 tag = 0;
            QStringList args;
            QString cwd;
            body >> tag >> args >> cwd;
            // A malformed or foreign message is aborted without an acknowledgement, so the
            // sender's deliver() fails.
            if (body.status() != QDataStream::Ok || tag != magic) {
                socket->abort();
                return;
            }
            // The acknowledgement is flushed before the signal fires, so the sender can exit
            // before onSecondInstance has done its work.
            socket->write("k");
            socket->flush();
            emit secondInstance(args, cwd);
        });
    }
}

} // namespace korvana::host
