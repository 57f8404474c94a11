#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace korvana {
class ClockTimer;
namespace oauth {
class OAuthHost;
}
} // namespace korvana

namespace korvana::account {

// Where the "Signed in" page sends the browser: the program's own link, so the system hands it to the
// running program (which comes to the front).
QString desktopReturnUrl();

// useGoogleSignIn, desktop leg: the sign-in continues in the system browser and returns through the
// loopback listener. The login screen binds to isLoading, isContinuingInBrowser and buttonText.
class GoogleSignIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isContinuingInBrowser READ isContinuingInBrowser NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)

public:
    explicit GoogleSignIn(QObject *parent = nullptr, oauth::OAuthHost *host = nullptr);
    ~GoogleSignIn() override;

    bool isLoading() const { return m_loading; }
    bool isContinuingInBrowser() const { return m_inBrowser; }
    QString buttonText() const;

    // Starts the listener, asks for the authorisation address and opens it in the default browser.
    Q_INVOKABLE void signIn();
    // Stops waiting for the browser (the user gave up there).
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The alert "Sign In Error" (also shown through the message boxes).
    void alert(const QString &title, const QString &message);

private:
    void failed(const QString &message, const QString &code);
    void stopWaiting();

    QPointer<oauth::OAuthHost> m_host;
    ClockTimer *m_deadline = nullptr;
    bool m_loading = false;
    bool m_inBrowser = false;
};

} // namespace korvana::account
