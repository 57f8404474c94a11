// Faults found by probing the gateway as an attacker and as a heavy user would, each through the
// running service: over-long request lines, private functions, header injection through return
// addresses and stored content types, half-done storage writes, writing GET procedures, concurrent
// refreshes, contract gaps, unbounded activity batches and a frozen database.
#include "LocalService.h"
#include "RawHttp.h"
#include "ServiceClient.h"

#include <QMessageAuthenticationCode>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace korvana::test;

namespace {

// Serialises a JSON object in compact form, which is how these tests build request bodies and
// signed-token payloads.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Reads the "code" member of a JSON error body. A body that is not JSON, or has no such member,
// yields an empty string, so comparing it with an expected code fails rather than passes.
QString code(const RawHttp::Response &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("code").toString();
}

// Sends one request of any size while watching for the answer: a server that refuses early stops
// reading, and the answer must still be read. Returns the status line's code (0: no answer).
int sendHuge(int port, const std::string &request)
{
    // A plain blocking socket is used, and the send below asks for non-blocking per call, so only
    // the writes can return EAGAIN.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect also returns 0, so the caller cannot tell a refused connection from a
    // server that never answered.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return 0;
    }
    std::string answer;
    size_t sent = 0;
    // The 30-second deadline bounds the whole exchange. The loop also stops as soon as a CRLF has
    // arrived, since only the status line is needed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answer.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // POLLOUT is requested only while request bytes remain, so once everything is written the
        // loop waits for the answer instead of spinning on a writable socket.
        pollfd p { fd, short(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0 };
        // A poll timeout or error, including an interrupted call, just retries until the deadline.
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        // Readable data is handled before writing, so an early refusal is captured even while a
        // large request is still being sent.
        if (p.revents & POLLIN) {
            char buf[4096];
            // A recv result of 0 (the peer closed) or an error ends the loop with whatever answer
            // was gathered.
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            answer.append(buf, size_t(n));
        } else if (p.revents & POLLOUT) {
            // Writes at most 64 KiB per step. MSG_NOSIGNAL keeps a peer that closed its side from
            // raising SIGPIPE and ending the test process.
            const ssize_t n = ::send(fd, request.data() + sent, std::min<size_t>(request.size() - sent, 1 << 16),
                MSG_NOSIGNAL | MSG_DONTWAIT);
            // EAGAIN only means the send buffer is full. Any other error marks the request as
            // fully sent, so later polls only wait for input.
            if (n < 0 && errno != EAGAIN)
                sent = request.size(); // the server closed its side: read what it said
            else if (n > 0)
                sent += size_t(n);
        } else if (p.revents & (POLLHUP | POLLERR)) {
            // A hang-up or error with nothing left to read ends the exchange.
            break;
        }
    }
    ::close(fd);
    // Parses the number after the 9 characters of "HTTP/1.1 ", but only when the answer starts
    // with them. For example, "HTTP/1.1 414 URI Too Long\r\n" gives 414; any other start gives 0.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// URL-safe base64 with no trailing '=' padding, the encoding of each segment of a JWT.
QByteArray base64Url(const QByteArray &b)
{
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Every process of the PostgreSQL cluster: the postmaster (parent of any backend) and its children.
std::vector<pid_t> clusterProcesses(const LocalService &service)
{
    // Asks the database for the id of the backend process running this query. That backend's
    // parent process is the postmaster.
    const pid_t backend = service.sql(QStringLiteral("SELECT pg_backend_pid()")).trimmed().toInt();
    // Reads the PPid line of /proc/<pid>/status. It returns 0 when the file cannot be read or has
    // no such line, for example when the process exited between listing and reading.
    auto parentOf = [](pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("PPid:", 0) == 0)
                return pid_t(std::atoi(line.c_str() + 5));
        return pid_t(0);
    };
    const pid_t postmaster = parentOf(backend);
    std::vector<pid_t> out { postmaster };
    const QDir proc(QStringLiteral("/proc"));
    // Walks every directory in /proc. Names that are not numbers fail toInt and are skipped, and
    // processes whose parent is the postmaster are kept.
    for (const QString &entry : proc.entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (isPid && pid != postmaster && parentOf(pid) == postmaster)
            out.push_back(pid);
    }
    // The postmaster comes first, followed by its children; the frozen-database test stops and
    // resumes all of them together.
    return out;
}

} // namespace

