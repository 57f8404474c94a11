#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

namespace korvana::oauth {
class OAuthHost;
}

namespace korvana::account {

// useDesktopOAuthCallback: takes the code the loopback listener kept and exchanges it for a session.
// Runs when the root frame starts and whenever the host reports that a listener received a code.
class DesktopOAuthCallback : public QObject {
    Q_OBJECT
    // While set and no session exists, the root frame shows only its loading placeholder.
    Q_PROPERTY(bool isPending READ isPending NOTIFY changed)

public:
    explicit DesktopOAuthCallback(QObject *parent = nullptr, oauth::OAuthHost *host = nullptr);

    bool isPending() const { return m_pending; }

    QCoro::Task<void> run();
    Q_INVOKABLE void start();

signals:
    void changed();
    // The exchange ended; `signedIn` tells whether it produced a session.
    void finished(bool signedIn);

private:
    QPointer<oauth::OAuthHost> m_host;
    bool m_pending = false;
};

} // namespace korvana::account
