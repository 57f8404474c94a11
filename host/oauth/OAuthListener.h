#pragma once

#include "OAuthListenerState.h"

#include <QThread>

#include <future>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace korvana::oauth {

// One loopback listener: its own thread, its own event loop, its own socket on 127.0.0.1.
// Connections are served side by side, so a client that sends nothing holds up nobody.
class OAuthListener : public QThread {
    Q_OBJECT
public:
    OAuthListener(std::shared_ptr<OAuthListenerState> state, StopFlag stop, QString returnUrl, int readTimeoutMs,
        QObject *parent = nullptr);
    ~OAuthListener() override;

    // Starts the thread and waits until the socket is bound: the port, or the system's error text.
    struct Bound {
        quint16 port = 0;
        QString error;
    };
    Bound startAndBind();

    // Retires this listener: its socket closes and its thread ends without answering anything more.
    void stop();
    StopFlag stopFlag() const { return m_stop; }

signals:
    // Emitted from the listener thread; receivers on other threads get it queued.
    void codeReceived(const QString &returnUrl);
    void signInRefused(const QString &error);

protected:
    void run() override;

private:
    void serve(QTcpServer *server);
    void handleLine(QTcpServer *server, QTcpSocket *socket, const QByteArray &line);
    void respond(QTcpSocket *socket, const QByteArray &bytes);

    std::shared_ptr<OAuthListenerState> m_state;
    StopFlag m_stop;
    QString m_returnUrl;
    int m_readTimeoutMs;
    std::promise<Bound> m_bound;
};

} // namespace korvana::oauth
