// The real client started with its backend given only in the configuration file: every user of the
// setting (backend requests with the key, the content security policy, the update endpoint) follows
// it, an empty environment variable counts as not set, and backend and sign-in errors reach the log
// file redacted.
#include <QtTest>

#include "ClientProcess.h"
#include "LocalStore.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

using korvana::test::ClientSandbox;
using namespace korvana;

namespace {

struct Request {
    QByteArray method;
    QByteArray target;
    QMap<QByteArray, QByteArray> headers; // lower-case names
};

// A loopback HTTP/1.1 peer that records every request and answers through `respond`.
class RecordingServer : public QObject {
public:
    using Responder = std::function<QByteArray(const Request &)>; // the whole response
    explicit RecordingServer(Responder respond)
        : m_respond(std::move(respond))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QList<Request> requests;

    static QByteArray json(int status, const QByteArray &body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

private:
    void read(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        for (;;) {
            const int end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request r;
            const QList<QByteArray> lines = buf.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.method = first.value(0);
            r.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            length = r.headers.value("content-length").toLongLong();
            if (buf.size() < end + 4 + length)
                return;
            buf.remove(0, end + 4 + length);
            requests << r;
            s->write(m_respond(r));
        }
    }

    QTcpServer m_server;
    Responder m_respond;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

template<typename T> std::optional<T> wait(QCoro::Task<T> &&task)
{
    std::optional<T> out;
    QCoro::connect(std::move(task), qApp, [&](T v) { out = std::move(v); });
    QElapsedTimer t;
    t.start();
    while (!out && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return out;
}

} // namespace

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(ClientSandbox::clientPath()), "build the korvana target first"); }

    void settingFromTheFileReachesEveryUser()
    {
        const QByteArray key = "file-anon-key-0123456789";
        const QByteArray expiredAccess = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSIsImV4cCI6MTAwMH0.c2lnbmF0dXJlLXZhbHVl";
        const QByteArray refresh = "refresh-token-value-abcdefghijkl";
        RecordingServer server([&](const Request &r) -> QByteArray {
            if (r.target.startsWith("/auth/v1/token?grant_type=password"))
                return RecordingServer::json(200,
                    R"({"access_token":")" + expiredAccess
                        + R"(","token_type":"bearer","expires_in":3600,)"
                          R"("expires_at":1000,"refresh_token":")"
                        + refresh + R"(","user":{"id":"u1","email":"a@b.c"}})");
            if (r.target.startsWith("/auth/v1/token"))
                return RecordingServer::json(500, R"({"error":"server_error","error_description":"refresh broke"})");
            if (r.target.startsWith("/rest/v1/system_settings"))
                return RecordingServer::json(200,
                    R"([{"config_value":{"enabled":true,"platform":"desktop","min_version":"0.0.1",)"
                    R"("latest_version":"99.0.0","force_update":false}}])");
            return RecordingServer::json(500, R"({"message":"unavailable"})");
        });

        ClientSandbox box;
        QDir().mkpath(box.root() + "/config/korvana");
        {
            QFile conf(box.root() + "/config/korvana/korvana.conf");
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[backend]\nurl=" + server.url().toUtf8() + "/\nanonKey=" + key + "\n");
        }
        // Set but empty: not set, so the file's values hold.
        box.environment().insert("KORVANA_BACKEND_URL", "");
        box.environment().insert("KORVANA_BACKEND_ANON_KEY", "");
        box.environment().insert("KORVANA_SECRET_STORE", "file");

        // A session stored by a sign-in, as the program keeps it, in the sandbox's folders.
        {
            const QString folder = box.root() + "/data/com.korvana.desktop";
            LocalStore store(folder + "/local-store.sqlite");
            SecretStore secrets(SecretStore::Backend::File, folder);
            SupabaseClient::Options o { QUrl(server.url()), QString::fromUtf8(key) };
            o.store = &store;
            o.secrets = &secrets;
            o.autoRefresh = false;
            o.initialize = false;
            SupabaseClient client(o);
            const std::optional<AuthResult> signedIn
                = wait(client.auth().signInWithPassword("a@b.c", "secret-password"));
            QVERIFY(signedIn && !signedIn->error);
        }
        server.requests.clear();

        box.launch({});
        QVERIFY(box.waitForTrace([](const QStringList &t) { return t.contains(QStringLiteral("first-frame")); }));
        QTRY_VERIFY_WITH_TIMEOUT(box.logText().contains("Could not refresh the stored session"), 20000);

        // Requests: the file's backend, with the file's key (the update check may come after the refresh).
        const auto seen = [&](const QByteArray &prefix) {
            return std::any_of(server.requests.cbegin(), server.requests.cend(),
                [&](const Request &r) { return r.target.startsWith(prefix); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen("/rest/v1/system_settings"), 20000);
        QVERIFY(!server.requests.isEmpty());
        bool refreshed = false, settingsRead = false;
        for (const Request &r : std::as_const(server.requests)) {
            QCOMPARE(r.headers.value("apikey"), key);
            refreshed |= r.target.startsWith("/auth/v1/token?grant_type=refresh_token");
            settingsRead |= r.target.startsWith("/rest/v1/system_settings");
        }
        QVERIFY(refreshed);
        QVERIFY(settingsRead);

        const QString log = box.logText();
        // The configuration the host built, as it logged it at start.
        QVERIFY2(log.contains("backend " + server.url() + ";"), qPrintable(log));
        QVERIFY(log.contains("update endpoint " + server.url() + "/functions/v1/desktop-update-manifest"));
        QVERIFY(log.contains("connect-src 'self' korvana-app: " + server.url() + " ws://127.0.0.1:"));
        QVERIFY(!log.contains("54321"));
        // The sign-in layer's error, in the diagnostic form, and no token in clear.
        QVERIFY(log.contains("ERROR korvana.diagnostic: [ERROR] "));
        QVERIFY(log.contains("[Auth] Could not refresh the stored session"));
        QVERIFY(!log.contains(QString::fromUtf8(expiredAccess)));
        QVERIFY(!log.contains(QString::fromUtf8(refresh)));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