// Every test shares one LocalService started in initTestCase, so rows written by one test (push
// tokens, activity events, storage objects) are still there for the tests that run after it.
class HardeningTest : public QObject {
    Q_OBJECT

    std::map<std::string, std::string> headers(const QString &token = {}) const
    {
        // The apikey header always carries the anon key. The bearer is the given token, or the
        // anon key again when none is given, which makes the request anonymous.
        const std::string bearer = (token.isEmpty() ? m_service.anonKey() : token).toStdString();
        return { { "apikey", m_service.anonKey().toStdString() }, { "Authorization", "Bearer " + bearer },
            { "Content-Type", "application/json" } };
    }
    QString student() const { return m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()); }
    QString admin() const { return m_service.accessToken(LocalService::adminId(), LocalService::adminEmail()); }

    // An access token with any claims, signed with the service's secret.
    QString signedToken(const QJsonObject &claims) const
    {
        // Builds "header.payload" in base64url. The signature is HMAC-SHA256 over that exact text,
        // keyed with the service's JWT secret, so the gateway's signature check passes whatever
        // claims are inside.
        const QByteArray input = base64Url(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64Url(json(claims));
        return QString::fromLatin1(input + '.'
            + base64Url(
                QMessageAuthenticationCode::hash(input, m_service.jwtSecret().toUtf8(), QCryptographicHash::Sha256)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // These settings are applied before start. The 1 s statement timeout and 2.5 s database
        // deadline are what let the frozen-database test expect a 503 within 6 s.
        m_service.setSetting(QStringLiteral("statement_timeout_ms"), QStringLiteral("1000"));
        m_service.setSetting(QStringLiteral("database_deadline_ms"), QStringLiteral("2500"));
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    // Each of four routes gets path lengths of 2, 10, 100 and 1000 times 25,000 characters. The 2x
    // row (50,000) may get any 4xx answer; the longer rows must get exactly 414.
    void longRequestLinesNeverStopTheGateway_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("status"); // 0: any answer below 500
        // The old limit was about 25,000 characters (a path of 27,000 crashed the route matching).
        const int old = 25000;
        for (const auto &[name, method, prefix] :
            { std::tuple { "table", "GET", "/rest/v1/" }, std::tuple { "procedure", "POST", "/rest/v1/rpc/" },
                std::tuple { "public object", "GET", "/storage/v1/object/public/kor-vana/" },
                std::tuple { "upload", "POST", "/storage/v1/object/payment/" } }) {
            QTest::addRow("%s, 2x", name) << QByteArray(method) << QByteArray(prefix) << 2 * old << 0;
            for (const int times : { 10, 100, 1000 })
                QTest::addRow("%s, %dx", name, times) << QByteArray(method) << QByteArray(prefix) << times * old << 414;
        }
    }

    void longRequestLinesNeverStopTheGateway()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, prefix);
        QFETCH(int, length);
        QFETCH(int, status);
        // Content-Length: 0 and Connection: close end the request right after its headers, so only
        // the request line is under test. At 1000x the path alone is 25,000,000 bytes.
        const std::string request = method.toStdString() + " " + prefix.toStdString() + std::string(size_t(length), 'a')
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        const int answered = sendHuge(m_service.port(), request);
        if (status)
            QCOMPARE(answered, status);
        else
            QVERIFY2(answered >= 400 && answered < 500, qPrintable(QString::number(answered)));
        // The gateway process must still be running, and a fresh connection must still get 200
        // from /health, showing the oversized line neither crashed nor wedged it.
        QVERIFY2(m_service.isRunning(), m_service.gatewayOutput().constData());
        RawHttp after(m_service.port());
        QCOMPARE(after.request("GET", "/health").status, 200);
    }

    void functionsArePrivateUnlessGranted()
    {
        RawHttp http(m_service.port());
        // A helper granted to nobody.
        auto r = http.request("POST", "/rest/v1/rpc/version_parts", R"({"v":"1.2"})", headers());
        QCOMPARE(r.status, 401);
        QCOMPARE(code(r), QStringLiteral("42501"));
        // A definer's function granted to signed-in users only does not run for anon as its owner.
        QString error;
        // SECURITY DEFINER would run the body as the function's owner. EXECUTE is granted only to
        // authenticated, so the anonymous call below must get the same 401 and code as the
        // ungranted helper, while the student's call gets 200.
        m_service.sql(QStringLiteral("CREATE FUNCTION public.hardening_whoami() RETURNS text LANGUAGE sql "
                                     "SECURITY DEFINER SET search_path = public AS 'SELECT current_user::text';"
                                     "GRANT EXECUTE ON FUNCTION public.hardening_whoami() TO authenticated"),
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        r = http.request("POST", "/rest/v1/rpc/hardening_whoami", "{}", headers());
        QCOMPARE(r.status, 401);
        QCOMPARE(code(r), QStringLiteral("42501"));
        r = http.request("POST", "/rest/v1/rpc/hardening_whoami", "{}", headers(student()));
        QCOMPARE(r.status, 200);
        m_service.sql(QStringLiteral("DROP FUNCTION public.hardening_whoami()"));
    }

    // Five rows smuggle line breaks, a NUL or user information into the return address and must be
    // refused with 400. The two allowed addresses must end in a 303.
    void returnAddressesAreRebuiltNeverCopied_data()
    {
        QTest::addColumn<QByteArray>("redirect"); // as the caller means it, before form encoding
        QTest::addColumn<int>("status");
        QTest::newRow("CR LF") << QByteArray("http://127.0.0.1:4000/auth/callback\r\nSet-Cookie: pwn=1") << 400;
        QTest::newRow("bare LF") << QByteArray("http://127.0.0.1:4000/auth/callback\nSet-Cookie: pwn=1") << 400;
        QTest::newRow("in the query") << QByteArray("http://127.0.0.1:4000/auth/callback?x=\r\nSet-Cookie:a") << 400;
        // The explicit length 36 keeps the trailing NUL that the C-string constructor would drop:
        // 35 characters of address plus the NUL.
        QTest::newRow("NUL") << QByteArray("http://127.0.0.1:4000/auth/callback\0", 36) << 400;
        QTest::newRow("user information") << QByteArray("http://evil@127.0.0.1:4000/auth/callback") << 400;
        QTest::newRow("allowed") << QByteArray("http://127.0.0.1:4000/auth/callback?state=a%20b") << 303;
        QTest::newRow("allowed app address") << QByteArray("korvana-desktop://auth/callback") << 303;
    }

    void returnAddressesAreRebuiltNeverCopied()
    {
        QFETCH(QByteArray, redirect);
        QFETCH(int, status);
        // Percent-encodes every reserved and control byte, so CR, LF and NUL travel as %0D, %0A
        // and %00. Any header split would then have to come from the server's own decoding.
        const std::string encoded = QUrl::toPercentEncoding(QString::fromLatin1(redirect)).toStdString();
        RawHttp http(m_service.port());
        // The chooser page refuses it before offering any account.
        const auto page = http.request("GET",
            "/auth/v1/authorize?provider=google&code_challenge=abc&code_challenge_method=s256&redirect_to=" + encoded);
        // The account chooser answers 200 only for addresses that will later redirect, and 400 for
        // the rest. Its body must not echo a Set-Cookie line either.
        QCOMPARE(page.status, status == 303 ? 200 : 400);
        QVERIFY(page.body.find("Set-Cookie") == std::string::npos);
        // The chooser's form post issues the redirect. It carries the same encoded address and
        // PKCE challenge, with the student's id as the chosen account.
        const auto r = http.request("POST", "/auth/v1/authorize/choose",
            "redirect_to=" + encoded + "&account=" + LocalService::studentId().toStdString()
                + "&code_challenge=abc&code_challenge_method=s256",
            { { "Content-Type", "application/x-www-form-urlencoded" } });
        QCOMPARE(r.status, status);
        QVERIFY(!r.headers.count("set-cookie"));
        // An allowed redirect's Location must contain no CR or LF and must include a code=
        // parameter added by the service.
        if (status == 303) {
            const std::string location = r.headers.at("location");
            QVERIFY(location.find_first_of("\r\n") == std::string::npos);
            QVERIFY2(location.find("code=") != std::string::npos, location.c_str());
        }
    }

    // Each row pairs the part's declared Content-Type with the expected upload status and the type
    // the object must later be served with.
    void storedContentTypesAreAllowedOnesAndNeverSniffed_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("partType"); // the multipart part's Content-Type line(s)
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("served");
        QTest::newRow("image") << QByteArray("hardening/a.png") << QByteArray("image/png") << 200
                               << QByteArray("image/png");
        QTest::newRow("bare LF smuggling a header")
            << QByteArray("hardening/b.png") << QByteArray("image/png\nSet-Cookie: pwn=1") << 200
            << QByteArray("image/png");
        QTest::newRow("page") << QByteArray("hardening/c.html") << QByteArray("text/html") << 415 << QByteArray();
        QTest::newRow("script image") << QByteArray("hardening/d.svg") << QByteArray("image/svg+xml") << 415
                                      << QByteArray();
        // An upload declared as application/octet-stream under a .pdf key must be served as
        // application/pdf, a type taken from the name.
        QTest::newRow("no type, document by name")
            << QByteArray("hardening/e.pdf") << QByteArray("application/octet-stream") << 200
            << QByteArray("application/pdf");
    }

    void storedContentTypesAreAllowedOnesAndNeverSniffed()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, partType);
        QFETCH(int, status);
        QFETCH(QByteArray, served);
        RawHttp http(m_service.port());
        // The part's bytes are HTML with a script whatever type is declared, so serving an allowed
        // type here shows the stored type did not come from the content.
        const std::string body = "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"f\"\r\nContent-Type: "
            + partType.toStdString() + "\r\n\r\n<html><script>x</script>\r\n--B--\r\n";
        auto h = headers(admin());
        // Replaces the JSON content type. Boundary B matches the --B delimiters in the body.
        h["Content-Type"] = "multipart/form-data; boundary=B";
        const auto up = http.request("POST", "/storage/v1/object/kor-vana/" + key.toStdString(), body, h);
        QCOMPARE(up.status, status);
        // A refused upload must leave no storage.objects row for its key, not even a partial one.
        if (status != 200) {
            QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE name = '%1'")
                                       .arg(QString::fromLatin1(key))),
                QByteArray("0"));
            return;
        }
        auto read = http.request("GET", "/storage/v1/object/public/kor-vana/" + key.toStdString());
        QCOMPARE(read.status, 200);
        // The headers map is indexed with lowercase names. operator[] yields an empty string for a
        // missing header, which fails the comparison.
        QCOMPARE(QByteArray::fromStdString(read.headers["content-type"]), served);
        QCOMPARE(read.headers["x-content-type-options"], std::string("nosniff"));
        QVERIFY(!read.headers.count("set-cookie"));
    }

    void storageWritesLeaveNeitherHalf()
    {
        RawHttp http(m_service.port());
        auto h = headers(admin());
        h["Content-Type"] = "image/jpeg";
        // Copies the shared headers so that x-upsert applies only to the call that asks for it.
        auto upload = [&](const std::string &key, const std::string &content, bool upsert = false) {
            auto hh = h;
            if (upsert)
                hh["x-upsert"] = "true";
            return http.request("POST", "/storage/v1/object/kor-vana/" + key, content, hh).status;
        };
        auto rows = [this](const QString &key) {
            return m_service.sql(QStringLiteral("SELECT count(*) FROM storage.objects WHERE name = '%1'").arg(key));
        };
        // An object cannot also be a folder, nor a folder an object: refused, with no row left behind.
        QCOMPARE(upload("atomic/file.jpg", "one"), 200);
        // The key treats the existing object file.jpg as a folder, so it is refused with 409.
        QCOMPARE(upload("atomic/file.jpg/child.jpg", "two"), 409);
        QCOMPARE(rows(QStringLiteral("atomic/file.jpg/child.jpg")), QByteArray("0"));
        QCOMPARE(upload("atomic/dir/inner.jpg", "three"), 200);
        // atomic/dir is already the folder of inner.jpg, so an object with that exact name is
        // refused too.
        QCOMPARE(upload("atomic/dir", "four"), 409);
        QCOMPARE(rows(QStringLiteral("atomic/dir")), QByteArray("0"));
        // What was there is intact, and a replacement replaces both halves.
        QCOMPARE(
            http.request("GET", "/storage/v1/object/public/kor-vana/atomic/dir/inner.jpg").body, std::string("three"));
        // The upsert replaces the object. The stored size of 4 is the byte count of "five", so the
        // database row and the stored content both changed.
        QCOMPARE(upload("atomic/file.jpg", "five", true), 200);
        QCOMPARE(http.request("GET", "/storage/v1/object/public/kor-vana/atomic/file.jpg").body, std::string("five"));
        QCOMPARE(m_service.sql(QStringLiteral("SELECT size FROM storage.objects WHERE name = 'atomic/file.jpg'")),
            QByteArray("4"));
        // No temporary file is left over.
        QDir incoming(m_service.dataDir() + QStringLiteral("/storage/.incoming"));
        // The staging directory must be empty after every upload above, refused ones included.
        QCOMPARE(incoming.entryList(QDir::Files).size(), 0);
    }

    void onlyPostRunsProceduresThatWrite()
    {
        RawHttp http(m_service.port());
        // A procedure that writes, called by GET with its argument in the query, must be refused
        // with 405 and code 25006, and must insert no row.
        auto r = http.request("GET", "/rest/v1/rpc/register_push_token?new_token=from-get", {}, headers(student()));
        QCOMPARE(r.status, 405);
        QCOMPARE(code(r), QStringLiteral("25006"));
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.push_tokens WHERE token = 'from-get'")),
            QByteArray("0"));
        // Reading procedures still answer GET.
        QCOMPARE(http.request("GET", "/rest/v1/rpc/get_resolved_settings?p_platform=web", {}, headers()).status, 200);
        r = http.request(
            "POST", "/rest/v1/rpc/register_push_token", R"({"new_token":"from-post"})", headers(student()));
        // The same writing procedure by POST answers 204 and stores exactly one row.
        QCOMPARE(r.status, 204);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.push_tokens WHERE token = 'from-post'")),
            QByteArray("1"));
    }

    void concurrentRefreshesKeepTheUserSignedIn()
    {
        // Signs the reviewer in once. Both threads below then present the same refresh token at
        // the same time.
        const QJsonObject session = m_service.signIn(LocalService::reviewerEmail(), m_service.reviewerPassword());
        const std::string body = json({ { "refresh_token", session.value("refresh_token") } }).toStdString();
        RawHttp::Response a, b;
        // Each thread opens its own connection, so the two refreshes race at the server instead of
        // queuing on one socket.
        std::thread ta([&] {
            RawHttp h(m_service.port());
            a = h.request("POST", "/auth/v1/token?grant_type=refresh_token", body, headers());
        });
        std::thread tb([&] {
            RawHttp h(m_service.port());
            b = h.request("POST", "/auth/v1/token?grant_type=refresh_token", body, headers());
        });
        ta.join();
        tb.join();
        // Both racing refreshes must succeed and receive the identical new refresh token. A second
        // request treated as reuse of a spent token would fail here.
        QCOMPARE(a.status, 200);
        QCOMPARE(b.status, 200);
        const QString next
            = QJsonDocument::fromJson(QByteArray::fromStdString(a.body)).object().value("refresh_token").toString();
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(b.body)).object().value("refresh_token").toString(),
            next);
        // The winner's new token goes on working.
        RawHttp http(m_service.port());
        // The shared new token must itself refresh once more, so the race left the session usable.
        const auto again = http.request("POST", "/auth/v1/token?grant_type=refresh_token",
            json({ { "refresh_token", next } }).toStdString(), headers());
        QCOMPARE(again.status, 200);
    }

    void nulInAFilterValueIsRefused()
    {
        // Refused, not cut short at the NUL (which matched PSC).
        RawHttp http(m_service.port());
        // %00 decodes to a NUL inside the value. The whole request must get 400, not a match on
        // the text before the NUL.
        const auto r = http.request("GET", "/rest/v1/category?select=id&short_code=eq.PSC%00junk", {}, headers());
        QCOMPARE(r.status, 400);
    }

    void inListsReadQuotesAsTheClientLibrarySendsThem()
    {
        // Quoted items keep their commas; a double quote inside a bare item is a character.
        RawHttp http(m_service.port());
        // Decodes to in.("a,b",c"d,PSC), which holds three items: a,b kept whole, c"d with a
        // literal quote, and PSC. The body must be exactly the PSC row.
        const auto r = http.request(
            "GET", "/rest/v1/category?select=short_code&short_code=in.(%22a,b%22,c%22d,PSC)", {}, headers());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, std::string(R"([{"short_code":"PSC"}])"));
    }

    void tokensNotYetValidAreRefused()
    {
        RawHttp http(m_service.port());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString early = signedToken({ { "sub", LocalService::studentId() }, { "role", "authenticated" },
            { "aud", "authenticated" }, { "iat", now }, { "nbf", now + 600 }, { "exp", now + 3600 } });
        QCOMPARE(http.request("GET", "/rest/v1/user?select=id", {}, headers(early)).status, 401);
    }

    void operatorColumnsOfTheProfileAreKept()
    {
        RawHttp http(m_service.port());
        const QString kept
            = QStringLiteral("SELECT is_active, created_by, created_at FROM public.\"user\" WHERE id = '%1'")
                  .arg(LocalService::studentId());
        // Snapshot of the three columns before the student's own PATCH tries to change them.
        const QByteArray before = m_service.sql(kept);
        const auto r = http.request("PATCH", "/rest/v1/user?id=eq." + LocalService::studentId().toStdString(),
            json({ { "is_active", false }, { "created_by", LocalService::adminId() },
                     { "created_at", "2020-01-01T00:00:00Z" } })
                .toStdString(),
            headers(student()));
        // The PATCH is accepted with 204, yet the three columns must read back exactly as before,
        // so these fields are dropped rather than refused.
        QCOMPARE(r.status, 204);
        QCOMPARE(m_service.sql(kept), before);
    }

    void userReadsEndWithTheSession()
    {
        // After signing out everywhere, the auth face no longer answers for the session's token.
        RawHttp http(m_service.port());
        const QJsonObject session = m_service.signIn(LocalService::adminEmail(), m_service.adminPassword());
        const QString token = session.value("access_token").toString();
        QCOMPARE(http.request("GET", "/auth/v1/user", {}, headers(token)).status, 200);
        // A global logout ends every session of this user.
        QCOMPARE(http.request("POST", "/auth/v1/logout?scope=global", {}, headers(token)).status, 204);
        const auto r = http.request("GET", "/auth/v1/user", {}, headers(token));
        // The token that got 200 a moment before must now get 403 with error_code
        // session_not_found.
        QCOMPARE(r.status, 403);
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value("error_code").toString(),
            QStringLiteral("session_not_found"));
    }

    void pushTokenFallbackUpsertByToken()
    {
        // The client's fallback when the procedure is missing: an upsert with the conflict column token.
        RawHttp http(m_service.port());
        auto h = headers(student());
        // With on_conflict=token, merge-duplicates turns each POST below into an upsert keyed on
        // the token column.
        h["Prefer"] = "resolution=merge-duplicates";
        const auto row = [](const QString &user) {
            return json({ { "user_id", user }, { "token", "desktop-device" },
                            { "created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate) } })
                .toStdString();
        };
        // The first POST creates the row; the second, by the same user, merges into it. Both
        // answer 201.
        auto r = http.request("POST", "/rest/v1/push_tokens?on_conflict=token", row(LocalService::studentId()), h);
        QCOMPARE(r.status, 201);
        r = http.request("POST", "/rest/v1/push_tokens?on_conflict=token", row(LocalService::studentId()), h);
        QCOMPARE(r.status, 201);
        // Another user's upsert of the same token meets a row it may not change: the refusal the client tolerates.
        auto other = headers(m_service.accessToken(LocalService::reviewerId(), LocalService::reviewerEmail()));
        other["Prefer"] = "resolution=merge-duplicates";
        r = http.request("POST", "/rest/v1/push_tokens?on_conflict=token", row(LocalService::reviewerId()), other);
        // The row for this token belongs to the student, so the reviewer's upsert is refused with
        // 403 and code 42501, and its owner stays the student.
        QCOMPARE(r.status, 403);
        QCOMPARE(code(r), QStringLiteral("42501"));
        QCOMPARE(m_service.sql(QStringLiteral("SELECT user_id FROM public.push_tokens WHERE token = 'desktop-device'")),
            LocalService::studentId().toUtf8());
        // The procedure moves the device's token to whoever signed in on it last.
        r = http.request("POST", "/rest/v1/rpc/register_push_token", R"({"new_token":"desktop-device"})",
            headers(m_service.accessToken(LocalService::reviewerId(), LocalService::reviewerEmail())));
        // The procedure reassigns the existing token to the reviewer, where the plain upsert above
        // was refused.
        QCOMPARE(r.status, 204);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT user_id FROM public.push_tokens WHERE token = 'desktop-device'")),
            LocalService::reviewerId().toUtf8());
    }

    void activityBatchesAreBounded()
    {
        RawHttp http(m_service.port());
        int serial = 0;
        // serial keeps counting across calls, so every event id in every batch is distinct and the
        // 600-row count below cannot shrink through duplicate ids.
        auto batch = [&serial](int events) {
            QJsonArray list;
            for (int i = 0; i < events; ++i)
                list.append(QJsonObject { { "event_type", "session" }, { "id", QStringLiteral("s%1").arg(++serial) },
                    { "started_at", "2026-01-01T00:00:00Z" } });
            return json({ { "p_events", list } }).toStdString();
        };
        // Nobody to record them for.
        auto r = http.request("POST", "/rest/v1/rpc/flush_activity_events", batch(1), headers());
        // Without a signed-in user the batch is refused with 401.
        QCOMPARE(r.status, 401);
        // More than the client's queue ever holds.
        r = http.request("POST", "/rest/v1/rpc/flush_activity_events", batch(201), headers(student()));
        // 201 events is over the batch limit, so 400.
        QCOMPARE(r.status, 400);
        // 600 a minute, then the caller waits.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                http.request("POST", "/rest/v1/rpc/flush_activity_events", batch(200), headers(student())).status, 200);
        r = http.request("POST", "/rest/v1/rpc/flush_activity_events", batch(1), headers(student()));
        // Three batches of 200 reach 600 events; the next single event gets 429. The count of
        // exactly 600 shows the oversized batch and the refused event wrote nothing.
        QCOMPARE(r.status, 429);
        QCOMPARE(m_service.sql(QStringLiteral("SELECT count(*) FROM public.activity_events WHERE user_id = '%1'")
                                   .arg(LocalService::studentId())),
            QByteArray("600"));
        // Another user is not held up by this one.
        QCOMPARE(http.request("POST", "/rest/v1/rpc/flush_activity_events", batch(1),
                         headers(m_service.accessToken(LocalService::reviewerId(), LocalService::reviewerEmail())))
                     .status,
            200);
        // A procedure body has a size limit well below the storage one.
        r = http.request(
            "POST", "/rest/v1/rpc/flush_activity_events", std::string(2 * 1024 * 1024, ' '), headers(student()));
        QCOMPARE(r.status, 413);
    }

    void frozenDatabaseAnswers503AndHealthSaysSo()
    {
        const std::vector<pid_t> cluster = clusterProcesses(m_service);
        // At least the postmaster plus one child must be found, or freezing the cluster would test
        // nothing.
        QVERIFY(cluster.size() > 1);
        // The destructor sends SIGCONT to every process on any way out of the test, including an
        // early return from a failed QCOMPARE, so the database is not left stopped.
        struct Thaw {
            const std::vector<pid_t> &pids;
            ~Thaw()
            {
                for (pid_t p : pids)
                    ::kill(p, SIGCONT);
            }
        } thaw { cluster };
        // SIGSTOP freezes the postmaster and all its children; their sockets stay open, but
        // nothing answers on them.
        for (pid_t p : cluster)
            ::kill(p, SIGSTOP);
        RawHttp http(m_service.port());
        const auto started = std::chrono::steady_clock::now();
        auto r = http.request("GET", "/rest/v1/category?select=id&limit=1", {}, headers());
        QCOMPARE(r.status, 503);
        QCOMPARE(code(r), QStringLiteral("PGRST000"));
        // The 503 must arrive within 6 s, bounded by the configured deadlines instead of waiting
        // on the frozen database.
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(6));
        RawHttp health(m_service.port());
        r = health.request("GET", "/health");
        QCOMPARE(r.status, 503);
        // /health must also report 503 and name the database in its body.
        QVERIFY2(r.body.find("\"database\"") != std::string::npos, r.body.c_str());
        // Resumes the cluster now so recovery can be checked. The guard's later SIGCONT to
        // processes already running does no harm.
        for (pid_t p : cluster)
            ::kill(p, SIGCONT);
        // Retries for up to 15 s until both /health and a normal table read answer 200 again.
        QTRY_COMPARE_WITH_TIMEOUT(health.request("GET", "/health").status, 200, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(
            http.request("GET", "/rest/v1/category?select=id&limit=1", {}, headers()).status, 200, 15000);
    }

private:
    LocalService m_service;
};

// Runs the test object without creating a GUI application object.
QTEST_GUILESS_MAIN(HardeningTest)
#include "tst_service_hardening.moc"
