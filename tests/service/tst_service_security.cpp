// What the local service refuses: other users' rows, anonymous writes, forged or expired tokens,
// reused refresh tokens, role escalation, hostile query strings, escaping storage paths and foreign
// return addresses.
#include "LocalService.h"
#include "RawHttp.h"
#include "ServiceClient.h"

#include <QtTest>

using namespace korvana::test;

namespace {

// Request bodies are sent as compact JSON.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// Slots share one started service. The rows from initTestCase, and changes made by earlier slots,
// are still present for later ones.
class SecurityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        // The reviewer and the admin each own rows the other must not reach.
        m_service.sql(
            QStringLiteral("INSERT INTO public.push_tokens (user_id, token) VALUES ('%1', 'reviewer-device'), "
                           "('%2', 'admin-device');"
                           "INSERT INTO public.user_selected_category (user_id, category_id) VALUES ('%1', 4);")
                .arg(LocalService::reviewerId(), LocalService::adminId()));
    }

    // The admin's row also exists, yet the reviewer's read returns only the reviewer's own token.
    void usersCannotReadOrChangeEachOthersRows()
    {
        ServiceClient reviewer(m_service);
        QVERIFY(reviewer.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword()));
        QCOMPARE(reviewer.get(QStringLiteral("/rest/v1/push_tokens?select=token")).body,
            QByteArray(R"([{"token":"reviewer-device"}])"));
        const QString adminRows = QStringLiteral("?user_id=eq.") + LocalService::adminId();
        // A PATCH aimed at the admin's rows succeeds with an empty representation. Rows out of
        // reach are simply not matched, not refused.
        HttpReply r = reviewer.send("PATCH", QStringLiteral("/rest/v1/push_tokens") + adminRows,
            json({ { "token", "stolen" } }), { { "Prefer", "return=representation" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array().size(), 0);
        // 204 gives no hint whether anything was deleted. The SQL check below shows the admin's
        // row survived.
        r = reviewer.send("DELETE", QStringLiteral("/rest/v1/push_tokens?token=eq.admin-device"));
        QCOMPARE(r.status, 204);
        r = reviewer.send("DELETE", QStringLiteral("/rest/v1/user_selected_category") + adminRows);
        QCOMPARE(r.status, 204);
        // sql returns the single value as text. "admin-device" shows the row was neither changed
        // to "stolen" nor deleted.
        QCOMPARE(m_service.sql(QStringLiteral("SELECT token FROM public.push_tokens WHERE user_id = '%1'")
                                   .arg(LocalService::adminId())),
            QByteArray("admin-device"));
        // Writing a row in someone else's name is refused outright.
        r = reviewer.post(QStringLiteral("/rest/v1/push_tokens"),
            json({ { "user_id", LocalService::adminId() }, { "token", "planted" } }));
        // An authenticated insert under another user's id gets 403 with the refusal code, not 401.
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
        // The sign-out delete by the device's token only removes the caller's own row.
        m_service.sql(QStringLiteral("INSERT INTO public.push_tokens (user_id, token) VALUES ('%1', 'shared')")
                          .arg(LocalService::adminId()));
        // Only the admin owns "shared". The reviewer's delete by token still answers 204 but
        // leaves that row with its owner.
        QCOMPARE(reviewer.send("DELETE", QStringLiteral("/rest/v1/push_tokens?token=eq.shared")).status, 204);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT user_id FROM public.push_tokens WHERE token = 'shared'")),
            LocalService::adminId().toUtf8());
    }

    // The rows cover insert, update and delete on tables, plus two procedures, all attempted
    // without signing in.
    void anonymousCallersCannotWrite_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("insert profile") << QByteArray("POST") << QStringLiteral("/rest/v1/user")
                                        << json({ { "id", LocalService::studentId() }, { "username", "x" } });
        // "id=not.is.null" would match every profile, making this the widest update possible.
        QTest::newRow("update profiles") << QByteArray("PATCH") << QStringLiteral("/rest/v1/user?id=not.is.null")
                                         << json({ { "username", "x" } });
        QTest::newRow("delete categories")
            << QByteArray("DELETE") << QStringLiteral("/rest/v1/category?id=gt.0") << QByteArray();
        QTest::newRow("insert setting") << QByteArray("POST") << QStringLiteral("/rest/v1/system_settings")
                                        << json({ { "config_key", "x" }, { "config_value", QJsonObject() } });
        QTest::newRow("interests") << QByteArray("POST") << QStringLiteral("/rest/v1/rpc/update_user_interests")
                                   << json({ { "category_ids", QJsonArray { 1 } } });
        QTest::newRow("preferences") << QByteArray("POST") << QStringLiteral("/rest/v1/rpc/upsert_user_preference")
                                     << json({ { "p_theme", "dark" } });
    }

    void anonymousCallersCannotWrite()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The four counts are joined into one string, for example "3/12/5/2". Comparing the string
        // afterwards catches a row added to or removed from any of these tables.
        const QByteArray before = m_service.sql(QStringLiteral(
            "SELECT (SELECT count(*) FROM public.\"user\") || '/' || (SELECT count(*) FROM public.category) || '/' || "
            "(SELECT count(*) FROM public.system_settings) || '/' || (SELECT count(*) FROM public.user_preferences)"));
        // The client never signs in, so its requests carry only the anon credentials.
        ServiceClient anon(m_service);
        const HttpReply r = anon.send(method, path, body);
        // An anonymous write answers 401 with the refusal code. A signed-in caller gets 403 for
        // the same refusal.
        QCOMPARE(r.status, 401);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("42501"));
        QCOMPARE(m_service.sql(QStringLiteral("SELECT (SELECT count(*) FROM public.\"user\") || '/' || (SELECT "
                                              "count(*) FROM public.category) || '/' || "
                                              "(SELECT count(*) FROM public.system_settings) || '/' || (SELECT "
                                              "count(*) FROM public.user_preferences)")),
            before);
    }

    void forgedExpiredOrMissingCredentialsAreRefused()
    {
        ServiceClient c(m_service);
        // Signed with another secret.
        LocalService other;
        other.setSetting(QStringLiteral("jwt_secret"), QStringLiteral("another-secret-another-secret-another-secret"));
        c.setToken(other.accessToken(LocalService::adminId(), LocalService::adminEmail()));
        HttpReply r = c.get(QStringLiteral("/rest/v1/user?select=role"));
        QCOMPARE(r.status, 401);
        // Payload altered after signing (role claim raised).
        QString token = m_service.accessToken(LocalService::studentId(), LocalService::studentEmail());
        // The token's middle part is base64url JSON claims. It is decoded, its role raised, and
        // re-encoded without padding, while the original signature is kept. The signature then no
        // longer matches the payload.
        QStringList parts = token.split(QLatin1Char('.'));
        QJsonObject claims
            = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                  .object();
        claims["role"] = "service_role";
        parts[1] = QString::fromLatin1(QJsonDocument(claims)
                                           .toJson(QJsonDocument::Compact)
                                           .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        c.setToken(parts.join(QLatin1Char('.')));
        QCOMPARE(c.get(QStringLiteral("/rest/v1/user?select=role")).status, 401);
        // Expired.
        c.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail(), -10));
        r = c.get(QStringLiteral("/rest/v1/user?select=role"));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.object().value("code").toString(), QStringLiteral("PGRST303"));
        QCOMPARE(c.get(QStringLiteral("/auth/v1/user")).status, 401);
        // A valid token is accepted (the checks above are not refusing everything).
        c.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()));
        // Exactly one row comes back, showing the same route accepts a properly signed, current
        // token.
        QCOMPARE(c.get(QStringLiteral("/rest/v1/user?select=role")).array().size(), 1);
        // No or a wrong apikey.
        c.setApiKey(QString());
        QCOMPARE(c.get(QStringLiteral("/rest/v1/category")).status, 401);
        c.setApiKey(QStringLiteral("not-the-key"));
        QCOMPARE(c.get(QStringLiteral("/rest/v1/category")).status, 401);
    }

    void reusedRefreshTokenIsInvalidGrant()
    {
        ServiceClient c(m_service);
        // The first refresh token comes from a direct sign-in. Exchanging it must return a
        // different, non-empty token.
        const QJsonObject first = m_service.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword());
        const QByteArray body = json({ { "refresh_token", first.value("refresh_token") } });
        HttpReply r = c.post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"), body);
        QCOMPARE(r.status, 200);
        const QString rotated = r.object().value("refresh_token").toString();
        QVERIFY(!rotated.isEmpty() && rotated != first.value("refresh_token").toString());
        // Used again after the reuse interval (its rotation made to lie a minute back): the family ends.
        m_service.sql(QStringLiteral("UPDATE auth.refresh_tokens SET revoked_at = now() - interval '1 minute' "
                                     "WHERE revoked_at IS NOT NULL"));
        r = c.post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"), body);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.object().value("error").toString(), QStringLiteral("invalid_grant"));
        QVERIFY(r.object().value("msg").toString().contains(QStringLiteral("Refresh Token")));
        r = c.post(QStringLiteral("/auth/v1/token?grant_type=refresh_token"), json({ { "refresh_token", rotated } }));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.object().value("error").toString(), QStringLiteral("invalid_grant"));
        // Refresh tokens are not stored in the clear.
        QCOMPARE(m_service.sql(
                     QStringLiteral("SELECT count(*) FROM auth.refresh_tokens WHERE token_hash = '%1'").arg(rotated)),
            QByteArray("0"));
    }

    void usersCannotRaiseTheirOwnRole()
    {
        ServiceClient c(m_service);
        QVERIFY(c.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword()));
        // A PATCH asking to become admin answers 200, but the returned row keeps the reviewer's
        // existing role. The change is ignored, not refused.
        HttpReply r = c.send("PATCH", QStringLiteral("/rest/v1/user?id=eq.") + c.userId(),
            json({ { "role", "admin" } }), { { "Prefer", "return=representation" } });
        QCOMPARE(r.status, 200);
        QCOMPARE(r.array().first().toObject().value("role").toString(), QStringLiteral("google_reviewer"));
        // The profile form's upsert (always "student") neither raises nor demotes.
        r = c.post(QStringLiteral("/rest/v1/user?on_conflict=id"),
            json({ { "id", c.userId() }, { "username", "reviewer" }, { "role", "student" } }),
            { { "Prefer", "resolution=merge-duplicates,return=representation" } });
        QCOMPARE(r.status, 201);
        QCOMPARE(
            m_service.sql(
                QStringLiteral("SELECT role || '/' || username FROM public.\"user\" WHERE id = '%1'").arg(c.userId())),
            QByteArray("google_reviewer/reviewer"));
        // A new profile always starts as a student.
        ServiceClient fresh(m_service);
        // A token is minted for a user who has no profile yet. Their insert asking for admin is
        // stored as student.
        fresh.setToken(m_service.accessToken(LocalService::newStudentId(), LocalService::newStudentEmail()));
        r = fresh.post(
            QStringLiteral("/rest/v1/user"), json({ { "id", LocalService::newStudentId() }, { "role", "admin" } }));
        QCOMPARE(r.status, 201);
        QCOMPARE(
            m_service.sql(
                QStringLiteral("SELECT role FROM public.\"user\" WHERE id = '%1'").arg(LocalService::newStudentId())),
            QByteArray("student"));
    }

    void hostileQueryStringsNeverReachSqlAsCode_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<int>>("statuses");
        // Most rows expect 400. A hostile value that is only compared as data expects 200. A
        // hostile table or schema name expects 404.
        const QList<int> bad { 400 };
        QTest::newRow("column name") << QByteArray("GET")
                                     << QStringLiteral("/rest/v1/category?id%3Bdrop%20table%20category=eq.1") << bad;
        QTest::newRow("quoted column") << QByteArray(
            "GET") << QStringLiteral("/rest/v1/category?select=%22id%22%22)%20from%20auth.users--%22")
                                       << bad;
        QTest::newRow("unknown column") << QByteArray("GET") << QStringLiteral("/rest/v1/category?password=eq.1")
                                        << bad;
        QTest::newRow("operator") << QByteArray("GET")
                                  << QStringLiteral("/rest/v1/category?id=eq);drop%20table%20category;--.1") << bad;
        QTest::newRow("unknown operator") << QByteArray("GET") << QStringLiteral("/rest/v1/category?id=sql.1") << bad;
        // The quote and semicolon arrive percent-encoded inside the compared value. The query runs
        // normally and treats them as text.
        QTest::newRow("value is literal")
            << QByteArray("GET")
            << QStringLiteral("/rest/v1/category?short_code=eq.x%27%3Bdrop%20table%20category%3B--")
            << QList<int> { 200 };
        QTest::newRow("typed value") << QByteArray("GET") << QStringLiteral("/rest/v1/category?id=eq.1%20or%201=1")
                                     << bad;
        QTest::newRow("in list") << QByteArray("GET") << QStringLiteral("/rest/v1/category?id=in.(1,2)%20or%20true")
                                 << bad;
        QTest::newRow("is value") << QByteArray("GET") << QStringLiteral("/rest/v1/category?id=is.null%20or%20true")
                                  << bad;
        QTest::newRow("or tree") << QByteArray("GET")
                                 << QStringLiteral("/rest/v1/category?or=(id.eq.1);drop%20table%20category") << bad;
        QTest::newRow("order column") << QByteArray("GET")
                                      << QStringLiteral("/rest/v1/category?order=id;drop%20table%20category") << bad;
        QTest::newRow("order direction") << QByteArray("GET")
                                         << QStringLiteral("/rest/v1/category?order=id.desc%2C(select%201)") << bad;
        QTest::newRow("select subquery") << QByteArray(
            "GET") << QStringLiteral("/rest/v1/category?select=id,(select%20email%20from%20auth.users)")
                                         << bad;
        QTest::newRow("select cast") << QByteArray("GET") << QStringLiteral("/rest/v1/category?select=id::text") << bad;
        QTest::newRow("embed outside schema")
            << QByteArray("GET") << QStringLiteral("/rest/v1/category?select=id,users(email)") << bad;
        QTest::newRow("limit") << QByteArray("GET")
                               << QStringLiteral("/rest/v1/category?limit=1;drop%20table%20category") << bad;
        QTest::newRow("table name") << QByteArray("GET") << QStringLiteral("/rest/v1/category;drop%20table%20category")
                                    << QList<int> { 404 };
        QTest::newRow("other schema") << QByteArray("GET") << QStringLiteral("/rest/v1/auth.users")
                                      << QList<int> { 404 };
        QTest::newRow("on_conflict") << QByteArray("POST")
                                     << QStringLiteral("/rest/v1/category?on_conflict=id)%20do%20nothing;--") << bad;
        QTest::newRow("columns") << QByteArray("POST")
                                 << QStringLiteral("/rest/v1/category?columns=id,%22x%22%22;--%22") << bad;
        // The target itself is plain. The hostile part is the argument name in the body set below,
        // and no function has that argument, so the call answers 404.
        QTest::newRow("rpc argument name")
            << QByteArray("POST") << QStringLiteral("/rest/v1/rpc/get_resolved_settings") << QList<int> { 404 };
    }

    void hostileQueryStringsNeverReachSqlAsCode()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QList<int>, statuses);
        // The category count is taken before and after. An executed DROP or an accepted insert
        // would change it or make the query fail.
        const QByteArray before = m_service.sql(QStringLiteral("SELECT count(*) FROM public.category"));
        RawHttp http(m_service.port());
        std::string body;
        // Procedure calls get a body whose key embeds SQL. Other POSTs insert an ordinary category
        // with id 500, so only the hostile query parameter can cause a refusal.
        if (target.contains(QStringLiteral("/rpc/")))
            body = "{\"p_platform\\\"); drop table category; --\":\"web\"}";
        else if (method == "POST")
            body = R"({"id":500,"category_name":"x"})";
        // An admin token and merge-duplicates are sent, so any refusal comes from parsing and not
        // from row permissions.
        const auto r = http.request(method.toStdString(), target.toStdString(), body,
            { { "apikey", m_service.anonKey().toStdString() },
                { "Authorization",
                    "Bearer "
                        + m_service.accessToken(LocalService::adminId(), LocalService::adminEmail()).toStdString() },
                { "Content-Type", "application/json" }, { "Prefer", "resolution=merge-duplicates" } });
        QVERIFY2(statuses.contains(r.status), r.body.c_str());
        // A 400 must carry one of these six parser or schema codes, not some other failure.
        if (r.status == 400) {
            const QString code
                = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("code").toString();
            QVERIFY2(code == QLatin1String("PGRST100") || code == QLatin1String("PGRST202")
                    || code == QLatin1String("42703") || code == QLatin1String("22P02")
                    || code == QLatin1String("PGRST200") || code == QLatin1String("PGRST204"),
                qPrintable(code));
        }
        // An unchanged count also shows that the id 500 rows from refused POSTs were never
        // written.
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.category")), before);
    }

    void storagePathsStayInTheirBucket_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Path escapes answer 400 and an unknown bucket 404. Writing to the operator's images or
        // another user's folder answers 403. Only the student's own proof file answers 200.
        QTest::newRow("dot dot") << QStringLiteral("/storage/v1/object/payment/screenshots/../../kor-vana/x.jpg")
                                 << 400;
        QTest::newRow("encoded dot dot") << QStringLiteral("/storage/v1/object/payment/%2e%2e/%2e%2e/%2e%2e/etc/x.jpg")
                                         << 400;
        QTest::newRow("absolute") << QStringLiteral("/storage/v1/object/payment//etc/passwd") << 400;
        QTest::newRow("backslash") << QStringLiteral("/storage/v1/object/payment/screenshots\\..\\x.jpg") << 400;
        QTest::newRow("unknown bucket") << QStringLiteral("/storage/v1/object/secrets/x.jpg") << 404;
        QTest::newRow("public images are the operator's")
            << QStringLiteral("/storage/v1/object/kor-vana/categories/psc.png") << 403;
        QTest::newRow("someone else's folder")
            << QStringLiteral("/storage/v1/object/payment/screenshots/%1_pmt_1.jpg").arg(LocalService::adminId())
            << 403;
        QTest::newRow("own proof")
            << QStringLiteral("/storage/v1/object/payment/screenshots/%1_pmt_1.jpg").arg(LocalService::studentId())
            << 200;
    }

    void storagePathsStayInTheirBucket()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        RawHttp http(m_service.port());
        const std::map<std::string, std::string> headers { { "apikey", m_service.anonKey().toStdString() },
            { "Authorization",
                "Bearer "
                    + m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()).toStdString() },
            { "Content-Type", "image/jpeg" } };
        // Every row uploads the same small body as image/jpeg with the student's token. Only the
        // path decides the status.
        auto r = http.request("POST", path.toStdString(), "\xFF\xD8\xFF proof", headers);
        QVERIFY2(r.status == status, r.body.c_str());
        // Reads are confined the same way, and private proofs are not public.
        const QString read = QString(path).replace(QStringLiteral("/object/"), QStringLiteral("/object/public/"));
        r = http.request("GET", read.toStdString());
        QVERIFY2(r.status != 200 || path.contains(QStringLiteral("psc.png")), r.body.c_str());
        // The traversal rows must not have left files outside their bucket under the data
        // directory.
        QVERIFY(!QFileInfo::exists(m_service.dataDir() + QStringLiteral("/storage/kor-vana/x.jpg")));
        QVERIFY(!QFileInfo::exists(m_service.dataDir() + QStringLiteral("/x.jpg")));
    }

    void signInReturnsOnlyToAllowedAddresses_data()
    {
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<int>("status");
        // Only the loopback callback and the configured scheme are accepted. Each refused row is
        // close to one of them but not exactly it.
        QTest::newRow("loopback listener") << QStringLiteral("http://127.0.0.1:49152/auth/callback?state=s") << 200;
        QTest::newRow("configured origin") << QStringLiteral("korvana-desktop://auth/callback") << 200;
        QTest::newRow("other host") << QStringLiteral("http://evil.example/auth/callback") << 400;
        QTest::newRow("user info trick") << QStringLiteral("http://127.0.0.1:80@evil.example/auth/callback") << 400;
        QTest::newRow("host suffix") << QStringLiteral("http://127.0.0.1.evil.example/auth/callback") << 400;
        QTest::newRow("other path") << QStringLiteral("http://127.0.0.1:49152/steal") << 400;
        QTest::newRow("path prefix") << QStringLiteral("http://127.0.0.1:49152/auth/callbackx") << 400;
        QTest::newRow("https scheme") << QStringLiteral("https://127.0.0.1:49152/auth/callback") << 400;
    }

    void signInReturnsOnlyToAllowedAddresses()
    {
        QFETCH(QString, redirect);
        QFETCH(int, status);
        RawHttp http(m_service.port());
        // The whole address is percent-encoded, so its own "?" and "&" stay inside redirect_to.
        const QByteArray encoded = QUrl::toPercentEncoding(redirect);
        auto r = http.request("GET",
            "/auth/v1/authorize?provider=google&code_challenge=abc&code_challenge_method=s256&redirect_to="
                + encoded.toStdString());
        QCOMPARE(r.status, status);
        // The chooser's form is checked again: a forged post cannot send a code elsewhere.
        r = http.request("POST", "/auth/v1/authorize/choose",
            "redirect_to=" + encoded.toStdString()
                + "&code_challenge=abc&code_challenge_method=s256&account=" + LocalService::studentId().toStdString(),
            { { "Content-Type", "application/x-www-form-urlencoded" } });
        // The chooser accepts an allowed address with a 303 redirect. It refuses the others with
        // 400 even when the authorize step is skipped.
        QCOMPARE(r.status, status == 200 ? 303 : 400);
    }

    void authorisationCodesAreSingleUseAndBoundToTheVerifier()
    {
        const QByteArray verifier = "verifier-verifier-verifier-verifier-verifier-0001";
        // The s256 challenge is the SHA-256 of the verifier, encoded as base64url without padding.
        // The token exchange later checks the verifier against it.
        const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        RawHttp http(m_service.port());
        auto r = http.request("POST", "/auth/v1/authorize/choose",
            "redirect_to=http%3A%2F%2F127.0.0.1%3A5000%2Fauth%2Fcallback&code_challenge=" + challenge.toStdString()
                + "&code_challenge_method=s256&account=" + LocalService::studentId().toStdString(),
            { { "Content-Type", "application/x-www-form-urlencoded" } });
        QCOMPARE(r.status, 303);
        // The response headers are read by the lower-case name "location". The one-time code is
        // that URL's code parameter.
        const QString code
            = QUrlQuery(QUrl(QString::fromStdString(r.headers["location"]))).queryItemValue(QStringLiteral("code"));
        QVERIFY(!code.isEmpty());
        ServiceClient c(m_service);
        r = http.request("POST", "/auth/v1/token?grant_type=pkce",
            json({ { "auth_code", code }, { "code_verifier", "wrong-verifier" } }).toStdString(),
            { { "apikey", m_service.anonKey().toStdString() } });
        // The wrong verifier is refused with 403. This request sends only the apikey.
        QCOMPARE(r.status, 403);
        // The failed attempt used the code up.
        HttpReply ok = c.post(QStringLiteral("/auth/v1/token?grant_type=pkce"),
            json({ { "auth_code", code }, { "code_verifier", QString::fromLatin1(verifier) } }));
        // The correct verifier now answers 404. The failed attempt consumed the code, so each code
        // gets exactly one try.
        QCOMPARE(ok.status, 404);
    }

private:
    LocalService m_service;
};

// Tests run without a GUI application. The moc include is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(SecurityTest)
#include "tst_service_security.moc"
