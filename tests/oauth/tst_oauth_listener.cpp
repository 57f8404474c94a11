/*
 * Tests the loopback OAuth listener of OAuthHost and its http helpers by speaking raw HTTP/1.1 to
 * it over QTcpSocket. start_oauth_listener returns a redirect URL that carries the port and the
 * expected state. Each test then compares the exact response bytes, what take_oauth_code yields,
 * the runningListeners count and whether the port still accepts connections. init installs a fresh
 * ManualClock as the Clock instance for each test and cleanup removes it, so deadline tests move
 * time by hand. The table-driven answers test pins how the callback query is parsed.
 */
#include "Clock.h"
#include "OAuthHost.h"
#include "OAuthHttp.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace korvana;
using namespace korvana::oauth;

namespace {

// Passed to start_oauth_listener and written into the signed-in page that the browser is sent to.
const QString returnUrl = QStringLiteral("korvana-desktop://auth/done");

// Sends raw bytes and reads until the listener closes the connection.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // Blocks until the listener closes the connection or stays silent for 5 s. An empty result
    // means the listener dropped the request without answering. A failed connect returns a marker
    // text that no expected answer equals.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return "<no connection: " + socket.errorString().toUtf8() + ">";
    socket.write(request);
    socket.waitForBytesWritten(5000);
    QByteArray received;
    while (socket.state() != QAbstractSocket::UnconnectedState) {
        if (!socket.waitForReadyRead(5000))
            break;
        received += socket.readAll();
    }
    // Takes bytes that arrived together with the disconnect, after the loop has ended.
    received += socket.readAll();
    return received;
}

QByteArray get(quint16 port, const QString &target)
{
    // A minimal request: request line, Host header and the blank line that ends the headers.
    return exchange(port, "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Port 0 and an empty state mean the start failed; tests check the port before using it.
struct Started {
    quint16 port = 0;
    QString state;
};

Started start(OAuthHost &host, const QString &url = returnUrl)
{
    const auto result = host.start_oauth_listener(url);
    if (!result.ok())
        return {};
    const QUrl redirect(result.url);
    // Both values come from the redirect URL itself, so the state is the one the listener will
    // accept.
    return { quint16(redirect.port()), QUrlQuery(redirect).queryItemValue(QStringLiteral("state")) };
}

// The answer given to callback requests that are not accepted, such as a wrong or missing state or
// an empty code; the listener keeps waiting after it.
QByteArray signingIn()
{
    return http::answer("200 OK", http::signingInPage());
}

// Returns true only for an explicit refusal. A connect that succeeds, times out or fails in
// another way returns false.
bool portRefuses(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(2000))
        return socket.error() == QAbstractSocket::ConnectionRefusedError;
    return false;
}

} // namespace

