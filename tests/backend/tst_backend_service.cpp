// The backend client, session context and query cache against the local service on a throwaway
// PostgreSQL: every request shape round-trips, sessions persist and end as they should, and no token
// reaches the local store, the log file or stderr.
#include <QtTest>

#include "ApiClient.h"
#include "AppVisibility.h"
#include "AuthProvider.h"
#include "BackendHarness.h"
#include "ChooserWalk.h"
#include "Clock.h"
#include "AppConfig.h"
#include "LocalStore.h"
#include "Log.h"
#include "LogSink.h"
#include "Query.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

using namespace korvana;

namespace {
// Runs a nested event loop until the task finishes and returns its result; the task is moved in
// and consumed.
template<typename T> T wait(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

// Returns an empty array when the file cannot be opened, so the later contains() checks find
// nothing rather than abort.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The harness starts the local service once. Each test makes its own client through makeClient(),
// and cleanup() signs out and drops that client before the next test.
class TestBackendService : public QObject {
    Q_OBJECT

    test::BackendHarness m_h;

    // Returns a null session when sign-in fails, with the service's error printed; callers check
    // isNull().
    AuthSession signIn(const QString &email, const QString &password)
    {
        const AuthResult r = wait(m_h.client->auth().signInWithPassword(email, password));
        if (r.error)
            qWarning() << r.error->toString();
        return r.session;
    }

    // The one-time code the service hands back after the account chooser, for this client's verifier.
    QString pkceCode(const QString &account)
    {
        // Building this URL also stores the PKCE verifier that the later code exchange needs. An
        // empty code is returned when the chooser walk fails.
        const QUrl url = m_h.client->auth().getAuthorizationUrl(
            "google", QUrl("http://127.0.0.1:5555/auth/callback"), { { "prompt", "select_account" } });
        const test::ChooserWalk walk = test::walkAccountChooser(url, account);
        if (!walk.ok())
            qWarning() << walk.error;
        return walk.code();
    }

private slots:
    // Fixture names hold a comma, a double quote, non-ASCII text, and dots, a colon and
    // parentheses, to exercise value quoting. Score is NULL on row 4 and note is NULL on rows 1
    // and 3, which the null and ordering checks rely on. Grants to both anon and authenticated let
    // signed-out and signed-in clients use the tables.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_h.start(&error), qPrintable(error));
        m_h.service.sql(R"(
            CREATE TABLE public.probe (id bigint PRIMARY KEY, name text NOT NULL, tags text[] NOT NULL DEFAULT '{}',
                                       meta jsonb, score int, note text);
            CREATE TABLE public.probe_child (id bigint PRIMARY KEY, probe_id bigint REFERENCES public.probe (id),
                                             label text);
            GRANT ALL ON public.probe, public.probe_child TO anon, authenticated;
            INSERT INTO public.probe VALUES
              (1, 'a,b', '{red,green}', '{"k":1}', 10, NULL),
              (2, 'say "hi"', '{green}', '{"k":2}', 20, 'x'),
              (3, 'नमस्ते', '{blue}', NULL, 30, NULL),
              (4, 'x.y:(z)', '{}', NULL, NULL, 'y');
            INSERT INTO public.probe_child VALUES (1, 1, 'first'), (2, 1, 'second');)");
    }

    // Runs after every test: the query cache is emptied, then the client signs out while it still
    // exists, then it is dropped and any manual clock is cleared.
    void cleanup()
    {
        m_h.queryClient->clear();
        if (m_h.client)
            wait(m_h.client->auth().signOut());
        m_h.client.reset();
        Clock::setInstance(nullptr);
    }

    void configuration()
    {
        // One record feeds every user of the settings; an empty variable counts as not set.
        const auto load = [] {
            host::AppConfig c;
            QString error;
            if (!host::AppConfig::build(&c, &error))
                qWarning() << error;
            return c;
        };
        // With both variables unset, the build's defaults apply.
        qunsetenv("KORVANA_BACKEND_URL");
        qunsetenv("KORVANA_BACKEND_ANON_KEY");
        host::AppConfig e = load();
        QCOMPARE(e.backendUrl, QUrl("http://127.0.0.1:54321"));
        QCOMPARE(e.backendAnonKey, m_h.service.anonKey()); // the build's default is the local service's key
        QCOMPARE(e.backendAnonKey.size(), 169);

        QDir().mkpath(m_h.dir.filePath("config/korvana"));
        QFile conf(m_h.dir.filePath("config/korvana/korvana.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[backend]\nurl=http://127.0.0.1:1/\nanonKey=from-file\n");
        conf.close();
        // Set but empty, the variables count as unset, so both values come from the file.
        qputenv("KORVANA_BACKEND_URL", "");
        qputenv("KORVANA_BACKEND_ANON_KEY", "");
        e = load();
        // The file's URL ends in a slash, which is not kept.
        QCOMPARE(e.backendUrl, QUrl("http://127.0.0.1:1"));
        QCOMPARE(e.backendAnonKey, QString("from-file"));
        // The update endpoint and the content security policy are both derived from the backend
        // URL.
        QCOMPARE(e.updateEndpoint, QUrl("http://127.0.0.1:1/functions/v1/desktop-update-manifest"));
        QVERIFY(
            e.contentSecurityPolicy.contains("connect-src 'self' korvana-app: http://127.0.0.1:1 ws://127.0.0.1:1"));
        // A non-empty variable overrides the file's URL, while the key still comes from the file.
        qputenv("KORVANA_BACKEND_URL", m_h.service.baseUrl().toUtf8());
        e = load();
        QCOMPARE(e.backendUrl, QUrl(m_h.service.baseUrl()));
        QCOMPARE(e.backendAnonKey, QString("from-file"));
        // The file and the variables are removed so later tests get the defaults again.
        conf.remove();
        qunsetenv("KORVANA_BACKEND_URL");
        qunsetenv("KORVANA_BACKEND_ANON_KEY");
    }

    void tableReadsRoundTrip()
    {
        SupabaseClient *c = m_h.makeClient();
        // Runs a builder and returns the id of every row, printing the error if there is one.
        auto ids = [&](PostgrestBuilder b) {
            const PostgrestResponse r = wait(b.exec());
            if (r.error)
                qWarning() << r.error->toString();
            QList<int> out;
            for (const QJsonValue &row : r.data.toArray())
                out << row.toObject().value("id").toInt();
            return out;
        };
        using L = QList<int>;
        QCOMPARE(ids(c->from("probe").select("id").order("id")), (L { 1, 2, 3, 4 }));
        QCOMPARE(ids(c->from("probe").select("id").eq("name", "a,b")), (L { 1 }));
        QCOMPARE(ids(c->from("probe").select("id").neq("id", 1).order("id")), (L { 2, 3, 4 }));
        // Scores 10, 20 and 30 with gt 10 and lte 30 leave rows 2 and 3.
        QCOMPARE(ids(c->from("probe").select("id").gt("score", 10).lte("score", 30).order("id")), (L { 2, 3 }));
        QCOMPARE(ids(c->from("probe").select("id").gte("score", 20).lt("score", 30)), (L { 2 }));
        QCOMPARE(ids(c->from("probe").select("id").is("score", QJsonValue::Null)), (L { 4 }));
        QCOMPARE(ids(c->from("probe")
                         .select("id")
                         .in("name", QJsonArray { "a,b", "say \"hi\"", "नमस्ते", "x.y:(z)" })
                         .order("id")),
            (L { 1, 2, 3, 4 }));
        QCOMPARE(ids(c->from("probe").select("id").cs("tags", QJsonArray { "green" }).order("id")), (L { 1, 2 }));
        QCOMPARE(ids(c->from("probe").select("id").cs("meta", QJsonObject { { "k", 2 } })), (L { 2 }));
        QCOMPARE(ids(c->from("probe")
                         .select("id")
                         .or_(PostgrestBuilder::cond("name", "eq", "x.y:(z)") + ","
                             + PostgrestBuilder::cond("name", "eq", "say \"hi\""))
                         .order("id")),
            (L { 2, 4 }));
        QCOMPARE(ids(c->from("probe").select("id").not_("id", "in", QJsonArray { 1, 2 }).order("id")), (L { 3, 4 }));
        // The text form is sent as written, as the client library does.
        QCOMPARE(ids(c->from("probe").select("id").not_("id", "in", "(1,2)").order("id")), (L { 3, 4 }));
        QCOMPARE(
            ids(c->from("probe").select("id").not_("name", "in", "(\"a,b\",\"x.y:(z)\")").order("id")), (L { 2, 3 }));
        QCOMPARE(ids(c->from("probe").select("id").not_("tags", "cs", "{green}").order("id")), (L { 3, 4 }));
        // Rows whose note is set: 2 and 4.
        QCOMPARE(ids(c->from("probe").select("id").not_("note", "is", QJsonValue::Null).order("id")), (L { 2, 4 }));
        // Descending with nulls first puts row 4, whose score is NULL, ahead of 30, 20 and 10; the
        // next line puts it last.
        QCOMPARE(ids(c->from("probe").select("id").order("score", false, true)), (L { 4, 3, 2, 1 }));
        QCOMPARE(ids(c->from("probe").select("id").order("score", false, false)), (L { 3, 2, 1, 4 }));
        // range() has an inclusive end, so indexes 1 to 2 of the id order are rows 2 and 3.
        QCOMPARE(ids(c->from("probe").select("id").order("id").range(1, 2)), (L { 2, 3 }));
        QCOMPARE(ids(c->from("probe").select("id").order("id").limit(1)), (L { 1 }));

        PostgrestResponse r
            = wait(c->from("probe").select("*", PostgrestBuilder::Count::Exact, true).gt("id", 1).exec());
        QVERIFY(!r.error);
        QCOMPARE(r.count.value_or(-1), 3);
        r = wait(c->from("probe").select("id", PostgrestBuilder::Count::Estimated).exec());
        QVERIFY(!r.error && r.count.has_value());

        // single() returns an object, and the embedded child list holds both children of row 1.
        r = wait(c->from("probe").select("id,name,probe_child(label)").eq("id", 1).single().exec());
        QVERIFY(!r.error);
        QCOMPARE(r.data.toObject().value("name"), QJsonValue("a,b"));
        QCOMPARE(r.data.toObject().value("probe_child").toArray().size(), 2);

        // single() with no row fails with 406 PGRST116. maybeSingle() with no row gives null data
        // and no error, but with several rows it still fails with PGRST116.
        r = wait(c->from("probe").select().eq("id", 99).single().exec());
        QVERIFY(r.error);
        QCOMPARE(r.error->status, 406);
        QCOMPARE(r.error->code, QString("PGRST116"));

        r = wait(c->from("probe").select().eq("id", 99).maybeSingle().exec());
        QVERIFY(!r.error);
        QVERIFY(r.data.isNull());
        r = wait(c->from("probe").select().eq("id", 3).maybeSingle().exec());
        QCOMPARE(r.data.toObject().value("name"), QJsonValue("नमस्ते"));
        r = wait(c->from("probe").select().maybeSingle().exec());
        QCOMPARE(r.error ? r.error->code : QString(), QString("PGRST116"));
    }

    void tableWritesRoundTrip()
    {
        SupabaseClient *c = m_h.makeClient();
        // Without select() the insert answers with no body, so the data is null.
        PostgrestResponse r = wait(c->from("probe").insert(QJsonObject { { "id", 10 }, { "name", "new" } }).exec());
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
        QVERIFY(r.data.isNull());
        r = wait(c->from("probe")
                     .insert(QJsonArray { QJsonObject { { "id", 11 }, { "name", "p&q=r" } } })
                     .select("id,name")
                     .exec());
        QVERIFY(!r.error);
        // The name containing & and = comes back unchanged, so the value was encoded in the body
        // correctly.
        QCOMPARE(r.data.toArray().first().toObject().value("name"), QJsonValue("p&q=r"));

        r = wait(c->from("probe").upsert(QJsonObject { { "id", 10 }, { "name", "merged" } }, "id").select().exec());
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
        // upsert on id merged into the existing row 10; the service's own SQL confirms it.
        QCOMPARE(m_h.service.sql("select name from public.probe where id = 10"), QByteArray("merged"));

        r = wait(
            c->from("probe").update(QJsonObject { { "score", 99 } }).eq("name", "p&q=r").select("id,score").exec());
        QVERIFY(!r.error);
        QCOMPARE(r.data.toArray().first().toObject().value("score"), QJsonValue(99));

        // Removes both rows this test added, so the id list of the read test is unaffected
        // whatever the order.
        r = wait(c->from("probe").remove().in("id", QJsonArray { 10, 11 }).exec());
        QVERIFY(!r.error);
        QCOMPARE(m_h.service.sql("select count(*) from public.probe where id >= 10"), QByteArray("0"));

        r = wait(c->from("probe").insert(QJsonObject { { "id", 1 }, { "name", "dup" } }).exec());
        QVERIFY(r.error);
        // Duplicate key: the database code is passed through, with status 409.
        QCOMPARE(r.error->code, QString("23505"));
        QCOMPARE(r.error->status, 409);
    }

    void proceduresRoundTrip()
    {
        SupabaseClient *c = m_h.makeClient();
        PostgrestResponse r = wait(c->rpc("get_resolved_settings", QJsonObject { { "p_platform", "desktop" } }).exec());
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
        QVERIFY(!r.data.isNull());
        r = wait(c->rpc("no_such_procedure", QJsonObject { { "p_x", 1 } }).exec());
        QVERIFY(r.error);
        QCOMPARE(r.error->code, QString("PGRST202"));
        QCOMPARE(r.error->status, 404);
        // Procedures are never retried by the REST layer.
        int sent = 0;
        // Counts every send, retries included.
        auto conn = connect(&http(), &HttpTransport::requestSent, this, [&] { ++sent; });
        wait(c->rpc("no_such_procedure").exec());
        disconnect(conn);
        QCOMPARE(sent, 1);
    }

    void storageAndFunctions()
    {
        SupabaseClient *c = m_h.makeClient();
        // The uploads below run as the signed-in admin.
        QVERIFY(!signIn(m_h.service.adminEmail(), m_h.service.adminPassword()).isNull());
        StorageUploadOptions o;
        o.contentType = "text/plain";
        const StorageResult up = wait(c->storage().from("kor-vana").upload("tests/probe note.txt", "hello", o));
        QVERIFY2(!up.error, qPrintable(up.error ? up.error->toString() : QString()));
        const QString url = c->storage().from("kor-vana").getPublicUrl("tests/probe note.txt");
        // Fetches through a separate network manager with no credentials, so the public URL works
        // on its own.
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->readAll(), QByteArray("hello"));

        const FunctionResult fn = wait(c->functions().invoke("desktop-update-manifest"));
        QVERIFY2(!fn.error, fn.error ? fn.error->body.constData() : "");

        // Another user's payment folder is refused with the service's own error.
        const StorageResult refused = wait(c->storage().from("payment").upload("../escape.txt", "x", o));
        // The service refuses a path that climbs out of the folder.
        QVERIFY(refused.error);
    }

    void storedSessionSurvivesRestart()
    {
        m_h.makeClient();
        const AuthSession s = signIn(m_h.service.adminEmail(), m_h.service.adminPassword());
        QVERIFY(!s.isNull());
        QCOMPARE(s.user.id, m_h.service.adminId());

        // The new client must restore the session from the stores and report it as
        // INITIAL_SESSION.
        m_h.makeClient(); // a new client object over the same stores
        QString initialUser;
        bool initial = false;
        m_h.client->auth().onAuthStateChange(this, [&](const QString &event, const AuthSession &session) {
            if (event == "INITIAL_SESSION") {
                initial = true;
                initialUser = session.user.id;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(initial, 10000);
        QCOMPARE(initialUser, m_h.service.adminId());
        const UserResult u = wait(m_h.client->auth().getUser());
        QVERIFY(!u.error);
        QCOMPARE(u.user.email, m_h.service.adminEmail());

        // The plain store has the session record but not its tokens.
        const QJsonObject stored = m_h.store->getItem("sb-127-auth-token").toObject();
        QCOMPARE(stored.value("user").toObject().value("id").toString(), m_h.service.adminId());
        QVERIFY(!stored.contains("access_token") && !stored.contains("refresh_token"));
        // The secret fallback file may have no permission bits beyond read and write for its
        // owner.
        QCOMPARE(QFileInfo(m_h.secrets->fallbackFile()).permissions()
                & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFileDevice::Permissions());

        // Wiping the local store takes the tokens with it.
        QVERIFY(m_h.store->wipe());
        QVERIFY(!wait(m_h.secrets->read("sb-127-auth-token")).has_value());
    }

    void autoRefreshBeforeExpiry()
    {
        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        Clock::setInstance(&clock);
        m_h.makeClient();
        const AuthSession s = signIn(m_h.service.adminEmail(), m_h.service.adminPassword());
        QVERIFY(!s.isNull());
        QStringList events;
        QObject listening; // ends the connection with this function: later tests sign out too
        connect(&m_h.client->auth(), &AuthClient::authStateChange, &listening,
            [&](const QString &e, const AuthSession &) { events << e; });
        int refreshes = 0;
        auto conn = connect(&http(), &HttpTransport::requestSent, this,
            [&](const QByteArray &, const QUrl &url) { refreshes += url.path() == "/auth/v1/token"; });
        // The ticks run inside advance(), and a refresh they start sends its request before returning.
        const qint64 untilMargin = s.expiresAt * 1000 - clock.nowMs() - AuthClient::kRefreshMarginMs;
        // Stops one tick plus 1 ms before the margin begins, so the last tick that ran was still
        // outside it.
        clock.advance(untilMargin - AuthClient::kRefreshTickMs - 1);
        QCOMPARE(refreshes, 0); // not yet within the margin at the last tick
        // Two ticks plus 1 ms more, so at least one tick falls inside the margin.
        clock.advance(2 * AuthClient::kRefreshTickMs + 1); // the next tick within the margin refreshes
        QCOMPARE(refreshes, 1);
        disconnect(conn);
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList { "TOKEN_REFRESHED" }, 10000);
        // The refresh token rotated, so the current one differs from the one signed in with.
        QVERIFY(m_h.client->auth().currentSession().refreshToken != s.refreshToken);

        // The current-user query answers the signed-in user's id.
        std::unique_ptr<Query> user(useGetUser(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(user->json(), QJsonValue(m_h.service.adminId()), 10000);
        Clock::setInstance(nullptr);
    }

    // The exchange consumes the stored verifier. A fresh client and provider then restore this
    // user, who has no profile row, and the provider stays signed in with a null profile.
    void pkceSignInWithoutProfileRow()
    {
        m_h.makeClient();
        const QString code = pkceCode(m_h.service.newStudentId());
        QVERIFY(!code.isEmpty());
        QVERIFY(m_h.store->contains("sb-127-auth-token-code-verifier"));
        const AuthResult r = wait(m_h.client->auth().exchangeCodeForSession(code));
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
        QCOMPARE(r.session.user.id, m_h.service.newStudentId());
        QVERIFY(!m_h.store->contains("sb-127-auth-token-code-verifier"));

        m_h.makeClient();
        AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && provider.hasSession(), 10000);
        QCOMPARE(provider.userId(), m_h.service.newStudentId());
        QVERIFY(!provider.hasProfile()); // no `user` row: a null profile, still signed in
        QVERIFY(provider.profileVariant().isNull());
        QCOMPARE(m_h.queryClient->getQueryData({ "authenticated-user" }), QJsonValue(m_h.service.newStudentId()));
    }

    void codeInStartAddressIsExchanged()
    {
        m_h.makeClient();
        const QString code = pkceCode(m_h.service.studentId());
        QVERIFY(!code.isEmpty());
        AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
        QStringList events;
        connect(&provider, &AuthProvider::sessionEvent, this, [&](const QString &e) { events << e; });
        // A code passed to start() is exchanged by the provider itself. Either event may come
        // first, so both are accepted.
        provider.start(code);
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && provider.hasProfile(), 10000);
        QCOMPARE(provider.profile().value("id").toString(), m_h.service.studentId());
        QVERIFY(events.contains("SIGNED_IN") || events.contains("INITIAL_SESSION"));
    }

    void deadRefreshTokenSignsOut()
    {
        m_h.makeClient();
        const AuthSession first = signIn(m_h.service.reviewerEmail(), m_h.service.reviewerPassword());
        QVERIFY(!first.isNull());
        // Someone else spends the stored refresh token (rotation makes it single-use).
        QNetworkAccessManager nam;
        // A direct refresh call made outside the client, sending only the anon key.
        QNetworkRequest req(QUrl(m_h.service.baseUrl() + "/auth/v1/token?grant_type=refresh_token"));
        req.setRawHeader("apikey", m_h.service.anonKey().toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *spent
            = nam.post(req, QJsonDocument(QJsonObject { { "refresh_token", first.refreshToken } }).toJson());
        QTRY_VERIFY_WITH_TIMEOUT(spent->isFinished(), 10000);
        QCOMPARE(spent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Past the service's short reuse grace for concurrent refreshes (the rotation made to lie a minute back).
        m_h.service.sql("UPDATE auth.refresh_tokens SET revoked_at = now() - interval '1 minute' "
                        "WHERE revoked_at IS NOT NULL");
        // The stored access token has expired meanwhile.
        m_h.client.reset();
        QJsonObject stored = m_h.store->getItem("sb-127-auth-token").toObject();
        // expires_at is in seconds; 10 s in the past forces a refresh when the next client starts.
        stored.insert("expires_at", QDateTime::currentSecsSinceEpoch() - 10);
        m_h.store->setItem("sb-127-auth-token", stored);

        // The new client's refresh meets the spent token, so the provider ends loading signed out,
        // with the session gone from both stores.
        m_h.makeClient();
        AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading(), 10000);
        QVERIFY(!provider.hasSession());
        QVERIFY(!provider.hasProfile());
        QVERIFY(!m_h.store->contains("sb-127-auth-token"));
        QVERIFY(!wait(m_h.secrets->read("sb-127-auth-token")).has_value());
    }

    void failsafeEndsLoadingWithoutEvent()
    {
        // A stored, expired session whose refresh goes to a server that never answers: no event comes.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        // Keeps the accepted sockets open and unanswered, so the refresh stays pending.
        connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        Clock::setInstance(&clock);
        // Declared before the client, so the stores outlive it.
        LocalStore store(m_h.dir.filePath("failsafe.sqlite"));
        SecretStore secrets(SecretStore::Backend::File, m_h.dir.filePath("failsafe"));
        // An expires_at of 1 second after the epoch, long expired, so starting the provider tries
        // a refresh.
        store.setItem("sb-127-auth-token",
            QJsonObject { { "expires_at", 1 }, { "user", QJsonObject { { "id", "u" }, { "email", "e@x" } } } });
        wait(secrets.write("sb-127-auth-token", R"({"access_token":"aaaaaaaaaaaa","refresh_token":"bbbbbbbbbbbb"})"));
        SupabaseClient::Options o;
        o.url = QUrl(QString("http://127.0.0.1:%1").arg(silent.serverPort()));
        o.anonKey = "anon";
        o.store = &store;
        o.secrets = &secrets;
        SupabaseClient client(o);
        AuthProvider provider(nullptr, &client, m_h.queryClient.get());
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 10000); // the refresh is stuck at the server
        QVERIFY(provider.isLoading());
        // The failsafe fires at 5000 ms of clock time: still loading at 4999 ms and done 1 ms
        // later.
        clock.advance(4'999);
        QVERIFY(provider.isLoading());
        clock.advance(1);
        QVERIFY(!provider.isLoading());
        QVERIFY(!provider.hasSession());
        Clock::setInstance(nullptr);
    }

    void anotherUserSeesNoCachedAnswers()
    {
        m_h.makeClient();
        AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
        provider.start();
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading(), 10000);

        QueryOptions o;
        o.key = { "my-row" };
        // No retries, so each run of the query is a single request.
        o.retry = 0;
        // Reads the current user id at each run, so the answer follows whoever is signed in.
        o.fn = []() -> QCoro::Task<QJsonValue> {
            const QString uid = supabase().auth().currentSession().user.id;
            const PostgrestResponse r
                = co_await supabase().from("user").select("id,role").eq("id", uid).single().exec();
            co_return r.value();
        };
        Query q(o);
        QStringList seen;
        // Records the id each time the query changes, to catch a stale answer shown even briefly.
        connect(&q, &Query::changed, this, [&] { seen << q.json().toObject().value("id").toString(); });

        QVERIFY(!signIn(m_h.service.adminEmail(), m_h.service.adminPassword()).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(q.json().toObject().value("id").toString(), m_h.service.adminId(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && provider.hasProfile(), 10000);

        QVERIFY(!wait(m_h.client->auth().signOut()));
        QTRY_VERIFY_WITH_TIMEOUT(!provider.hasSession(), 10000);
        // After sign-out, the cached answer is either gone or no longer the admin's row.
        QVERIFY(m_h.queryClient->getQueryData({ "my-row" }).isUndefined()
            || m_h.queryClient->getQueryData({ "my-row" }).toObject().value("id") != m_h.service.adminId());
        seen.clear();

        QVERIFY(!signIn(m_h.service.reviewerEmail(), m_h.service.reviewerPassword()).isNull());
        QTRY_COMPARE_WITH_TIMEOUT(q.json().toObject().value("id").toString(), m_h.service.reviewerId(), 10000);
        // No change since the sign-out ever showed the admin's row to the reviewer.
        QVERIFY2(!seen.contains(m_h.service.adminId()), qPrintable(seen.join(',')));
        QTRY_COMPARE_WITH_TIMEOUT(provider.profile().value("role").toString(), QString("google_reviewer"), 10000);
    }

    void windowReturnReloadsOnce()
    {
        m_h.makeClient();
        AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
        provider.start();
        QVERIFY(!signIn(m_h.service.adminEmail(), m_h.service.adminPassword()).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && provider.hasProfile(), 10000);
        // Seeds a cache entry that the window's return must clear.
        m_h.queryClient->setQueryData({ "home-screen-data" }, QJsonValue("cached"));

        int profileReads = 0;
        auto conn = connect(&http(), &HttpTransport::requestSent, this, [&](const QByteArray &, const QUrl &url) {
            if (url.path() == "/rest/v1/user")
                ++profileReads;
        });
        QStringList events;
        connect(&provider, &AuthProvider::sessionEvent, this, [&](const QString &e) { events << e; });
        // Hiding and then showing the window triggers one reload: a single SIGNED_IN event, the
        // cache cleared, and exactly one profile read.
        appVisibility().setVisible(false);
        appVisibility().setVisible(true);
        QTRY_COMPARE_WITH_TIMEOUT(events, QStringList { "SIGNED_IN" }, 10000);
        // Everything the return started has answered once no request is left in flight.
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && http().inFlight() == 0, 10000);
        QVERIFY(m_h.queryClient->getQueryData({ "home-screen-data" }).isUndefined());
        disconnect(conn);
        QCOMPARE(profileReads, 1);
        QVERIFY(provider.hasProfile());
    }

    void pushTokenRegistration()
    {
        const QString token = AuthProvider::kDesktopPushToken;
        // The token is put straight into the SQL text.
        auto count
            = [&] { return m_h.service.sql("select count(*) from public.push_tokens where token = '" + token + "'"); };
        // A mounted provider, a sign-in and the one registration that follows (the client stays signed in).
        auto signInRegistersOnce = [&] {
            AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
            QSignalSpy registered(&provider, &AuthProvider::pushTokenRegistered);
            provider.start();
            QVERIFY(!signIn(m_h.service.adminEmail(), m_h.service.adminPassword()).isNull());
            QTRY_COMPARE_WITH_TIMEOUT(registered.size(), 1, 10000);
        };
        m_h.service.sql("delete from public.push_tokens");
        m_h.makeClient();
        signInRegistersOnce();
        // A failed QVERIFY inside the lambda only leaves the lambda, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(count(), QByteArray("1"));
        // A falsy result means the delete succeeded.
        QVERIFY(!wait(deletePushToken(token, m_h.client.get())));
        QCOMPARE(count(), QByteArray("0"));
        wait(m_h.client->auth().signOut());
        // Without the procedure the row is written directly.
        const QByteArray def
            = m_h.service.sql("select pg_get_functiondef('public.register_push_token(text)'::regprocedure)");
        QVERIFY(def.contains("register_push_token"));
        // Whatever happens below, later tests find the procedure and the table rights as they were.
        const auto restore = qScopeGuard([&] {
            m_h.service.sql("grant insert, update on public.push_tokens to authenticated");
            m_h.service.sql(QString::fromUtf8(def));
            m_h.service.sql("grant execute on function public.register_push_token(text) to authenticated");
        });
        m_h.service.sql("drop function public.register_push_token(text)");
        // The service reads its catalogue again (at most every 500 ms) when it meets an unknown procedure:
        // ask for one until the service answers that this one is gone.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Calling an unknown procedure prompts the catalogue reload.
                wait(m_h.client->rpc("no_such_procedure").exec());
                const PostgrestResponse r
                    = wait(m_h.client->rpc("register_push_token", QJsonObject { { "new_token", token } }).exec());
                return r.error && r.error->code == "PGRST202";
            }(),
            10000);
        signInRegistersOnce();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(count(), QByteArray("1"));
        wait(m_h.client->auth().signOut());
        // A refusal by a row rule on that table is tolerated.
        m_h.service.sql(
            "delete from public.push_tokens; revoke insert, update on public.push_tokens from authenticated");
        // With insert and update revoked, the registration is still signalled once but writes no
        // row.
        signInRegistersOnce();
        QCOMPARE(count(), QByteArray("0"));
    }

    // A query's default retry gives two attempts in all. The REST layer does not retry procedures,
    // so each attempt is one request.
    void failingBackendQueryAttemptedTwice()
    {
        m_h.makeClient();
        int sent = 0;
        auto conn = connect(&http(), &HttpTransport::requestSent, this, [&](const QByteArray &, const QUrl &url) {
            if (url.path().endsWith("/rpc/no_such_procedure"))
                ++sent;
        });
        QueryOptions o;
        o.key = { "broken-procedure" };
        o.fn = []() -> QCoro::Task<QJsonValue> {
            const PostgrestResponse r = co_await supabase().rpc("no_such_procedure").exec();
            co_return r.value();
        };
        Query q(o);
        // An error is only reported once the retries are spent.
        QTRY_VERIFY_WITH_TIMEOUT(q.isError() && !q.isFetching(), 10000);
        disconnect(conn);
        QCOMPARE(q.entry()->failureCount(), 2);
        QCOMPARE(sent, 2);
        QCOMPARE(q.errorValue()->code, QString("PGRST202"));
    }

    void genericClient404NotRetried()
    {
        int sent = 0;
        auto conn = connect(&http(), &HttpTransport::requestSent, this, [&] { ++sent; });
        const QUrl url(m_h.service.baseUrl() + "/no/such/path");
        QueryOptions o;
        o.key = { "generic" };
        // Throwing the BackendError makes the query keep it, with its status, as the error value.
        o.fn = [url]() -> QCoro::Task<QJsonValue> {
            const ApiResult r = co_await apiClient().get(url);
            if (r.error)
                throw *r.error;
            co_return r.data;
        };
        Query q(o);
        QTRY_VERIFY_WITH_TIMEOUT(q.isError() && !q.isFetching(), 10000);
        disconnect(conn);
        // A 404 from the generic client fails the query after a single attempt.
        QCOMPARE(q.entry()->failureCount(), 1);
        QCOMPARE(sent, 1);
        QCOMPARE(q.errorValue()->status, 404);
    }

    void transientAnswersRetriedForReads()
    {
        // A gateway answering 503: reads try 4 times (1 s, 2 s, 4 s apart), writes once.
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost));
        int hits = 0;
        connect(&busy, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *s = busy.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s, &hits] {
                s->readAll();
                ++hits;
                s->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                         "Connection: close\r\n\r\n{}");
                s->disconnectFromHost();
            });
        });
        ManualClock clock(QDateTime::currentMSecsSinceEpoch());
        Clock::setInstance(&clock);
        // A client aimed at the server that always answers 503, with no refresh of its own.
        SupabaseClient::Options o = m_h.clientOptions(QUrl(QString("http://127.0.0.1:%1").arg(busy.serverPort())));
        o.autoRefresh = false;
        SupabaseClient client(o);
        std::optional<PostgrestResponse> read;
        QCoro::connect(client.from("t").select().exec(), this, [&](PostgrestResponse r) { read = r; });
        // Move the clock in small steps while the event loop runs, noting when each attempt arrives.
        QList<qint64> arrivals;
        int seen = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Notes an arrival when the hit count rises, on the monotonic clock, accurate to
                // one 50 ms step.
                if (hits > seen) {
                    seen = hits;
                    arrivals << clock.monotonicMs();
                }
                if (read)
                    return true;
                clock.advance(50);
                return false;
            },
            30000));
        QCOMPARE(read->error->status, 503);
        QCOMPARE(hits, 4);
        QCOMPARE(arrivals.size(), 4);
        // Lower bounds are 1000, 2000 and 4000 ms for gaps 1 to 3.
        for (int i = 1; i < 4; ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= (1000 << (i - 1)),
                qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));

        hits = 0;
        read.reset();
        QCoro::connect(
            client.from("t").insert(QJsonObject { { "a", 1 } }).exec(), this, [&](PostgrestResponse r) { read = r; });
        QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 10000);
        QCOMPARE(read->error->status, 503);
        QCOMPARE(hits, 1); // the answer ends the request: a retry would have come before it
        Clock::setInstance(nullptr);
    }

    void noTokenInStoreLogOrStderr()
    {
        const QString logPath = m_h.dir.filePath("client.log");
        const QString errPath = m_h.dir.filePath("stderr.txt");
        // The program's sink, as the host installs it, with the error stream shown too.
        log::install({ logPath, true, log::Level::Debug });
        // Flushes earlier output so that it is not captured.
        fflush(stderr);
        // Keeps the real stderr so it can be restored after the capture.
        const int savedErr = dup(2);
        FILE *capture = fopen(errPath.toLocal8Bit().constData(), "w");
        // Points descriptor 2 at the capture file, so anything written to stderr lands there.
        dup2(fileno(capture), 2);

        QStringList tokens;
        {
            m_h.makeClient();
            AuthProvider provider(nullptr, m_h.client.get(), m_h.queryClient.get());
            provider.start();
            const AuthSession s = signIn(m_h.service.adminEmail(), m_h.service.adminPassword());
            tokens << s.accessToken << s.refreshToken;
            QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading() && provider.hasProfile(), 10000);
            const AuthResult refreshed = wait(m_h.client->auth().refreshSession());
            QVERIFY(!refreshed.error);
            tokens << refreshed.session.accessToken << refreshed.session.refreshToken;
            // Whatever reaches the log is filtered, even a careless line with the token in it.
            logError("Test", "token " + refreshed.session.accessToken, "refresh " + refreshed.session.refreshToken);
            // A failing exchange also writes error output, which must stay free of tokens too.
            const auto failed = wait(m_h.client->auth().exchangeCodeForSession("no-such-code"));
            QVERIFY(failed.error);
            QVERIFY(!wait(m_h.client->auth().signOut()));
            QTRY_VERIFY_WITH_TIMEOUT(!provider.hasSession(), 10000);
            m_h.client.reset();
        }

        // Flushes the captured output, then restores the real stderr.
        fflush(stderr);
        dup2(savedErr, 2);
        ::close(savedErr);
        fclose(capture);
        log::uninstall();

        const QByteArray err = readAll(errPath);
        const QByteArray log = readAll(logPath);
        // The log holds the diagnostic line with the token replaced by [redacted].
        QVERIFY(log.contains("ERROR korvana.diagnostic: [ERROR] ") && log.contains("[Test] token [redacted]"));
        QVERIFY(err.contains("\n[ERROR] ") || err.startsWith("[ERROR] ")); // the console form is unchanged
        QByteArray storeBytes;
        // SQLite keeps recent writes in its -wal and -shm files, so they are searched as well.
        for (const char *suffix : { "", "-wal", "-shm" })
            storeBytes += readAll(m_h.store->path() + suffix);
        QVERIFY(!storeBytes.isEmpty());
        for (const QString &t : std::as_const(tokens)) {
            // Every token is longer than 16 characters, so a short string cannot match by chance.
            QVERIFY(t.size() > 16);
            QVERIFY2(!err.contains(t.toUtf8()), "token on stderr");
            QVERIFY2(!log.contains(t.toUtf8()), "token in the log file");
            QVERIFY2(!storeBytes.contains(t.toUtf8()), "token in the local store");
        }
    }

    // With no provider mounted, the optional form returns nothing, and useSession() throws a
    // BackendError with this message.
    void useSessionOutsideProvider()
    {
        QVERIFY(!useOptionalSession());
        try {
            useSession();
            QFAIL("no provider mounted");
        } catch (const BackendError &e) {
            QCOMPARE(e.message, QString("useSession must be used within an AuthProvider"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendService)
#include "tst_backend_service.moc"
