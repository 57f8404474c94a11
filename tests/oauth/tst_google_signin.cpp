/*
 * Drives Google sign-in from end to end against a local backend harness. GoogleSignIn opens the
 * authorize address through QDesktopServices, which the test redirects to a UrlRecorder instead of
 * a real browser. The test walks the account chooser with ChooserWalk and follows the resulting
 * redirect to the loopback listener that OAuthHost runs, after which DesktopOAuthCallback reports
 * finished and the client holds a session. The harness and the URL handlers are set up once for
 * the whole class, and init clears the recorded URLs before each test. A ManualClock stands in for
 * time in the deadline test.
 */
#include "BackendHarness.h"
#include "ChooserWalk.h"
#include "Clock.h"
#include "DesktopOAuthCallback.h"
#include "GoogleSignIn.h"
#include "LocalStore.h"
#include "OAuthHost.h"
#include "OAuthHttp.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"
#include "Toasts.h"
#include "UrlRecorder.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace korvana;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

class TestGoogleSignIn : public QObject {
    Q_OBJECT

    BackendHarness m_h;
    // initTestCase registers this as the handler for http and https, so every address the code
    // opens ends up in its urls list.
    test::UrlRecorder m_browser; // the system browser
    QNetworkAccessManager m_nam;

    // A null postBody, the default, sends a GET; an empty but non-null body still posts. The event
    // loop runs for up to 15 s while waiting. After a time-out the unfinished reply is still
    // returned, and readAll gives whatever has arrived. Replies are parented to the test object.
    QNetworkReply *fetch(const QNetworkRequest &request, const QByteArray &postBody = {})
    {
        QNetworkReply *reply = postBody.isNull() ? m_nam.get(request) : m_nam.post(request, postBody);
        reply->setParent(this);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 15'000))
            qWarning() << "no answer from" << request.url();
        return reply;
    }

