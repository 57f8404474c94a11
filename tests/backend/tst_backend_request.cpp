// Request shapes of the backend client (no server needed), error parsing, error text and the log line.
#include <QtTest>

#include "ErrorReporter.h"
#include "Log.h"
#include "LocalStore.h"
#include "SecretStore.h"
#include "SupabaseClient.h"
#include "Toasts.h"

#include "Clock.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

using namespace korvana;

namespace {
// Returns the query fully percent-encoded, so expected strings match the bytes that would be sent,
// for example %22 for a double quote.
QString query(const HttpRequest &r)
{
    return r.url.query(QUrl::FullyEncoded);
}
} // namespace

// Builds requests without sending them and compares their method, URL, headers and body. It also
// covers error-body parsing, the transport's retry rule against a local socket server, toasts,
// message boxes, the log line and the reporter.
class TestBackendRequest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LocalStore> m_store;
    std::unique_ptr<SecretStore> m_secrets;
    // Holds raw pointers to the store and the secret store; as it is declared after them, it is
    // destroyed first.
    std::unique_ptr<SupabaseClient> m_client;

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<LocalStore>(m_dir.filePath("store.sqlite"));
        m_secrets = std::make_unique<SecretStore>(SecretStore::Backend::File, m_dir.path());
        SupabaseClient::Options o;
        o.url = QUrl("http://127.0.0.1:54321");
        o.anonKey = "anon-key-for-tests";
        o.store = m_store.get();
        o.secrets = m_secrets.get();
        // The client starts no token refresh of its own during these tests.
        o.autoRefresh = false;
        m_client = std::make_unique<SupabaseClient>(o);
    }

    // Every request is built here in the data function, and each row carries two lists. A failing
    // row therefore shows the whole request next to the whole expectation in one comparison.
    void builderRequests_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        auto c = m_client.get();
        // Each case has a builder plus the expected method, path, query, Prefer header, Accept
        // header and body.
        struct Case { const char *name; PostgrestBuilder b; QByteArray method; QString path, query; QByteArray prefer, accept, body; };
        // Worked cases: range(20, 29) has an inclusive end, so it becomes offset=20&limit=10. In
        // in(), values holding a comma, a quote or a dot are wrapped in quotes with inner quotes
        // escaped, while plain words, numbers and non-ASCII text are not. single() asks for the
        // object media type, but maybeSingle() on a GET keeps plain JSON. An insert alone sends
        // return=minimal, and adding select() switches it to return=representation. A head count
        // uses HEAD with count=exact.
        const QList<Case> cases = {
            { "select columns", c->from("courses").select("id, title, category:categories ( name )"), "GET", "/rest/v1/courses",
              "select=id,title,category:categories(name)", "", "application/json", "" },
            { "comparisons", c->from("t").select().eq("a", 1).neq("b", "x").gt("c", 1.5).gte("d", 2).lt("e", -3).lte("f", true), "GET", "/rest/v1/t",
              "select=*&a=eq.1&b=neq.x&c=gt.1.5&d=gte.2&e=lt.-3&f=lte.true", "", "application/json", "" },
            { "is null", c->from("t").select().is("deleted_at", QJsonValue::Null), "GET", "/rest/v1/t", "select=*&deleted_at=is.null", "", "application/json", "" },
            { "in quoting", c->from("t").select().in("name", QJsonArray{ "a,b", "plain", "say \"hi\"", "x.y", "नमस्ते", 7 }), "GET", "/rest/v1/t",
              "select=*&name=in.(%22a,b%22,plain,%22say%20%5C%22hi%5C%22%22,%22x.y%22,%E0%A4%A8%E0%A4%AE%E0%A4%B8%E0%A5%8D%E0%A4%A4%E0%A5%87,7)", "", "application/json", "" },
            { "cs array", c->from("t").select().cs("tags", QJsonArray{ "a b", "c" }), "GET", "/rest/v1/t", "select=*&tags=cs.%7B%22a%20b%22,c%7D", "", "application/json", "" },
            { "cs object", c->from("t").select().cs("meta", QJsonObject{ { "k", 1 } }), "GET", "/rest/v1/t", "select=*&meta=cs.%7B%22k%22:1%7D", "", "application/json", "" },
            { "or list", c->from("t").select().or_(PostgrestBuilder::cond("title", "eq", "a,b") + "," + PostgrestBuilder::cond("id", "in", QJsonArray{ 1, 2 })), "GET", "/rest/v1/t",
              "select=*&or=(title.eq.%22a,b%22,id.in.(1,2))", "", "application/json", "" },
            { "or referenced", c->from("t").select("*,c(*)").or_("x.eq.1", "c"), "GET", "/rest/v1/t", "select=*,c(*)&c.or=(x.eq.1)", "", "application/json", "" },
            { "not in", c->from("t").select().not_("status", "in", QJsonArray{ "a", "b" }), "GET", "/rest/v1/t", "select=*&status=not.in.(a,b)", "", "application/json", "" },
            { "not is", c->from("t").select().not_("x", "is", QJsonValue::Null), "GET", "/rest/v1/t", "select=*&x=not.is.null", "", "application/json", "" },
            { "not in, text list", c->from("t").select().not_("id", "in", "(1,2)"), "GET", "/rest/v1/t", "select=*&id=not.in.(1,2)", "", "application/json", "" },
            { "not in, quoted text", c->from("t").select().not_("name", "in", "(\"a,b\",c)"), "GET", "/rest/v1/t", "select=*&name=not.in.(%22a,b%22,c)", "", "application/json", "" },
            { "not eq, text", c->from("t").select().not_("status", "eq", "draft"), "GET", "/rest/v1/t", "select=*&status=not.eq.draft", "", "application/json", "" },
            { "not cs, text", c->from("t").select().not_("tags", "cs", "{a,b}"), "GET", "/rest/v1/t", "select=*&tags=not.cs.%7Ba,b%7D", "", "application/json", "" },
            { "not eq, number", c->from("t").select().not_("n", "eq", 5), "GET", "/rest/v1/t", "select=*&n=not.eq.5", "", "application/json", "" },
            { "order twice", c->from("t").select().order("a").order("b", false, false), "GET", "/rest/v1/t", "select=*&order=a.asc,b.desc.nullslast", "", "application/json", "" },
            { "range", c->from("t").select().range(20, 29), "GET", "/rest/v1/t", "select=*&offset=20&limit=10", "", "application/json", "" },
            { "single", c->from("user").select().eq("id", "u1").single(), "GET", "/rest/v1/user", "select=*&id=eq.u1", "", "application/vnd.pgrst.object+json", "" },
            { "maybeSingle get", c->from("user").select().eq("id", "u1").maybeSingle(), "GET", "/rest/v1/user", "select=*&id=eq.u1", "", "application/json", "" },
            { "count exact head", c->from("t").select("*", PostgrestBuilder::Count::Exact, true), "HEAD", "/rest/v1/t", "select=*", "count=exact", "application/json", "" },
            { "count estimated", c->from("t").select("id", PostgrestBuilder::Count::Estimated), "GET", "/rest/v1/t", "select=id", "count=estimated", "application/json", "" },
            { "insert", c->from("t").insert(QJsonObject{ { "a", 1 } }), "POST", "/rest/v1/t", "", "return=minimal", "application/json", "{\"a\":1}" },
            { "insert select", c->from("t").insert(QJsonArray{ QJsonObject{ { "a", 1 } } }).select(), "POST", "/rest/v1/t", "select=*", "return=representation", "application/json", "[{\"a\":1}]" },
            { "upsert", c->from("push_tokens").upsert(QJsonObject{ { "token", "x" } }, "token"), "POST", "/rest/v1/push_tokens", "on_conflict=token",
              "return=minimal,resolution=merge-duplicates", "application/json", "{\"token\":\"x\"}" },
            { "upsert ignore", c->from("t").upsert(QJsonObject{ { "id", 1 } }, "id", true), "POST", "/rest/v1/t", "on_conflict=id",
              "return=minimal,resolution=ignore-duplicates", "application/json", "{\"id\":1}" },
            { "update", c->from("t").update(QJsonObject{ { "a", "b" } }).eq("id", 3).select("id"), "PATCH", "/rest/v1/t", "id=eq.3&select=id",
              "return=representation", "application/json", "{\"a\":\"b\"}" },
            { "delete", c->from("push_tokens").remove().eq("token", "a&b=c"), "DELETE", "/rest/v1/push_tokens", "token=eq.a%26b%3Dc", "return=minimal", "application/json", "" },
            { "delete maybeSingle", c->from("t").remove().eq("id", 1).select().maybeSingle(), "DELETE", "/rest/v1/t", "id=eq.1&select=*",
              "return=representation", "application/vnd.pgrst.object+json", "" },
            { "rpc", c->rpc("get_courses_v2", QJsonObject{ { "p_limit", 10 } }), "POST", "/rest/v1/rpc/get_courses_v2", "", "", "application/json", "{\"p_limit\":10}" },
            { "rpc single", c->rpc("f").single(), "POST", "/rest/v1/rpc/f", "", "", "application/vnd.pgrst.object+json", "{}" },
        };
        // clang-format on
        for (const Case &k : cases) {
            // request() only assembles the HttpRequest; nothing goes to the network.
            const HttpRequest r = k.b.request();
            const QStringList actual { r.method, r.url.path(), query(r), r.header("Prefer"), r.header("Accept"), r.body,
                r.header("apikey"), r.header("Authorization"), r.header("Content-Type") };
            // With no session, the anon key goes both in apikey and as the bearer token, and
            // Content-Type is set only when there is a body. That is why "rpc single", whose body
            // is {}, expects JSON.
            const QStringList expected { k.method, k.path, k.query, k.prefer, k.accept, k.body, "anon-key-for-tests",
                "Bearer anon-key-for-tests", k.body.isEmpty() ? QString() : QString("application/json") };
            QTest::newRow(k.name) << actual << expected;
        }
    }
    void builderRequests()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QCOMPARE(actual, expected);
    }

    // For an upload given only a content type, the defaults are x-upsert false and a one-hour
    // cache-control. The space in the object path is percent-encoded, and public URLs add /public/
    // after /object.
    void storageAndFunctionRequests()
    {
        StorageUploadOptions up;
        up.contentType = "image/jpeg";
        const HttpRequest u
            = m_client->storage().from("payment").uploadRequest("screenshots/u 1_a.jpg", "JPEGDATA", up);
        QCOMPARE(u.method, QByteArray("POST"));
        QCOMPARE(u.url.toString(QUrl::FullyEncoded),
            QString("http://127.0.0.1:54321/storage/v1/object/payment/screenshots/u%201_a.jpg"));
        QCOMPARE(u.header("Content-Type"), QByteArray("image/jpeg"));
        QCOMPARE(u.header("x-upsert"), QByteArray("false"));
        QCOMPARE(u.header("cache-control"), QByteArray("max-age=3600"));
        QCOMPARE(u.body, QByteArray("JPEGDATA"));
        QCOMPARE(m_client->storage().from("kor-vana").getPublicUrl("banners/home 1.png"),
            QString("http://127.0.0.1:54321/storage/v1/object/public/kor-vana/banners/home%201.png"));

        // An invocation with no body sends an empty one, but it still carries the anon key.
        const HttpRequest f = m_client->functions().invokeRequest("delete-account", {}, "POST");
        QCOMPARE(f.url.toString(), QString("http://127.0.0.1:54321/functions/v1/delete-account"));
        QVERIFY(f.body.isEmpty());
        QCOMPARE(f.header("apikey"), QByteArray("anon-key-for-tests"));
    }

    void authorizationUrlKeepsVerifier()
    {
        AuthClient &auth = m_client->auth();
        QCOMPARE(auth.storageKey(), QString("sb-127-auth-token"));
        const QUrl url = auth.getAuthorizationUrl("google", QUrl("http://127.0.0.1:5555/auth/callback"),
            { { "prompt", "select_account" }, { "access_type", "offline" } });
        QCOMPARE(url.path(), QString("/auth/v1/authorize"));
        const QUrlQuery q(url);
        QCOMPARE(q.queryItemValue("provider"), QString("google"));
        // The redirect target is decoded before comparison, so its own slashes and colon are
        // compared as plain text.
        QCOMPARE(q.queryItemValue("redirect_to", QUrl::FullyDecoded), QString("http://127.0.0.1:5555/auth/callback"));
        QCOMPARE(q.queryItemValue("prompt"), QString("select_account"));
        QCOMPARE(q.queryItemValue("access_type"), QString("offline"));
        QCOMPARE(q.queryItemValue("code_challenge_method"), QString("s256"));
        const QString verifier = m_store->getString("sb-127-auth-token-code-verifier");
        // A verifier shorter than 43 characters would be rejected for the S256 method.
        QVERIFY(verifier.size() >= 43);
        const QByteArray challenge = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(q.queryItemValue("code_challenge"), QString::fromLatin1(challenge));
    }

    // Covers four body shapes: the REST layer's code and message, an OAuth-style error and
    // error_description, the auth service's error_code and msg, and text that is not JSON. In the
    // third shape the numeric "code" is ignored in favour of error_code. Only the two
    // refresh-token rows count as a dead refresh token.
    void errorBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deadRefresh");
        QTest::newRow("postgrest") << QByteArray(
            R"({"code":"PGRST116","message":"JSON object requested","details":"The result contains 0 rows","hint":null})")
                                   << 406 << "PGRST116"
                                   << "JSON object requested" << false;
        QTest::newRow("grant") << QByteArray(
            R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})")
                               << 400 << "invalid_grant"
                               << "Invalid Refresh Token: Already Used" << true;
        QTest::newRow("gotrue") << QByteArray(
            R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})")
                                << 400 << "refresh_token_not_found"
                                << "Invalid Refresh Token: Refresh Token Not Found" << true;
        QTest::newRow("plain text") << QByteArray("Bad gateway") << 502 << ""
                                    << "Bad gateway" << false;
    }
    void errorBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // A parsed body leaves hasResponseStatus false, while status still carries the number it
        // was given.
        const BackendError e = BackendError::fromBody(body, status);
        QTEST(e.code, "code");
        QTEST(e.message, "message");
        QTEST(e.isRefreshTokenDead(), "deadRefresh");
        QCOMPARE(e.status, status);
        QVERIFY(!e.hasResponseStatus);
    }

    // What the transport does with each answer: a local server answers every request with `status`,
    // the clock is moved by hand, and the attempts and their spacing are what the server saw.
    void transientRetryRule_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        // The transport retries GET, HEAD and OPTIONS on 503 and 520, at doubling intervals. POST
        // and PATCH are never retried, and 500 and 502 are not retried even for GET.
        QTest::addColumn<QList<qint64>>("gaps"); // clock time between attempts; one attempt when empty
        const QList<qint64> doubling { 1000, 2000, 4000 };
        QTest::newRow("GET 503") << QByteArray("GET") << 503 << doubling;
        QTest::newRow("HEAD 520") << QByteArray("HEAD") << 520 << doubling;
        QTest::newRow("OPTIONS 503") << QByteArray("OPTIONS") << 503 << doubling;
        QTest::newRow("POST 503") << QByteArray("POST") << 503 << QList<qint64>();
        QTest::newRow("PATCH 520") << QByteArray("PATCH") << 520 << QList<qint64>();
        QTest::newRow("GET 500") << QByteArray("GET") << 500 << QList<qint64>();
        QTest::newRow("GET 502") << QByteArray("GET") << 502 << QList<qint64>();
    }

    void transientRetryRule()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QList<qint64>, gaps);
        // A fixed starting time, so every arrival is a reading of this clock and never of real
        // time.
        ManualClock clock(1767225600000);
        Clock::setInstance(&clock);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<qint64> arrivals;
        // Every connection is answered once with the row's status and then closed.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = server.nextPendingConnection();
            // The socket is the context object, so this handler goes away together with the
            // socket.
            connect(s, &QTcpSocket::readyRead, s, [&, s] {
                s->readAll();
                arrivals << clock.nowMs();
                s->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status)
                    + " Answer\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        });
        HttpRequest request { method, QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server.serverPort())), {}, {} };
        std::optional<HttpResponse> answer;
        // Runs the lambda when the task finishes without blocking, so the polling loop below keeps
        // moving the clock while the request waits for its retry delay.
        QCoro::connect(http().send(request), this, [&](HttpResponse r) { answer = r; });
        // Step the clock while the event loop runs until the transport gives its answer.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (answer)
                    return true;
                // Moves time by 50 ms per poll; real time is capped at 30 s.
                clock.advance(50);
                return false;
            },
            30000));
        // Cleared before any QCOMPARE can return early, so the global never points at this stack
        // clock after the function ends.
        Clock::setInstance(nullptr);
        QCOMPARE(answer->status, status);
        // Attempts equal retries plus one, for example four for GET 503 and one for POST 503.
        QCOMPARE(answer->attempts, int(gaps.size()) + 1);
        QCOMPARE(arrivals.size(), answer->attempts);
        for (int i = 0; i < gaps.size(); ++i) {
            const qint64 gap = arrivals[i + 1] - arrivals[i];
            // Each gap must lie in [expected, expected + 500): the first retry falls between 1000
            // and 1499 ms, allowing for the 50 ms steps and for polling slack.
            QVERIFY2(gap >= gaps[i] && gap < gaps[i] + 500, qPrintable(QString::number(gap)));
        }
    }

    // The expected strings are exact, spacing included. An object yields "- key:" followed by its
    // values on indented lines, and a number or null yields the fallback "Something went wrong "
    // with its trailing space.
    void extractErrorText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one key, list of one")
            << QByteArray(R"({"email":["is taken"]})") << "- email:\n   is taken \n  ";
        QTest::newRow("text") << QByteArray(R"("plain")") << "plain";
        QTest::newRow("list") << QByteArray(R"(["a","b"])") << "  a  b";
        QTest::newRow("plain value") << QByteArray(R"({"detail":"Not found"})") << "- detail: Not found \n  ";
        QTest::newRow("number") << QByteArray("42") << "Something went wrong ";
        QTest::newRow("null") << QByteArray("null") << "Something went wrong ";
    }
    void extractErrorText()
    {
        QFETCH(QByteArray, json);
        // Wrapping the value in an array lets bare JSON values such as "plain", 42 or null be
        // parsed as a document.
        const QJsonValue v = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        QTEST(extractError(v), "expected");
    }

    // showError trims the text from extractError: "- email:\n   is taken \n  " becomes "- email:\n
    // is taken". Lifetimes: a success toast lasts 3 s, error toasts 4 s, and the offline notice
    // stays until it is hidden.
    void errorToastTrimsText()
    {
        ManualClock clock;
        Clock::setInstance(&clock);
        ToastCenter t;
        t.showError(QJsonObject { { "email", QJsonArray { "is taken" } } });
        QCOMPARE(t.items().last().title, QString("Error"));
        QCOMPARE(t.items().last().text, QString("- email:\n   is taken"));
        t.showErrorMessage("Could not save.");
        QCOMPARE(t.items().last().title, QString("Error:"));
        t.showSuccessMessage("Saved", "Done");
        t.showPersistentOfflineMessage();
        QCOMPARE(t.count(), 4);
        // At 2999 ms all four toasts remain.
        clock.advance(2999);
        QCOMPARE(t.count(), 4);
        clock.advance(1); // success toast: 3 s
        QCOMPARE(t.count(), 3);
        // Total now 4000 ms, so both error toasts leave and only the persistent offline notice is
        // left.
        clock.advance(1000); // error toasts: 4 s
        QCOMPARE(t.count(), 1);
        QCOMPARE(t.items().first().title, QString("No Network Connection"));
        QCOMPARE(t.items().first().text, QString("You are currently offline."));
        t.hidePersistentOfflineMessage();
        QCOMPARE(t.count(), 0);
        // Ids keep rising across removals: this is the fifth toast shown, so it gets 5 even though
        // the center was empty.
        QCOMPARE(t.showLegacyErrorMessage(), 5);
        // The legacy message keeps the fallback text untrimmed, with its trailing space.
        QCOMPARE(t.items().last().text, QString("Something went wrong "));
        Clock::setInstance(nullptr);
    }

    // With no buttons given, a box offers a single OK. Pressing index 1 runs the second button's
    // action once and hides the box; Cancel has an empty action.
    void messageBoxDefaultsToOk()
    {
        MessageBoxCenter m;
        m.show("Sign In Error", "Nope");
        QCOMPARE(m.buttons(), QStringList { "OK" });
        int pressed = 0;
        m.show("Logout Confirmation", "Are you sure you want to logout?",
            { { "Cancel", {} }, { "Logout", [&] { ++pressed; } } });
        m.press(1);
        QCOMPARE(pressed, 1);
        QVERIFY(!m.visible());
    }

    // The line is "[ERROR]", then the clock's time in UTC with milliseconds, then the bracketed
    // scope and the message. The optional third argument is appended after a space and is left out
    // when absent.
    void logLineFormat()
    {
        ManualClock clock(1767225600123);
        Clock::setInstance(&clock);
        QCOMPARE(formatErrorLine("Api/Devices", "register failed", "boom"),
            QString("[ERROR] 2026-01-01T00:00:00.123Z [Api/Devices] register failed boom"));
        QCOMPARE(formatErrorLine("Scope", "msg"), QString("[ERROR] 2026-01-01T00:00:00.123Z [Scope] msg"));
        Clock::setInstance(nullptr);
    }

    // logError returns an empty id and flush() still reports success. Breadcrumbs are capped at
    // 100: after adding 0 to 149, the oldest kept is "50", because 0 to 49 were dropped.
    void reporterIsInert()
    {
        sentry::resetForTests();
        QCOMPARE(sentry::logError("x", { { { "component", "auth" }, { "action", "a" } }, {}, "error" }), QString());
        QVERIFY(sentry::flush());
        for (int i = 0; i < 150; ++i)
            sentry::addBreadcrumb(QString::number(i), "test");
        QCOMPARE(sentry::breadcrumbs().size(), 100);
        QCOMPARE(sentry::breadcrumbs().first().message, QString("50"));
    }
};

// No window is opened here, so a GUI-less application is enough; the transport still runs on the
// event loop.
QTEST_GUILESS_MAIN(TestBackendRequest)
#include "tst_backend_request.moc"