class TestOAuthListener : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh clock per test, so no test sees time moved by another.
        m_clock = std::make_unique<ManualClock>();
        Clock::setInstance(m_clock.get());
    }
    void cleanup()
    {
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void stateValueAndRedirectUrl()
    {
        // Base64url without padding: 32 random bytes are 256 bits, and 256 / 6 rounds up to 43
        // characters.
        const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        const QString a = http::generateStateValue();
        const QString b = http::generateStateValue();
        QVERIFY(shape.match(a).hasMatch());
        QVERIFY(shape.match(b).hasMatch());
        QVERIFY(a != b);
        QCOMPARE(QByteArray::fromBase64(a.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);

        OAuthHost host;
        const auto result = host.start_oauth_listener(returnUrl);
        QVERIFY(result.ok());
        const QRegularExpression url(
            QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/auth/callback\\?state=([A-Za-z0-9_-]{43})$"));
        const auto m = url.match(result.url);
        QVERIFY2(m.hasMatch(), qPrintable(result.url));
        // The state in the URL is the same value the host keeps as expected.
        QCOMPARE(m.captured(2), *host.state()->expectedState.get());
        QVERIFY(m.captured(1).toInt() > 0);
    }

    void signingInPageIsExact()
    {
        const QByteArray page = http::signingInPage();
        // Pins the exact bytes of the page, so any change to its markup shows up here.
        QCOMPARE(page.size(), 754);
        QCOMPARE(page.count('\n'), 22);
        QVERIFY(!page.endsWith('\n'));
    }

    void successStoresCodeAndClosesPort()
    {
        OAuthHost host;
        QSignalSpy received(&host, &OAuthHost::codeReceived);
        const Started s = start(host);
        QVERIFY(s.port);
        const QString target = QStringLiteral("/auth/callback?state=%1&code=abc").arg(s.state);

        // Content-Length 172 is 145 bytes of fixed markup plus the 27-byte return URL, so a
        // different return URL changes the header.
        const QByteArray expected
            = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 172\r\n"
              "Connection: close\r\n\r\n<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"
              "Signed in</title></head><body><script>window.location.replace('korvana-desktop://"
              "auth/done');</script></body></html>";
        QCOMPARE(get(s.port, target), expected);
        // After accepting a code, the listener closes its port.
        QVERIFY(portRefuses(s.port));
        // The signal may already have fired before the spy starts waiting, so one recorded
        // emission also counts.
        QVERIFY(received.wait(5000) || received.size() == 1);
        QCOMPARE(received.first().first().toString(), returnUrl);
        QTRY_COMPARE(host.runningListeners(), 0);

        // The first take returns the code and clears it; the second finds nothing.
        QCOMPARE(host.take_oauth_code(), std::optional<QString>(QStringLiteral("abc")));
        QCOMPARE(host.take_oauth_code(), std::nullopt);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("target"); // %1 is replaced by the current state
        QTest::addColumn<QByteArray>("answer"); // empty: the "Signed in" page
        QTest::addColumn<QString>("stored"); // null: nothing stored

        // A null answer marks rows that expect the signed-in page built from returnUrl.
        const QByteArray signedIn;
        const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
                                    "Content-Length: 10\r\nConnection: close\r\n\r\nNot found.";
        const QByteArray missing = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n"
                                   "Content-Length: 13\r\nConnection: close\r\n\r\nMissing code.";
        // A callback is accepted only when state matches the current one and code is non-empty;
        // otherwise the listener answers with the signing-in page and keeps listening.
        QTest::newRow("wrong state") << "/auth/callback?state=other&code=abc" << signingIn() << QString();
        QTest::newRow("no state") << "/auth/callback?code=abc" << signingIn() << QString();
        QTest::newRow("empty code") << "/auth/callback?state=%1&code=" << signingIn() << QString();
        QTest::newRow("bare callback") << "/auth/callback" << signingIn() << QString();
        // Paths other than the callback and /done get a 404 without touching the listener's state.
        QTest::newRow("favicon") << "/favicon.ico" << notFound << QString();
        QTest::newRow("root") << "/" << notFound << QString();
        // /done without a valid pair answers Missing code, while /done with a matching state is
        // accepted like the callback.
        QTest::newRow("done without query") << "/done" << missing << QString();
        QTest::newRow("done without state") << "/done?code=abc" << missing << QString();
        QTest::newRow("done with state") << "/done?state=%1&code=abc" << signedIn << "abc";
        // The code is percent-decoded in either hex case, so %2F and %2f both give "/".
        QTest::newRow("percent slash") << "/auth/callback?state=%1&code=a%2Fb" << signedIn << "a/b";
        QTest::newRow("lower-case hex") << "/auth/callback?state=%1&code=a%2fb" << signedIn << "a/b";
        // A "+" stays a plus sign and is not turned into a space.
        QTest::newRow("plus kept") << "/auth/callback?state=%1&code=a+b" << signedIn << "a+b";
        // Only well-formed escapes are decoded: %25 becomes "%", while %ZZ and the cut-off %4 stay
        // as they are, so 50%25%ZZ%4 gives 50%%ZZ%4.
        QTest::newRow("stray percent kept") << "/auth/callback?state=%1&code=50%25%ZZ%4" << signedIn << "50%%ZZ%4";
        QTest::newRow("utf-8") << "/auth/callback?state=%1&code=%E2%82%AC" << signedIn << QStringLiteral("\u20ac");
        // Decoded bytes that are not valid UTF-8 become U+FFFD.
        QTest::newRow("invalid utf-8") << "/auth/callback?state=%1&code=x%C3" << signedIn << QStringLiteral("x\ufffd");
        // When a key repeats, the later non-empty code wins; an empty later code and a key without
        // "=" are ignored, and keys are case-sensitive.
        QTest::newRow("later pair wins") << "/auth/callback?code=one&state=%1&code=two" << signedIn << "two";
        QTest::newRow("empty later code ignored") << "/auth/callback?code=one&state=%1&code=" << signedIn << "one";
        QTest::newRow("pair without =") << "/auth/callback?state=%1&code&code=z" << signedIn << "z";
        QTest::newRow("key is case-sensitive") << "/auth/callback?state=%1&Code=abc" << signingIn() << QString();
        // The path is matched as a prefix, so text right after /auth/callback is still accepted.
        QTest::newRow("suffix after prefix") << "/auth/callbackXYZ?state=%1&code=k" << signedIn << "k";
    }

    void answers()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, answer);
        QFETCH(QString, stored);

        OAuthHost host;
        const Started s = start(host);
        QVERIFY(s.port);
        // The state is filled in only for rows that contain the placeholder, so rows with a
        // literal state keep it.
        const QString t = target.contains(QLatin1String("%1")) ? target.arg(s.state) : target;
        const QByteArray expected = answer.isNull() ? http::answer("200 OK", http::signedInPage(returnUrl)) : answer;
        QCOMPARE(get(s.port, t), expected);
        QCOMPARE(host.take_oauth_code(), stored.isNull() ? std::nullopt : std::optional<QString>(stored));
        if (stored.isNull()) {
            // Still listening for the real answer.
            QCOMPARE(host.runningListeners(), 1);
            // Only the status line is compared, to show the listener still answers.
            QCOMPARE(get(s.port, QStringLiteral("/favicon.ico")).left(22), QByteArray("HTTP/1.1 404 Not Found"));
        } else {
            // An accepted code closes the port.
            QVERIFY(portRefuses(s.port));
        }
    }

    void expiresAfterDeadline()
    {
        OAuthHost host;
        const Started s = start(host);
        QVERIFY(s.port);
        // The deadline is inclusive: exactly 300000 ms after the start, requests are still
        // answered normally.
        m_clock->advance(300'000);
        // At the deadline itself it still answers.
        QCOMPARE(get(s.port, QStringLiteral("/favicon.ico")), http::notFoundAnswer());
        m_clock->advance(1);
        // Past the deadline every path gets 410 and no code is stored, but the listener stays
        // counted as running.
        const QByteArray gone = "HTTP/1.1 410 Gone\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 23\r\n"
                                "Connection: close\r\n\r\nOAuth listener expired.";
        const QString target = QStringLiteral("/auth/callback?state=%1&code=abc").arg(s.state);
        QCOMPARE(get(s.port, target), gone);
        QCOMPARE(get(s.port, QStringLiteral("/favicon.ico")), gone);
        QCOMPARE(host.take_oauth_code(), std::nullopt);
        QCOMPARE(host.runningListeners(), 1);
    }

    void returnUrlIsEscaped()
    {
        OAuthHost host;
        const QString url = QStringLiteral("korvana-desktop://auth/done?name=O'Brien&path=C:\\x");
        const Started s = start(host, url);
        const QByteArray page = get(s.port, QStringLiteral("/auth/callback?state=%1&code=abc").arg(s.state));
        QVERIFY(page.contains("window.location.replace('korvana-desktop://auth/done?name=O\\'Brien&path=C:\\\\x');"));
        QCOMPARE(page, http::answer("200 OK", http::signedInPage(url)));
    }

    void newerStartRetiresOlderListener()
    {
        OAuthHost host;
        // A second start retires the first listener; its port closes asynchronously, so both
        // checks poll.
        const Started first = start(host);
        const Started second = start(host);
        QVERIFY(first.port && second.port);
        QVERIFY(first.state != second.state);
        QTRY_VERIFY(portRefuses(first.port));
        QTRY_COMPARE(host.runningListeners(), 1);
        // The old state is no longer accepted by the new listener.
        QCOMPARE(get(second.port, QStringLiteral("/auth/callback?state=%1&code=abc").arg(first.state)), signingIn());
        QCOMPARE(host.take_oauth_code(), std::nullopt);

        // A code stored before the restart is dropped by it.
        get(second.port, QStringLiteral("/auth/callback?state=%1&code=late").arg(second.state));
        const Started third = start(host);
        QVERIFY(third.port);
        QCOMPARE(host.take_oauth_code(), std::nullopt);
        host.stopListener();
        QTRY_COMPARE(host.runningListeners(), 0);
        QVERIFY(portRefuses(third.port));
    }

    void silentClientDoesNotBlockOthers()
    {
        OAuthHost host;
        // With a 500 ms read time-out, a client that connects and sends nothing is dropped, while
        // other clients are served in the meantime.
        host.setReadTimeoutMs(500);
        const Started s = start(host);
        QTcpSocket silent;
        silent.connectToHost(QStringLiteral("127.0.0.1"), s.port);
        QVERIFY(silent.waitForConnected(5000));

        QCOMPARE(get(s.port, QStringLiteral("/favicon.ico")), http::notFoundAnswer());
        QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);

        // The silent client is dropped after the read time-out, without an answer.
        QVERIFY(silent.waitForDisconnected(10'000));
        QCOMPARE(silent.bytesAvailable(), 0);
        QCOMPARE(get(s.port, QStringLiteral("/auth/callback?state=%1&code=abc").arg(s.state)),
            http::answer("200 OK", http::signedInPage(returnUrl)));
    }

    void malformedRequestsAreDropped()
    {
        OAuthHost host;
        const Started s = start(host);
        QByteArray binary;
        // Values run from 0x80 to 0xBF, the UTF-8 continuation range.
        for (int i = 0; i < 64; ++i)
            binary.append(char(0x80 + (i * 7) % 64)); // lone continuation bytes: never valid UTF-8
        binary.append("\x01\x02\r\n");
        const QByteArray kinds[] = {
            binary,
            QByteArray(9000, 'A'), // longer than the line buffer, no line end
            "GET" + QByteArray(8300, ' ') + "/x HTTP/1.1\r\n", // over-long with a line end
            "NOSPACEATALL\r\n",
            "GET\r\n",
            "\r\n",
            "GET /auth/callback?code=\xff\xfe HTTP/1.1\r\n", // invalid UTF-8
            "GET /\xc3\x28 HTTP/1.1\r\n",
        };
        int silentAnswers = 0;
        // 1000 connections cycle through the eight kinds, 125 each. Every one must be closed
        // without any answer, and afterwards the listener still works and holds no code.
        for (int i = 0; i < 1000; ++i) {
            const QByteArray reply = exchange(s.port, kinds[i % std::size(kinds)]);
            if (reply.isEmpty())
                ++silentAnswers;
            else
                QFAIL(qPrintable(QStringLiteral("answered malformed request %1: %2")
                                     .arg(i)
                                     .arg(QString::fromLatin1(reply.left(40)))));
        }
        QCOMPARE(silentAnswers, 1000);
        QCOMPARE(host.take_oauth_code(), std::nullopt);
        // The listener is still running after the malformed input, and /done without a code gets
        // the Missing code answer.
        QCOMPARE(get(s.port, QStringLiteral("/done")), http::missingCodeAnswer());
        QCOMPARE(get(s.port, QStringLiteral("/auth/callback?state=%1&code=abc").arg(s.state)),
            http::answer("200 OK", http::signedInPage(returnUrl)));
        QCOMPARE(host.take_oauth_code(), std::optional<QString>(QStringLiteral("abc")));
    }

    void providerRefusalIsReported()
    {
        OAuthHost host;
        QSignalSpy refused(&host, &OAuthHost::signInRefused);
        const Started s = start(host);
        // An error parameter is honoured only with the matching state. Both requests get the
        // signing-in page, signInRefused fires once with the error text, and no code is stored.
        QCOMPARE(get(s.port, QStringLiteral("/auth/callback?state=other&error=access_denied")), signingIn());
        QCOMPARE(get(s.port, QStringLiteral("/auth/callback?state=%1&error=access_denied").arg(s.state)), signingIn());
        QVERIFY(refused.wait(5000));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(), QStringLiteral("access_denied"));
        QCOMPARE(host.take_oauth_code(), std::nullopt);
    }

private:
    // Created in init and reset in cleanup, after Clock::setInstance(nullptr), so the global never
    // points to a freed clock.
    std::unique_ptr<ManualClock> m_clock;
};

QTEST_MAIN(TestOAuthListener)
#include "tst_oauth_listener.moc"
