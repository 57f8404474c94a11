// The gateway under bad input and bad luck: malformed bodies, oversized bodies, a long run of
// randomised requests from two clients at once, and PostgreSQL restarting underneath it.
#include "LocalService.h"
#include "RawHttp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace korvana::test;

// Slots run in declaration order against the one service started in initTestCase, so they share
// its database and settings. Anything a slot creates, such as the slow_call function, stays in
// place for the slots after it.
class RobustnessTest : public QObject {
    Q_OBJECT

    std::map<std::string, std::string> headers(const QString &token = {}) const
    {
        // With no token, the anon key is also the bearer, so headers() alone makes an anonymous
        // request. Any other token, even one that is not a valid token, is sent unchanged. The
        // apikey header is always the anon key.
        const std::string bearer = (token.isEmpty() ? m_service.anonKey() : token).toStdString();
        return { { "apikey", m_service.anonKey().toStdString() }, { "Authorization", "Bearer " + bearer },
            { "Content-Type", "application/json" } };
    }

    // A body that is not JSON or not an object gives an empty string. The comparisons then fail
    // with a clear mismatch instead of throwing.
    static QString code(const RawHttp::Response &r)
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("code").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The 65536-byte limit sits below the roughly 70000-byte body in oversizedBodyIs413. The
        // 1000 ms statement timeout sits below slow_call's default three-second sleep. Both tests
        // depend on these values.
        m_service.setSetting(QStringLiteral("max_body_bytes"), QStringLiteral("65536"));
        m_service.setSetting(QStringLiteral("statement_timeout_ms"), QStringLiteral("1000"));
        // One database connection per event loop: concurrent calls then share it as pipelined batches, which
        // every test here (failures, restarts, the randomised run) goes through.
        m_service.setSetting(QStringLiteral("loop_pool_size"), QStringLiteral("1"));
        QString error;
        // A start failure stops the whole class here, and the error text becomes the failure
        // message.
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void malformedJsonIsRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // Each row pairs a route with a body that should be refused with 400. Most bodies are cut
        // off partway through. "[1]" is complete JSON, but the procedure still refuses it.
        QTest::newRow("insert") << "POST"
                                << "/rest/v1/push_tokens" << QByteArray("{\"token\": ");
        QTest::newRow("update") << "PATCH"
                                << "/rest/v1/user?id=eq." + LocalService::studentId() << QByteArray("nul");
        QTest::newRow("procedure") << "POST"
                                   << "/rest/v1/rpc/upsert_user_preference" << QByteArray("[1,");
        QTest::newRow("procedure list") << "POST"
                                        << "/rest/v1/rpc/upsert_user_preference" << QByteArray("[1]");
        QTest::newRow("sign-in") << "POST"
                                 << "/auth/v1/token?grant_type=password" << QByteArray("{\"email\":");
        // The explicit length keeps the embedded zero byte and the one after it. The one-argument
        // constructor would stop at the zero, leaving two bytes.
        QTest::newRow("binary") << "POST"
                                << "/rest/v1/push_tokens" << QByteArray("\xff\xfe\x00\x01", 4);
    }

    void malformedJsonIsRefused()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        RawHttp http(m_service.port());
        // A valid student token is sent, so a 400 can only come from the body and not from missing
        // credentials.
        const auto r = http.request(method.toStdString(), path.toStdString(), body.toStdString(),
            headers(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail())));
        QCOMPARE(r.status, 400);
        // Even a refusal must answer with a JSON object, so clients can read its code.
        QVERIFY2(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).isObject(), r.body.c_str());
    }

    void oversizedBodyIs413()
    {
        RawHttp http(m_service.port());
        // The wrapper adds 13 bytes to the 70000 'x' characters. That gives 70013 bytes, over the
        // 65536 limit set in initTestCase.
        const std::string big = "{\"token\":\"" + std::string(70000, 'x') + "\"}";
        auto r = http.request("POST", "/rest/v1/push_tokens", big,
            headers(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail())));
        QCOMPARE(r.status, 413);
        QCOMPARE(code(r), QStringLiteral("PGRST413"));
        // A separate connection is used, so the health check does not depend on whether the
        // refused connection is still usable.
        RawHttp next(m_service.port());
        QCOMPARE(next.request("GET", "/health").status, 200);
    }

    void slowStatementAnswersItsTimeoutCode()
    {
        QString error;
        // The function is granted to anon and sleeps p_seconds. Its default of 3 s outlasts the
        // 1000 ms statement timeout. There is no DROP, so it remains for the rest of the run.
        m_service.sql(
            QStringLiteral("CREATE FUNCTION public.slow_call(p_seconds double precision DEFAULT 3) RETURNS integer "
                           "LANGUAGE sql AS 'SELECT 1 FROM pg_sleep(p_seconds)';"
                           "GRANT EXECUTE ON FUNCTION public.slow_call(double precision) TO anon"),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        RawHttp http(m_service.port());
        // "{}" takes the three-second default, so the statement is cancelled. The caller gets 500
        // with the timeout's SQL state code instead of waiting.
        auto r = http.request("POST", "/rest/v1/rpc/slow_call", "{}", headers());
        QCOMPARE(r.status, 500);
        QCOMPARE(code(r), QStringLiteral("57014"));
        // Zero seconds finishes well within the timeout. The scalar integer result comes back as
        // the bare body "1".
        r = http.request("POST", "/rest/v1/rpc/slow_call", R"({"p_seconds":0})", headers());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, std::string("1"));
    }

    void concurrentCallsSharingAConnectionKeepTheirOwnAnswers()
    {
        // Reads of one category each, a procedure call and a call PostgreSQL refuses, from eight clients at
        // once: each answer must be the one its request asked for, a failure touching no other call.
        RawHttp http(m_service.port());
        // These categories become the pool the clients pick from. The short_code filter leaves out
        // rows they could not query by code.
        const auto all = http.request(
            "GET", "/rest/v1/category?select=id,short_code&short_code=not.is.null&order=id", {}, headers());
        QCOMPARE(all.status, 200);
        const QJsonArray categories = QJsonDocument::fromJson(QByteArray::fromStdString(all.body)).array();
        QVERIFY(categories.size() >= 3);
        // This reference body is the exact answer every later settings call in the threads must
        // reproduce.
        const auto settings = http.request("POST", "/rest/v1/rpc/get_resolved_settings", "{}", headers());
        QCOMPARE(settings.status, 200);
        // The counters are atomic because eight threads increment them. The mutex guards only
        // firstWrong, which is written on failure.
        std::atomic<int> right { 0 }, wrong { 0 };
        std::mutex mutex;
        std::string firstWrong;
        // Each thread has its own connection and its own mt19937 seeded from its index. A run is
        // therefore repeatable: the seeds are 10 to 17 and each thread makes 300 requests.
        auto client = [&](unsigned seed) {
            RawHttp own(m_service.port());
            std::mt19937 rng(seed);
            for (int i = 0; i < 300; ++i) {
                // expected stays empty for a correct answer. Otherwise it holds a label that names
                // what went wrong.
                const unsigned kind = rng() % 3;
                std::string expected;
                RawHttp::Response r;
                if (kind == 0) {
                    const QJsonObject c = categories.at(static_cast<qsizetype>(rng() % categories.size())).toObject();
                    const QString shortCode = c.value("short_code").toString();
                    r = own.request("GET",
                        "/rest/v1/category?select=id,short_code&short_code=eq." + shortCode.toStdString(), {},
                        headers());
                    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).array();
                    // The answer counts only if it is 200, non-empty and every row has the
                    // requested short_code. A reply meant for another pipelined request would fail
                    // this check.
                    const bool ok = r.status == 200 && !rows.isEmpty()
                        && std::all_of(rows.begin(), rows.end(),
                            [&](const QJsonValue &row) { return row.toObject().value("short_code") == shortCode; });
                    expected = ok ? std::string() : "category " + shortCode.toStdString();
                } else if (kind == 1) {
                    r = own.request("POST", "/rest/v1/rpc/get_resolved_settings", "{}", headers());
                    if (r.status != 200 || r.body != settings.body)
                        expected = "settings";
                } else {
                    // Granted to signed-in users only: PostgreSQL refuses it for the anonymous caller.
                    r = own.request("POST", "/rest/v1/rpc/register_push_token", R"({"new_token":"t"})", headers());
                    // The anonymous caller must get 401 with the refusal code on every attempt.
                    // Other calls in the same pipeline must stay unaffected.
                    if (r.status != 401 || code(r) != QLatin1String("42501"))
                        expected = "refusal";
                }
                if (expected.empty()) {
                    ++right;
                } else {
                    ++wrong;
                    // The lock is taken only on the failure path. Only the first mismatch is kept,
                    // with its body cut to 300 characters so the failure message stays readable.
                    std::lock_guard lock(mutex);
                    if (firstWrong.empty())
                        firstWrong = expected + " -> " + std::to_string(r.status) + " " + r.body.substr(0, 300);
                }
            }
        };
        std::vector<std::thread> clients;
        // Eight clients with seeds 10 to 17 each make 300 requests, 2400 in all.
        for (unsigned t = 0; t < 8; ++t)
            clients.emplace_back(client, 10 + t);
        for (auto &t : clients)
            t.join();
        // wrong is checked first, so a failure shows the first mismatch. right must then be
        // exactly 8 × 300 = 2400.
        QVERIFY2(wrong == 0, firstWrong.c_str());
        QCOMPARE(right.load(), 2400);
    }

    void survivesRandomisedRequestsFromTwoClients()
    {
        // One student token is minted before the threads start, and both clients share it
        // read-only.
        const QString student = m_service.accessToken(LocalService::studentId(), LocalService::studentEmail());
        // Each reply falls into one bucket: status 0, meaning no answer; 500 or above; or anything
        // else. A 4xx refusal counts as answered.
        std::atomic<int> noAnswer { 0 }, serverErrors { 0 }, answered { 0 };
        std::string lastServerError;
        std::mutex errorMutex;
        auto client = [&](unsigned seed) {
            std::mt19937 rng(seed);
            // pick indexes by rng() modulo the size. The braced lists on later lines build
            // temporary vectors for a single pick.
            auto pick = [&rng](const std::vector<std::string> &v) { return v[rng() % v.size()]; };
            // Each of the n random bytes becomes "%" and two hex digits. For example, 0xA7 gives
            // "%A7", and noise(8) yields 24 characters. n may be 0, giving an empty string.
            auto noise = [&rng](size_t n) {
                static const char hex[] = "0123456789ABCDEF";
                std::string s;
                for (size_t i = 0; i < n; ++i) {
                    const unsigned char c = static_cast<unsigned char>(rng());
                    s += '%';
                    s += hex[c >> 4];
                    s += hex[c & 15];
                }
                return s;
            };
            // The lists deliberately mix real names with unknown or malformed ones, such as
            // "nope", "id;" and an empty column. The generated requests therefore range from valid
            // to nonsense.
            const std::vector<std::string> tables { "category", "user", "system_settings", "push_tokens",
                "user_selected_category", "user_preferences", "nope", "activity_events" };
            const std::vector<std::string> columns { "id", "parent_id", "category_name", "order", "token", "role", "x",
                "config_key", "user_id", "%22id%22", "id;", "" };
            const std::vector<std::string> ops { "eq", "neq", "gt", "lte", "is", "in", "cs", "like", "not.eq", "not.in",
                "zz", "" };
            const std::vector<std::string> values { "1", "null", "(1,2,3)", "{1}", "abc", "%27", "2026-01-01", "true",
                "(\"a,b\",c)", "%00", "-1" };
            const std::vector<std::string> rpcs { "get_resolved_settings", "update_user_interests", "log_user_device",
                "flush_activity_events", "upsert_user_preference", "register_push_token", "nope" };
            const std::vector<std::string> bodies { "{}", "[]", "{\"token\":\"t\"}", "{\"p_theme\":\"dark\"}",
                "{\"category_ids\":[1,2]}",
                "{\"p_events\":[{\"event_type\":\"session\",\"id\":\"s\",\"started_at\":\"2026-01-01T00:00:00Z\"}]}",
                "{\"p_platform\":\"web\",\"p_app_version\":\"x.y\"}", "{\"username\":\"zz\"}", "{bad", "null",
                "\"x\"" };
            RawHttp http(m_service.port());
            for (int i = 0; i < 5000; ++i) {
                // kind 0 to 4 is a table request (half the draws). 5 to 7 is a procedure call, 8 a
                // storage read, and 9 a token grant.
                const unsigned kind = rng() % 10;
                std::string method = "GET";
                std::string target;
                std::string body;
                if (kind < 5) {
                    // A typical target is
                    // "/rest/v1/user?select=id,role&token=eq.1&order=id.desc.nullslast&limit=3".
                    // The limit is 0 to 4.
                    target = "/rest/v1/" + pick(tables) + "?select=" + pick(columns) + "," + pick(columns) + "&"
                        + pick(columns) + "=" + pick(ops) + "." + pick(values) + "&order=" + pick(columns)
                        + (rng() % 2 ? ".desc.nullslast" : "") + "&limit=" + std::to_string(rng() % 5);
                    // One table request in four gets an extra parameter. Its name and value are
                    // each up to 11 random encoded bytes.
                    if (rng() % 4 == 0)
                        target += "&" + noise(rng() % 12) + "=" + noise(rng() % 12);
                    const unsigned m = rng() % 6;
                    // m from 0 to 5 gives PATCH, DELETE and POST one chance in six each, and GET
                    // the other three. Only non-GET requests carry a body.
                    method = m == 0 ? "PATCH" : m == 1 ? "DELETE" : m == 2 ? "POST" : "GET";
                    if (method != "GET")
                        body = pick(bodies);
                } else if (kind < 8) {
                    method = "POST";
                    target = "/rest/v1/rpc/" + pick(rpcs);
                    // One procedure call in five sends 20 random encoded bytes instead of a body
                    // from the list.
                    body = rng() % 5 == 0 ? noise(20) : pick(bodies);
                } else if (kind == 8) {
                    target = "/storage/v1/object/public/" + pick({ "kor-vana", "payment", "x" }) + "/"
                        + pick({ "categories/psc.png", "../x", "a/%2e%2e/b", noise(8) });
                } else {
                    method = "POST";
                    target = "/auth/v1/token?grant_type=" + pick({ "refresh_token", "pkce", "nope" });
                    body = pick(bodies);
                }
                // One request in three is anonymous. The rest are split evenly between the student
                // token and a string that is not a valid token. The second rng() is drawn only
                // when the first is non-zero.
                const QString token = rng() % 3 == 0 ? QString()
                    : rng() % 2                      ? student
                                                     : QStringLiteral("garbage.token.x");
                const auto r = http.request(method, target, body, headers(token));
                // Refusals are expected and fine. Only a missing answer or a 5xx counts against
                // the service.
                if (r.status == 0) {
                    ++noAnswer;
                } else if (r.status >= 500) {
                    ++serverErrors;
                    std::lock_guard lock(errorMutex);
                    // Each new server error overwrites the last. The failure message therefore
                    // shows the most recent one with its full request.
                    lastServerError
                        = method + " " + target + " " + body + " -> " + std::to_string(r.status) + " " + r.body;
                } else {
                    ++answered;
                }
            }
        };
        // Seeds 1 and 2 each make 5000 requests, so 10000 answers are expected.
        std::thread a(client, 1u), b(client, 2u);
        a.join();
        b.join();
        QCOMPARE(noAnswer.load(), 0);
        QVERIFY2(serverErrors.load() == 0, lastServerError.c_str());
        QCOMPARE(answered.load(), 10000);
        // Beyond counting answers, the process must still be alive and serving an ordinary read.
        QVERIFY(m_service.isRunning());
        RawHttp http(m_service.port());
        QCOMPARE(http.request("GET", "/rest/v1/category?select=id&limit=1", {}, headers()).status, 200);
    }

    void databaseRestartFailsCleanlyThenRecovers()
    {
        // The load thread keeps calling settings every 2 ms until stop is set. Each reply is a
        // success, a clean 503 with PGRST000, or something else.
        std::atomic<bool> stop { false };
        std::atomic<int> ok { 0 }, clean { 0 }, other { 0 };
        std::thread load([&] {
            RawHttp http(m_service.port());
            while (!stop) {
                const auto r = http.request("POST", "/rest/v1/rpc/get_resolved_settings", "{}", headers());
                if (r.status == 200)
                    ++ok;
                else if (r.status == 503 && code(r) == QLatin1String("PGRST000"))
                    ++clean;
                else
                    ++other;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        // The test waits until more than 20 successes show the load works before the restart.
        QTRY_VERIFY(ok > 20);
        QString error;
        QVERIFY2(m_service.restartDatabase(&error), qPrintable(error));
        // Recovery is measured from this snapshot. Twenty more successes within 15 s show the
        // gateway reconnected.
        const int okAfterRestart = ok;
        QTRY_VERIFY_WITH_TIMEOUT(ok > okAfterRestart + 20, 15000);
        // And while it is down, requests fail with a clean answer at once.
        m_service.postgres().stop();
        RawHttp http(m_service.port());
        auto r = http.request("GET", "/rest/v1/category?select=id&limit=1", {}, headers());
        QCOMPARE(r.status, 503);
        QCOMPARE(code(r), QStringLiteral("PGRST000"));
        QVERIFY2(m_service.restartDatabase(&error), qPrintable(error));
        // The read is retried until it answers 200 again, for at most 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(
            http.request("GET", "/rest/v1/category?select=id&limit=1", {}, headers()).status, 200, 15000);
        // The load stops only after both outages, so its counters cover the restart and the stop.
        stop = true;
        load.join();
        // The load thread must have seen at least one clean failure, and no reply outside the two
        // accepted kinds.
        QVERIFY(clean > 0);
        QCOMPARE(other.load(), 0);
        QVERIFY(m_service.isRunning());
    }

private:
    // Every slot in the class uses this one instance.
    LocalService m_service;
};

// Tests run without a GUI application. The moc include is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(RobustnessTest)
#include "tst_service_robustness.moc"