    // What a user does in the browser: open the address, press one button of the chooser page.
    // Returns the listener's answer to the redirect.
    QByteArray completeInBrowser(const QUrl &authorize, const QString &choice)
    {
        const test::ChooserWalk walk = test::walkAccountChooser(authorize, choice);
        if (!walk.ok())
            return walk.error.toUtf8();
        const QUrl &next = walk.redirect;
        // Only a redirect to the loopback /auth/callback is followed; anything else is returned as
        // text, so the following QCOMPARE prints it.
        if (next.host() != QLatin1String("127.0.0.1") || next.path() != QLatin1String("/auth/callback"))
            return "unexpected redirect: " + next.toEncoded();
        // The redirect goes to the loopback listener.
        return fetch(QNetworkRequest(next))->readAll();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_h.start(&error), qPrintable(error));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // Clears the process-wide client instance before the harness is destroyed with this
        // object.
        SupabaseClient::setInstance(nullptr);
    }

    // Each test sees only the addresses opened during that test.
    void init() { m_browser.urls.clear(); }

    void signsInThroughTheBrowser()
    {
        // Each test has its own host, shared by GoogleSignIn and DesktopOAuthCallback, so
        // listeners and stored codes do not carry over between tests.
        oauth::OAuthHost host;
        account::GoogleSignIn signIn(nullptr, &host);
        account::DesktopOAuthCallback callback(nullptr, &host);
        QSignalSpy alerts(&signIn, &account::GoogleSignIn::alert);
        QSignalSpy finished(&callback, &account::DesktopOAuthCallback::finished);
        QSignalSpy events(&m_h.client->auth(), &AuthClient::authStateChange);

        signIn.signIn();
        QCOMPARE(m_browser.urls.size(), 1);
        QVERIFY(signIn.isContinuingInBrowser());
        QVERIFY(!signIn.isLoading());
        QCOMPARE(signIn.buttonText(), QStringLiteral("Log in with Google"));
        // A second press while the first waits starts afresh rather than stacking listeners.
        signIn.signIn();
        QCOMPARE(m_browser.urls.size(), 2);
        // The listener from the first press closes asynchronously, so the count is polled until
        // only one remains.
        QTRY_COMPARE(host.runningListeners(), 1);

        // The last address belongs to the second press, whose state the running listener expects.
        const QUrl authorize = m_browser.urls.last();
        const QUrlQuery query(authorize);
        QCOMPARE(authorize.path(), QStringLiteral("/auth/v1/authorize"));
        QCOMPARE(query.queryItemValue("provider"), QStringLiteral("google"));
        QCOMPARE(query.queryItemValue("prompt"), QStringLiteral("select_account"));
        QCOMPARE(query.queryItemValue("access_type"), QStringLiteral("offline"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QStringLiteral("s256"));
        // redirect_to is fully decoded so it can be parsed as a URL of its own.
        const QUrl redirect(query.queryItemValue("redirect_to", QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(redirect.path(), QStringLiteral("/auth/callback"));

        const QByteArray answer = completeInBrowser(authorize, LocalService::studentEmail());
        QCOMPARE(answer, oauth::http::signedInPage(QStringLiteral("korvana-desktop://auth/done")));

        // finished carries a bool, and the test requires true.
        QVERIFY(finished.wait(15'000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(m_h.client->auth().currentSession().user.email, LocalService::studentEmail());
        QCOMPARE(m_h.client->auth().currentSession().user.id, LocalService::studentId());
        bool sawSignedIn = false;
        // Any SIGNED_IN among the recorded auth events is enough; other events may come before or
        // after it.
        for (const auto &e : std::as_const(events))
            sawSignedIn = sawSignedIn || e.first().toString() == QLatin1String("SIGNED_IN");
        QVERIFY(sawSignedIn);
        QVERIFY(!signIn.isContinuingInBrowser());
        QVERIFY(!callback.isPending());
        QCOMPARE(alerts.size(), 0);
        QTRY_COMPARE(host.runningListeners(), 0);
        // The code is used up.
        QCOMPARE(host.take_oauth_code(), std::nullopt);

        // Signing out leaves the shared client signed out, which the next test checks first.
        QCoro::waitFor(m_h.client->auth().signOut());
    }

    void cancelInTheBrowserLeavesSignedOutWithoutAlert()
    {
        QVERIFY(m_h.client->auth().currentSession().isNull());
        oauth::OAuthHost host;
        account::GoogleSignIn signIn(nullptr, &host);
        account::DesktopOAuthCallback callback(nullptr, &host);
        QSignalSpy alerts(&signIn, &account::GoogleSignIn::alert);
        QSignalSpy finished(&callback, &account::DesktopOAuthCallback::finished);

        signIn.signIn();
        QVERIFY(signIn.isContinuingInBrowser());
        // On cancel the listener answers with the signing-in page, just as for a callback it does
        // not accept.
        const QByteArray answer = completeInBrowser(m_browser.urls.last(), test::chooserCancel());
        QCOMPARE(answer, oauth::http::signingInPage());

        QTRY_VERIFY(!signIn.isContinuingInBrowser());
        QTRY_COMPARE(host.runningListeners(), 0);
        QCOMPARE(alerts.size(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_h.client->auth().currentSession().isNull());
        // No message box is shown, so cancelling gives no visible error.
        QCOMPARE(MessageBoxCenter::instance().property("visible").toBool(), false);
    }

    void waitingEndsAtTheDeadline()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        oauth::OAuthHost host;
        account::GoogleSignIn signIn(nullptr, &host);
        signIn.signIn();
        QVERIFY(signIn.isContinuingInBrowser());
        // The deadline is 300000 ms after the start; one millisecond past it ends the wait. This
        // is checked without polling, so the state changes during advance itself, while the
        // listener stops later.
        clock.advance(300'001);
        QVERIFY(!signIn.isContinuingInBrowser());
        QTRY_COMPARE(host.runningListeners(), 0);
        Clock::setInstance(nullptr);
    }
};

QTEST_MAIN(TestGoogleSignIn)
#include "tst_google_signin.moc"
