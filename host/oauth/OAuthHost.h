#pragma once

#include "OAuthListenerState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace korvana::oauth {

class OAuthListener;

// The host's two sign-in commands and the process-wide listener state.
class OAuthHost : public QObject {
    Q_OBJECT
public:
    explicit OAuthHost(QObject *parent = nullptr);
    ~OAuthHost() override;

    // The process's instance (created on first use, lives until exit).
    static OAuthHost *instance();

    struct StartResult {
        QString url; // the redirect URL, when the listener runs
        QString error; // the system's error text otherwise
        bool ok() const { return error.isEmpty(); }
    };

    // Starts a listener that accepts one answer for `returnUrl`, retiring any earlier one.
    StartResult start_oauth_listener(const QString &returnUrl);
    // The code a listener received, once; null afterwards.
    std::optional<QString> take_oauth_code();

    // The same two commands for QML: {"url": …} or {"error": …}; the code or null.
    Q_INVOKABLE QVariantMap startOAuthListener(const QString &returnUrl);
    Q_INVOKABLE QVariant takeOAuthCode();

    // Retires the current listener (the user gave up on the sign-in).
    Q_INVOKABLE void stopListener();

    // How long a connection may take to send its request line.
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    int readTimeoutMs() const { return m_readTimeoutMs; }

    // Listener threads still running (for shutdown and tests).
    int runningListeners() const;

    const std::shared_ptr<OAuthListenerState> &state() const { return m_state; }

signals:
    // A listener stored a code: the interface should take it; the window has been brought to the front.
    void codeReceived(const QString &returnUrl);
    // The provider answered the current sign-in with an error (for example the user cancelled).
    void signInRefused(const QString &error);

private:
    void raiseMainWindow();

    std::shared_ptr<OAuthListenerState> m_state;
    QList<QPointer<OAuthListener>> m_listeners;
    int m_readTimeoutMs = 10'000;
};

} // namespace korvana::oauth
