#include "Clock.h"
#include "DesktopOAuthCallback.h"
#include "GoogleSignIn.h"
#include "BackendHarness.h"
#include "LocalStore.h"
#include "OAuthHost.h"
#include "OAuthHttp.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace korvana;
using korvana::test::BackendHarness;
using korvana::test::LocalService;

// Stands in for the system browser: QDesktopServices hands it the address the program opens.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl &url) { opened.append(url); }
};

class TestGoogleSignIn : public QObject {
    Q_OBJECT

    BackendHarness m_h;
    BrowserStandIn m_browser;
    QNetworkAccessManager m_nam;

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
        QNetworkReply *page = fetch(QNetworkRequest(authorize));
        const QByteArray html = page->readAll();
        if (page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return "chooser page failed: " + html;
        // One form per button; pick the one holding the chosen account (or the cancel button).
        const QRegularExpression formRe(QStringLiteral("<form method=\"post\" action=\"([^\"]+)\">(.*?)</form>"));
        const QRegularExpression inputRe(
            QStringLiteral("<input type=\"hidden\" name=\"([^\"]+)\" value=\"([^\"]*)\">"));
        for (auto forms = formRe.globalMatch(QString::fromUtf8(html)); forms.hasNext();) {
            const auto form = forms.next();
            const QString inner = form.captured(2);
            const bool wanted = choice == QLatin1String("cancel")
                ? inner.contains(QLatin1String("id=\"cancel\""))
                : inner.contains(QStringLiteral("data-email=\"%1\"").arg(choice));
            if (!wanted)
                continue;
            QUrlQuery fields;
            for (auto inputs = inputRe.globalMatch(inner); inputs.hasNext();) {
                const auto input = inputs.next();
                QString value = input.captured(2);
                value.replace(QLatin1String("&amp;"), QLatin1String("&"));
                value.replace(QLatin1String("&quot;"), QLatin1String("\""));
                fields.addQueryItem(input.captured(1), QString::fromLatin1(QUrl::toPercentEncoding(value)));
            }
            QNetworkRequest post(authorize.resolved(QUrl(form.captured(1))));
            post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *chosen = fetch(post, fields.query(QUrl::FullyEncoded).toUtf8());
            const QUrl next(QString::fromUtf8(chosen->rawHeader("Location")));
            if (next.host() != QLatin1String("127.0.0.1") || next.path() != QLatin1String("/auth/callback"))
                return "unexpected redirect: " + next.toEncoded();
            // The redirect goes to the loopback listener.
            return fetch(QNetworkRequest(next))->readAll();
        }
        return "no such choice on the chooser page";
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_h.start(&error), qPrintable(error));
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "openUrl");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        SupabaseClient::setInstance(nullptr);
    }

    void init() { m_browser.opened.clear(); }

    void signsInThroughTheBrowser()
    {
        oauth::OAuthHost host;
        account::GoogleSignIn signIn(nullptr, &host);
        account::DesktopOAuthCallback callback(nullptr, &host);
        QSignalSpy alerts(&signIn, &account::GoogleSignIn::alert);
        QSignalSpy finished(&callback, &account::DesktopOAuthCallback::finished);
        QSignalSpy events(&m_h.client->auth(), &AuthClient::authStateChange);

        signIn.signIn();
        QCOMPARE(m_browser.opened.size(), 1);
        QVERIFY(signIn.isContinuingInBrowser());
        QVERIFY(!signIn.isLoading());
        QCOMPARE(signIn.buttonText(), QStringLiteral("Log in with Google"));
        // A second press while the first waits starts afresh rather than stacking listeners.
        signIn.signIn();
        QCOMPARE(m_browser.opened.size(), 2);
        QTRY_COMPARE(host.runningListeners(), 1);

        const QUrl authorize = m_browser.opened.last();
        const QUrlQuery query(authorize);
        QCOMPARE(authorize.path(), QStringLiteral("/auth/v1/authorize"));
        QCOMPARE(query.queryItemValue("provider"), QStringLiteral("google"));
        QCOMPARE(query.queryItemValue("prompt"), QStringLiteral("select_account"));
        QCOMPARE(query.queryItemValue("access_type"), QStringLiteral("offline"));
        QCOMPARE(query.queryItemValue("code_challenge_method"), QStringLiteral("s256"));
        const QUrl redirect(query.queryItemValue("redirect_to", QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(redirect.path(), QStringLiteral("/auth/callback"));

        const QByteArray answer = completeInBrowser(authorize, LocalService::studentEmail());
        QCOMPARE(answer, oauth::http::signedInPage(QStringLiteral("korvana-desktop://auth/done")));

        QVERIFY(finished.wait(15'000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(m_h.client->auth().currentSession().user.email, LocalService::studentEmail());
        QCOMPARE(m_h.client->auth().currentSession().user.id, LocalService::studentId());
        bool sawSignedIn = false;
        for (const auto &e : std::as_const(events))
            sawSignedIn = sawSignedIn || e.first().toString() == QLatin1String("SIGNED_IN");
        QVERIFY(sawSignedIn);
        QVERIFY(!signIn.isContinuingInBrowser());
        QVERIFY(!callback.isPending());
        QCOMPARE(alerts.size(), 0);
        QTRY_COMPARE(host.runningListeners(), 0);
        // The code is used up.
        QCOMPARE(host.take_oauth_code(), std::nullopt);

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
        const QByteArray answer = completeInBrowser(m_browser.opened.last(), QStringLiteral("cancel"));
        QCOMPARE(answer, oauth::http::signingInPage());

        QTRY_VERIFY(!signIn.isContinuingInBrowser());
        QTRY_COMPARE(host.runningListeners(), 0);
        QCOMPARE(alerts.size(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_h.client->auth().currentSession().isNull());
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
        clock.advance(300'001);
        QVERIFY(!signIn.isContinuingInBrowser());
        QTRY_COMPARE(host.runningListeners(), 0);
        Clock::setInstance(nullptr);
    }
};

QTEST_MAIN(TestGoogleSignIn)
#include "tst_google_signin.moc"
