/*
 * Runs one loopback listener on its own thread. startAndBind starts the thread and blocks until
 * run() has bound a port or failed. serve() then gives each connection a read timeout and a
 * bounded buffer until it has a request line. handleLine checks that line against the shared
 * deadline and expected state, stores an accepted code in the shared state, and sets the stop
 * flag. Once the stop flag is set, every later connection is refused. The thread ends after the
 * answer has had time to leave.
 */
#include "OAuthListener.h"
#include "LogCategories.h"

#include "Clock.h"
#include "OAuthHttp.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The program's one "korvana.oauth" category.
const auto &lcListener = korvana::log::lcOAuth;

namespace korvana::oauth {

namespace {
// How long the thread waits after the sign-in answer for the client to disconnect before it ends
// anyway.
constexpr int flushGraceMs = 2000;
}

OAuthListener::OAuthListener(
    std::shared_ptr<OAuthListenerState> state, StopFlag stop, QString returnUrl, int readTimeoutMs, QObject *parent)
    : QThread(parent)
    , m_state(std::move(state))
    , m_stop(std::move(stop))
    , m_returnUrl(std::move(returnUrl))
    , m_readTimeoutMs(readTimeoutMs)
{
    setObjectName(QStringLiteral("oauth-listener"));
}

OAuthListener::~OAuthListener()
{
    // The thread must have finished before the members it uses, such as the promise and the state,
    // are destroyed.
    stop();
    wait();
}

OAuthListener::Bound OAuthListener::startAndBind()
{
    auto bound = m_bound.get_future();
    start();
    // Blocks the caller until run() fulfils the promise. Both paths in run() fulfil it exactly
    // once.
    return bound.get();
}

void OAuthListener::stop()
{
    // The flag is set before quit(), so a loop that is not running yet sees it when run() checks
    // after binding.
    m_stop->store(true);
    quit();
}

void OAuthListener::run()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is reported through the promise.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        m_bound.set_value({ 0, server.errorString() });
        return;
    }
    m_bound.set_value({ server.serverPort(), {} });
    // A stop requested before the loop started would otherwise be lost: quit() only ends a running loop.
    if (m_stop->load())
        return;
    serve(&server);
    exec();
    server.close();
    qCDebug(lcListener) << "listener stopped";
}

void OAuthListener::serve(QTcpServer *server)
{
    connect(server, &QTcpServer::newConnection, server, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            if (m_stop->load()) {
                // Superseded: refuse without answering and end.
                socket->abort();
                server->close();
                quit();
                return;
            }
            auto *buffer = new QByteArray;
            // The timer is a child of the socket and goes away with it. Its "done" property marks
            // the connection as settled, so data arriving after the timeout or after a complete
            // line is ignored.
            auto *timeout = new QTimer(socket);
            timeout->setSingleShot(true);
            connect(timeout, &QTimer::timeout, socket, [socket, timeout] {
                timeout->setProperty("done", true);
                socket->abort();
            });
            // The buffer lives on the heap, shared by the lambdas below, and is freed when the
            // socket is destroyed.
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            auto readLine = [this, server, socket, buffer, timeout](bool endOfInput) {
                if (timeout->property("done").toBool() || !socket->isOpen())
                    return;
                // The read is capped so that the buffer never grows past maxRequestLineBytes
                // (8192).
                const qsizetype room = http::maxRequestLineBytes - buffer->size();
                if (room > 0)
                    buffer->append(socket->read(room));
                const qsizetype nl = buffer->indexOf('\n');
                QByteArray line;
                // Possible outcomes: a complete line up to the first newline; an empty line when
                // 8192 bytes arrive without a newline; the partial buffer when input ends; or a
                // wait when more may come. Input that ends on an empty buffer also falls through
                // with an empty line and is aborted.
                if (nl >= 0)
                    line = buffer->left(nl + 1);
                else if (buffer->size() >= http::maxRequestLineBytes)
                    line.clear(); // an over-long line is not a request
                else if (endOfInput && !buffer->isEmpty())
                    line = *buffer;
                else if (!endOfInput)
                    return; // wait for more
                timeout->setProperty("done", true);
                timeout->stop();
                if (line.isEmpty()) {
                    socket->abort();
                    return;
                }
                handleLine(server, socket, line);
            };
            connect(socket, &QIODevice::readyRead, socket, [readLine] { readLine(false); });
            connect(socket, &QAbstractSocket::readChannelFinished, socket, [readLine] { readLine(true); });
            timeout->start(m_readTimeoutMs);
            // Data may already be buffered before the readyRead connection exists, so it is read
            // at once.
            if (socket->bytesAvailable() > 0)
                readLine(false);
        }
    });
}

void OAuthListener::handleLine(QTcpServer *server, QTcpSocket *socket, const QByteArray &line)
{
    const std::optional<QString> target = http::requestTarget(line);
    if (!target) {
        socket->abort();
        return;
    }

    // Deadline first, then the expected state: each slot under its own lock, never two at once.
    const std::optional<qint64> deadline = m_state->deadline.get();
    const qint64 now = Clock::instance().monotonicMs();
    if (!deadline || now > *deadline) {
        respond(socket, http::expiredAnswer());
        return;
    }
    const std::optional<QString> expected = m_state->expectedState.get();
    if (!expected) {
        respond(socket, http::expiredAnswer());
        return;
    }

    // Both paths are matched by prefix. "/done" is tested first, so a target is never treated as
    // both.
    const bool isDone = target->startsWith(QLatin1String("/done"));
    const bool isCallback = !isDone && target->size() >= 14 && target->startsWith(QLatin1String("/auth/callback"));
    if (!isDone && !isCallback) {
        respond(socket, http::notFoundAnswer());
        return;
    }

    const std::optional<QString> code = http::codeFromTarget(*target, *expected);
    if (!code) {
        if (isCallback) {
            // The provider reports a refusal (the user cancelled) with the error parameter and our state.
            const http::CallbackParams params = http::parseQuery(*target);
            if (params.error && params.state && params.state->toUtf8() == expected->toUtf8())
                emit signInRefused(*params.error);
        }
        // A callback without a code gets the page that forwards a fragment code to "/done". A
        // "/done" without a valid code gets a 404.
        respond(socket, isDone ? http::missingCodeAnswer() : http::answer("200 OK", http::signingInPage()));
        return;
    }

    m_state->pendingCode.set(*code);
    // The stop flag makes any further connections be aborted, so only one code is accepted.
    m_stop->store(true);
    // Close the port before answering, so that whoever reads the answer finds it closed already.
    server->close();
    // The guard detects whether responding or the signal's receivers have destroyed the socket.
    const QPointer<QTcpSocket> guard(socket);
    respond(socket, http::answer("200 OK", http::signedInPage(m_returnUrl)));
    emit codeReceived(m_returnUrl);
    if (!guard || socket->state() == QAbstractSocket::UnconnectedState) {
        quit();
        return;
    }
    connect(
        socket, &QAbstractSocket::disconnected, this, [this] { quit(); }, Qt::DirectConnection);
    // If the client never disconnects, the thread still ends after the grace period.
    QTimer::singleShot(flushGraceMs, socket, [this] { quit(); });
}

void OAuthListener::respond(QTcpSocket *socket, const QByteArray &bytes)
{
    socket->write(bytes);
    // disconnectFromHost() sends what is buffered before closing.
    socket->disconnectFromHost();
}

} // namespace korvana::oauth
