// The gateway's HTTP/1.1 layer on real loopback sockets, without a database: framing (keep-alive,
// pipelining, chunked bodies, 100-continue, HEAD), route matching, the limits it enforces (sizes, time,
// connections), what handlers receive and what it refuses to send.
#include "Http.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace korvana::service;

namespace {

// Blocking loopback client for driving the server. If connect fails, m_fd stays -1, so send
// returns false, read waits out its timeout with nothing (poll ignores a negative descriptor) and
// the destructor closes nothing.
class Socket {
public:
    // from: the loopback address to connect from (every 127.x address is this machine).
    explicit Socket(int port, const char *from = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Binding to a chosen 127.x source before connecting lets one machine appear as several
        // client addresses to the per-address cap. Port zero in `local` leaves the kernel to pick
        // the source port.
        if (from) {
            sockaddr_in local {};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        }
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // MSG_NOSIGNAL makes a write to a connection the server already closed return an error instead
    // of raising SIGPIPE, which would end the test process. Only a send that takes every byte in
    // one call counts as success.
    bool send(const std::string &bytes) const
    {
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Reads until `until` appears (empty: until the peer closes) or nothing arrives for timeoutMs.
    std::string read(const std::string &until = {}, int timeoutMs = 5000)
    {
        // m_received keeps everything this socket has ever received. Each call returns the whole
        // buffer, not just new bytes, and a marker already in it from an earlier call ends the
        // loop at once.
        char chunk[8192];
        while (until.empty() || m_received.find(until) == std::string::npos) {
            pollfd p { m_fd, POLLIN, 0 };
            // The timeout restarts for each wait, so a peer that keeps trickling bytes can keep
            // the loop going well past timeoutMs in total.
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            // Zero is an orderly close and a negative value is an error such as a reset; both
            // count as closed by the peer.
            if (n <= 0) {
                m_closed = true;
                break;
            }
            m_received.append(chunk, size_t(n));
        }
        return m_received;
    }
    bool closedByPeer() const { return m_closed; }

private:
    int m_fd = -1;
    std::string m_received;
    bool m_closed = false;
};

// Resuming the search one byte after each hit counts overlapping matches: "aa" occurs twice in
// "aaa".
int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// Most tests share one server that initTestCase starts on its own thread and cleanupTestCase
// stops. The connection-limit tests build private servers with their own options.
class HttpLayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        http::ServerOptions options;
        // Set below the 5000-byte and 2000-byte chunked bodies in refusals_data so both get 413.
        options.maxBodyBytes = 1000;
        // Below the 6000-byte header value and the 6000-byte path in refusals_data, which get 431
        // and 414.
        options.maxHeaderBytes = 4096;
        // idleSeconds drives bodilessStatusAndIdleTimeout. headSeconds is the whole-head deadline
        // that requestHeadHasADeadline trickles against.
        options.idleSeconds = 1;
        options.headSeconds = 2;
        m_server = std::make_unique<http::Server>(options);
        // Echoes what the handler was given, so framing faults show in the answer.
        m_server->route("POST", "/echo/{word}", [](const http::Request &req, http::Response &res) {
            // matches[0] is the whole path and the captures follow, as
            // routesMatchWithoutBacktracking shows, so matches[1] is {word}.
            res.setContent(req.matches[1] + ":" + req.body, "text/plain");
        });
        // The trailing 10 is this route's body limit. The "body over the route's limit" row sends
        // 11 bytes and expects 413, although the server-wide limit is 1000.
        m_server->route(
            "POST", "/small", [](const http::Request &req, http::Response &res) { res.setContent(req.body, "a/b"); },
            10);
        // A handler that copies request data into a header, as a careless one might.
        m_server->route("GET", "/inject", [](const http::Request &req, http::Response &res) {
            // The value is the decoded query parameter, so %0D%0A arrives as real CR LF.
            // headerValuesNeverSplitTheAnswer expects 500 in that case rather than a split header
            // block.
            res.setHeader("Location", req.param("to"));
            res.setContent("moved", "text/plain");
        });
        m_server->route("GET", "/inspect/{rest*}", [](const http::Request &req, http::Response &res) {
            // Looking up "PREFER" in upper case and expecting 2 for "Prefer" plus "prefer" shows
            // that headers keep repeated names and compare names without regard to case.
            res.setContent("path=" + req.matches[1] + "|q=" + req.param("q") + "|range=" + req.header("range")
                    + "|prefer=" + std::to_string(req.headers.count("PREFER")),
                "text/plain");
        });
        m_server->route("POST", "/form", [](const http::Request &req, http::Response &res) {
            res.setContent(req.param("account") + "|" + req.param("cancel"), "text/plain");
        });
        // The exception escapes the handler; the "handler throws" row expects it to become a 500.
        m_server->route("GET", "/throws",
            [](const http::Request &, http::Response &) -> void { throw std::runtime_error("handler failure"); });
        // Status only, with no content; bodilessStatusAndIdleTimeout checks the 204 line.
        m_server->route("GET", "/empty", [](const http::Request &, http::Response &res) { res.status = 204; });
        // res.status is already the refusal status when this runs, so the body reads e.g. "refused
        // 413". refusals() waits for exactly that text.
        m_server->setErrorHandler([](const http::Request &, http::Response &res) {
            res.setContent("refused " + std::to_string(res.status), "text/plain");
        });
        // Port 0 lets the OS pick a free port, and bind returns the one it chose.
        m_port = m_server->bind("127.0.0.1", 0);
        QVERIFY(m_port > 0);
        // run blocks on this thread until stop is called from cleanupTestCase.
        m_thread = std::thread([this] { m_server->run(); });
    }

    void cleanupTestCase()
    {
        const auto started = std::chrono::steady_clock::now();
        // Left open after its answer, this connection is idling in keep-alive while stop runs.
        Socket idle(m_port); // an open keep-alive connection must not hold up the stop
        QVERIFY(idle.send("GET /inspect/x HTTP/1.1\r\nHost: t\r\n\r\n"));
        // Waits for part of the body, so the whole answer is in before stopping.
        QVERIFY(idle.read("x|q=").find("200 OK") != std::string::npos);
        m_server->stop();
        m_thread.join();
        // The stop must not wait on the open idle connection; three seconds bounds it.
        QVERIFY(std::chrono::steady_clock::now() - started < std::chrono::seconds(3));
        QVERIFY(!m_server->running());
    }

    void keepAliveAndPipelining()
    {
        // Connection: close on the third request makes the server close after answering, so the
        // plain read() ends on close instead of its 5 s timeout.
        Socket s(m_port);
        // Three requests in one write; the answers come back in order on the same connection.
        QVERIFY(s.send("POST /echo/a HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\none"
                       "POST /echo/b HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\ntwo"
                       "POST /echo/c HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nConnection: close\r\n\r\nthree"));
        const std::string all = s.read();
        QVERIFY(s.closedByPeer());
        QCOMPARE(count(all, "HTTP/1.1 200 OK"), 3);
        // npos is the largest size_t, so a missing "b" or "c" also fails the a < b < c ordering.
        const size_t a = all.find("a:one"), b = all.find("b:two"), c = all.find("c:three");
        QVERIFY2(a != std::string::npos && a < b && b < c && c != std::string::npos, all.c_str());
    }

    void chunkedAndContinuedBodies()
    {
        Socket chunked(m_port);
        // Chunk sizes are hex: 4 for "wiki", 5 for "pedia", then 0 ends the body, giving
        // "wikipedia".
        QVERIFY(chunked.send("POST /echo/ch HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nConnection: "
                             "close\r\n\r\n4\r\nwiki\r\n5\r\npedia\r\n0\r\n\r\n"));
        QVERIFY(chunked.read().find("ch:wikipedia") != std::string::npos);

        Socket expect(m_port);
        // Only the head is sent. The server must answer 100 Continue before any body bytes exist.
        QVERIFY(expect.send("POST /echo/ex HTTP/1.1\r\nHost: t\r\nContent-Length: 4\r\nExpect: 100-continue\r\n"
                            "Connection: close\r\n\r\n"));
        // rfind(x, 0) == 0 is a starts-with test: the first thing on the wire must be the interim
        // 100 response.
        QVERIFY(expect.read("\r\n\r\n").rfind("HTTP/1.1 100 Continue\r\n\r\n", 0) == 0);
        QVERIFY(expect.send("body"));
        // The buffer still starts with the 100 Continue, but find locates the final answer after
        // it.
        QVERIFY(expect.read().find("ex:body") != std::string::npos);
    }

    void headAnswersWithoutBody()
    {
        Socket s(m_port);
        // HEAD and GET are pipelined on one connection, and the GET closes it so read() ends.
        QVERIFY(s.send("HEAD /inspect/abc HTTP/1.1\r\nHost: t\r\n\r\nGET /inspect/abc HTTP/1.1\r\nHost: t\r\n"
                       "Connection: close\r\n\r\n"));
        const std::string all = s.read();
        // The query, Range and Prefer are all absent, so this 27-byte body gives "Content-Length:
        // 27" twice.
        const std::string body = "path=abc|q=|range=|prefer=0";
        // Both carry the length of the GET body; only the second carries the body.
        QCOMPARE(count(all, "Content-Length: " + std::to_string(body.size())), 2);
        QCOMPARE(count(all, body), 1);
    }

    void handlersSeeDecodedRequests()
    {
        Socket s(m_port);
        // %20 and %2F decode to a space and a slash in the path capture. In the query, + is a
        // space and %26 an ampersand that stays inside the value of q.
        QVERIFY(s.send("GET /inspect/a%20b%2Fc?q=x+y%26z HTTP/1.1\r\nHost: t\r\nRange: 0-9\r\nPrefer: a\r\n"
                       "prefer: b\r\n\r\n"));
        // The item range reaches the handler as sent, and header names match in any case.
        QVERIFY2(
            s.read("prefer=2").find("path=a b/c|q=x y&z|range=0-9|prefer=2") != std::string::npos, s.read().c_str());
        Socket form(m_port);
        QVERIFY(form.send("POST /form HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 23\r\nConnection: close\r\n\r\naccount=s%40k.np&cancel"));
        QVERIFY(form.read().find("s@k.np|") != std::string::npos);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // Each row is a raw request and the status it must get; the server has no route or body
        // for any of them to succeed.
        QTest::newRow("body over the limit")
            << QByteArray("POST /echo/x HTTP/1.1\r\nHost: t\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'))
            << 413;
        // 7d0 is hex for 2000, twice maxBodyBytes, so the chunked path enforces the limit too.
        QTest::newRow("chunked body over the limit") << QByteArray(
            "POST /echo/x HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n7d0\r\n" + QByteArray(2000, 'x')
            + "\r\n0\r\n\r\n") << 413;
        QTest::newRow("headers over the limit")
            << QByteArray("GET /inspect/x HTTP/1.1\r\nHost: t\r\nX-Big: " + QByteArray(6000, 'h') + "\r\n\r\n") << 431;
        // A 6000-byte path passes the 4096-byte head limit inside the request line; that case gets
        // 414 rather than 431.
        QTest::newRow("request line over the limit")
            << QByteArray("GET /inspect/" + QByteArray(6000, 'p') + " HTTP/1.1\r\nHost: t\r\n\r\n") << 414;
        QTest::newRow("body over the route's limit")
            << QByteArray("POST /small HTTP/1.1\r\nHost: t\r\nContent-Length: 11\r\n\r\n01234567890") << 413;
        QTest::newRow("malformed request line") << QByteArray("GARBAGE\r\n\r\n") << 400;
        QTest::newRow("unrouted path") << QByteArray("GET /nowhere HTTP/1.1\r\nHost: t\r\n\r\n") << 404;
        // /form exists only for POST; a method mismatch gets 404, not 405.
        QTest::newRow("wrong method") << QByteArray("DELETE /form HTTP/1.1\r\nHost: t\r\n\r\n") << 404;
        QTest::newRow("handler throws") << QByteArray("GET /throws HTTP/1.1\r\nHost: t\r\n\r\n") << 500;
    }

    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        Socket s(m_port);
        QVERIFY(s.send(request.toStdString()));
        // Reads until the error body appears, so the check does not depend on whether the server
        // then closes.
        const std::string answer = s.read("refused " + std::to_string(status));
        QVERIFY2(answer.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0) == 0, answer.c_str());
        // The error handler gave it a body.
        QVERIFY(answer.find("refused " + std::to_string(status)) != std::string::npos);
        // The server stays up for the next client.
        Socket next(m_port);
        // A fresh connection after every refusal shows that a refused request leaves the server
        // serving others.
        QVERIFY(next.send("GET /inspect/ok HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
        QVERIFY(next.read().find("path=ok") != std::string::npos);
    }

    void routesMatchWithoutBacktracking_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        // The first capture is the whole path, then one per placeholder in order.
        QTest::addColumn<QStringList>("captures"); // empty: no match
        QTest::newRow("literal") << "/health"
                                 << "/health" << QStringList { "/health" };
        QTest::newRow("literal, longer path") << "/health"
                                              << "/health/x" << QStringList {};
        QTest::newRow("segment") << "/rest/v1/{table}"
                                 << "/rest/v1/category" << QStringList { "/rest/v1/category", "category" };
        // A {name} segment cannot contain '/', so one extra level does not match.
        QTest::newRow("segment stops at a slash") << "/rest/v1/{table}"
                                                  << "/rest/v1/a/b" << QStringList {};
        // A segment placeholder needs at least one character.
        QTest::newRow("empty segment") << "/rest/v1/{table}"
                                       << "/rest/v1/" << QStringList {};
        // {key*} takes the rest of the path, slashes included.
        QTest::newRow("segment then rest")
            << "/storage/v1/object/{bucket}/{key*}"
            << "/storage/v1/object/payment/screenshots/a/b.png"
            << QStringList { "/storage/v1/object/payment/screenshots/a/b.png", "payment", "screenshots/a/b.png" };
        QTest::newRow("rest must not be empty") << "/storage/v1/object/{bucket}/{key*}"
                                                << "/storage/v1/object/payment/" << QStringList {};
    }

    void routesMatchWithoutBacktracking()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(QStringList, captures);
        std::vector<std::string> found;
        // The return value must be true exactly when captures are expected.
        QCOMPARE(http::matchRoute(pattern.toStdString(), path.toStdString(), &found), !captures.isEmpty());
        QStringList got;
        for (const auto &c : found)
            got << QString::fromStdString(c);
        // On no match the contents of `found` are not checked.
        if (!captures.isEmpty())
            QCOMPARE(got, captures);
    }

    void longPathsMatchInLinearTime()
    {
        // Paths far longer than any request line: the matcher neither recurses nor backtracks on them.
        for (const size_t length : { size_t(25000), size_t(250000), size_t(2500000), size_t(25000000) }) {
            const std::string key(length, 'k');
            std::vector<std::string> found;
            QVERIFY(http::matchRoute("/storage/v1/object/{bucket}/{key*}", "/storage/v1/object/b/" + key, &found));
            // Index 2 is {key*}, after the whole path (0) and {bucket} (1).
            QCOMPARE(found.at(2).size(), length);
            QVERIFY(!http::matchRoute("/rest/v1/{table}", "/rest/v1/" + key + "/x", &found));
        }
    }

    void headerValuesNeverSplitTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray("/next") << 200;
        // The control bytes are percent-encoded so they reach the handler only after decoding. A
        // 500 means the server refused to send the header rather than emitting it.
        QTest::newRow("CR LF") << QByteArray("/next%0D%0ASet-Cookie:%20pwn=1") << 500;
        QTest::newRow("bare LF") << QByteArray("/next%0ASet-Cookie:%20pwn=1") << 500;
        QTest::newRow("bare CR") << QByteArray("/next%0DSet-Cookie:%20pwn=1") << 500;
        QTest::newRow("NUL") << QByteArray("/next%00x") << 500;
    }

    void headerValuesNeverSplitTheAnswer()
    {
        QFETCH(QByteArray, to);
        QFETCH(int, status);
        Socket s(m_port);
        QVERIFY(s.send("GET /inject?to=" + to.toStdString() + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
        const std::string answer = s.read();
        QVERIFY2(answer.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0) == 0, answer.c_str());
        // If no blank line arrives, find gives npos and substr keeps the whole answer, which is
        // checked the same way.
        const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        QVERIFY2(head.find("Set-Cookie") == std::string::npos, head.c_str());
        QVERIFY2(head.find('\0') == std::string::npos, head.c_str());
    }

    void requestHeadHasADeadline()
    {
        // One byte every 300 ms never trips the per-read limit (1 s here), but the whole head must
        // arrive within its 2 s deadline or the connection is answered 408 and closed.
        Socket s(m_port);
        // The head never ends, since no blank line is sent. 28 + 9 + 7 + 40 = 84 bytes at about
        // 300 ms each is roughly 25 s, far past the 2 s deadline, so only the deadline can end the
        // loop early.
        const std::string head = "GET /inspect/slow HTTP/1.1\r\nHost: t\r\nX-Pad: " + std::string(40, 'p');
        const auto started = std::chrono::steady_clock::now();
        bool refused = false;
        for (const char c : head) {
            // A failed send means the server has already dropped the connection, which also counts
            // as a refusal.
            if (!s.send(std::string(1, c))) {
                refused = true;
                break;
            }
            // Any bytes or a close end the loop. Only a 408 line or a close counts as refused.
            const std::string seen = s.read("\r\n\r\n", 300);
            if (!seen.empty() || s.closedByPeer()) {
                refused = seen.rfind("HTTP/1.1 408 ", 0) == 0 || s.closedByPeer();
                break;
            }
        }
        const auto took = std::chrono::steady_clock::now() - started;
        QVERIFY2(refused, "the trickled head was still being read");
        // The deadline is 2 s. Five seconds leaves room for the final 300 ms wait and scheduling.
        QVERIFY(took < std::chrono::seconds(5));
    }

    void bodilessStatusAndIdleTimeout()
    {
        Socket s(m_port);
        QVERIFY(s.send("GET /empty HTTP/1.1\r\nHost: t\r\n\r\n"));
        QVERIFY(s.read("\r\n\r\n").rfind("HTTP/1.1 204 No Content\r\n", 0) == 0);
        // Idle past the limit (one second here): the server closes the connection.
        s.read({}, 4000);
        QVERIFY(s.closedByPeer());
    }

    void connectionLimit()
    {
        // Its own server, so the other tests' short idle limit cannot free a slot early.
        http::ServerOptions options;
        // Two slots, so two held connections fill the server.
        options.maxConnections = 2;
        http::Server server(options);
        server.route("GET", "/hello", [](const http::Request &, http::Response &res) { res.setContent("hi", "a/b"); });
        const int port = server.bind("127.0.0.1", 0);
        QVERIFY(port > 0);
        std::thread runner([&server] { server.run(); });
        // Stops and joins on every way out, failed checks included.
        struct Joiner {
            http::Server &server;
            std::thread &runner;
            ~Joiner()
            {
                server.stop();
                runner.join();
            }
        } joiner { server, runner };
        // Opens a new connection, sends one closing request, and is true only for an answer that
        // starts with 200 OK.
        auto served = [port] {
            Socket s(port);
            return s.send("GET /hello HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n")
                && s.read().rfind("HTTP/1.1 200 OK", 0) == 0;
        };
        // Two connections mid-request take both slots: the next one is refused.
        std::vector<std::unique_ptr<Socket>> held;
        for (int i = 0; i < 2; ++i) {
            held.push_back(std::make_unique<Socket>(port));
            // No blank line ends these heads, so both connections stay mid-request rather than
            // idle.
            QVERIFY(held.back()->send("GET /hello HTTP/1.1\r\nHost: t\r\n"));
        }
        // Gives the server time to accept both before the third connection arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
            Socket over(port);
            // Nothing is sent; the 503 comes unasked, and read() runs until the server closes.
            const std::string refused = over.read();
            QVERIFY2(refused.rfind("HTTP/1.1 503 ", 0) == 0, refused.c_str());
        }
        // Destroying the sockets closes them. The server sees the closes on its own schedule,
        // hence the retries up to a 10 s deadline.
        held.clear();
        // Once they go, new connections are served again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool again = served();
        while (!again && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            again = served();
        }
        QVERIFY(again);
        // Connections idling between requests give way: two idle ones do not lock the next client out.
        for (int i = 0; i < 2; ++i) {
            held.push_back(std::make_unique<Socket>(port));
            // Complete requests without Connection: close are answered and then held open, idling
            // between requests.
            QVERIFY(held.back()->send("GET /hello HTTP/1.1\r\nHost: t\r\n\r\n"));
            QVERIFY(held.back()->read("hi").find("hi") != std::string::npos);
        }
        // Both slots are taken by idle connections, yet this client must still be served.
        QVERIFY(served());
    }

    void aBurstOfIdleConnectionsNeverLocksOutANewcomer()
    {
        // Connections that have sent nothing yet idle from the moment they are accepted, on whichever loop took
        // them: right after a burst fills every slot, the next client takes the place of the oldest one.
        http::ServerOptions options;
        // Each burst below opens exactly this many connections.
        options.maxConnections = 48;
        http::Server server(options);
        server.route("GET", "/hello", [](const http::Request &, http::Response &res) { res.setContent("hi", "a/b"); });
        const int port = server.bind("127.0.0.1", 0);
        QVERIFY(port > 0);
        std::thread runner([&server] { server.run(); });
        struct Joiner {
            http::Server &server;
            std::thread &runner;
            ~Joiner()
            {
                server.stop();
                runner.join();
            }
        } joiner { server, runner };
        // Ten rounds; each round's `burst` vector is destroyed at the end of the loop body,
        // closing its 48 sockets before the next round.
        for (int round = 0; round < 10; ++round) {
            std::vector<std::unique_ptr<Socket>> burst;
            for (int i = 0; i < 48; ++i)
                burst.push_back(std::make_unique<Socket>(port, "127.0.0.3"));
            Socket newcomer(port);
            QVERIFY(newcomer.send("GET /hello HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
            const std::string answer = newcomer.read();
            QVERIFY2(answer.rfind("HTTP/1.1 200 OK", 0) == 0,
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromStdString(answer))));
        }
    }

    void connectionsPerAddressAreCapped()
    {
        http::ServerOptions options;
        // Three connections per client address.
        options.maxConnectionsPerAddress = 3;
        http::Server server(options);
        server.route("GET", "/hello", [](const http::Request &, http::Response &res) { res.setContent("hi", "a/b"); });
        const int port = server.bind("127.0.0.1", 0);
        QVERIFY(port > 0);
        std::thread runner([&server] { server.run(); });
        struct Joiner {
            http::Server &server;
            std::thread &runner;
            ~Joiner()
            {
                server.stop();
                runner.join();
            }
        } joiner { server, runner };
        // One address holds its three connections mid-request; its fourth is refused, another address is served.
        std::vector<std::unique_ptr<Socket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<Socket>(port, "127.0.0.2"));
            // Mid-request heads again, so none of the three counts as idle.
            QVERIFY(held.back()->send("GET /hello HTTP/1.1\r\nHost: t\r\n"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Socket fourth(port, "127.0.0.2");
        const std::string refused = fourth.read();
        QVERIFY2(refused.rfind("HTTP/1.1 503 ", 0) == 0, refused.c_str());
        // A different source address is still under its own cap and is served.
        Socket other(port, "127.0.0.1");
        QVERIFY(other.send("GET /hello HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
        QVERIFY(other.read().rfind("HTTP/1.1 200 OK", 0) == 0);
    }

    void multipartParts_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("parts");
        QTest::addColumn<QByteArray>("fileContent");
        // Two parts: a field "cacheControl" with value 3600, and a file part with an empty name.
        // The file content holds CR LF and "--X", a prefix of the delimiter but not a full one, so
        // it stays part of the content.
        const QByteArray form = "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
                                "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"proof.png\"\r\n"
                                "Content-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n--X\r\n--XyZ--\r\n";
        QTest::newRow("fields and a file")
            << QByteArray("multipart/form-data; boundary=XyZ") << form << 2 << QByteArray("\x89PNG\r\n\x1a\n--X");
        QTest::newRow("quoted boundary") << QByteArray("multipart/form-data; boundary=\"XyZ\"") << form << 2
                                         << QByteArray("\x89PNG\r\n\x1a\n--X");
        // The last 9 bytes are "--XyZ--\r\n"; without them the closing delimiter is missing and
        // parsing must fail.
        QTest::newRow("no closing delimiter")
            << QByteArray("multipart/form-data; boundary=XyZ") << form.left(form.size() - 9) << -1 << QByteArray();
        // Without a boundary parameter nothing can be split, so parsing fails.
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << form << -1 << QByteArray();
    }

    void multipartParts()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, parts);
        QFETCH(QByteArray, fileContent);
        http::Request req;
        // The header is stored under its lower-case name directly, with no request parsing
        // involved.
        req.headers.emplace("content-type", contentType.toStdString());
        req.body = body.toStdString();
        std::vector<http::FormPart> found;
        // formParts reports success as a bool; a negative `parts` marks rows that must fail.
        QCOMPARE(req.formParts(&found), parts >= 0);
        if (parts < 0)
            return;
        QCOMPARE(int(found.size()), parts);
        // The indexes assume parts come back in the order they appear in the body.
        QCOMPARE(found[0].name, std::string("cacheControl"));
        QVERIFY(!found[0].hasFilename);
        QCOMPARE(found[1].filename, std::string("proof.png"));
        QCOMPARE(found[1].contentType, std::string("image/png"));
        QCOMPARE(QByteArray::fromStdString(found[1].content), fileContent);
    }

    void multipartPartHeadersEndAtAnyLineBreak()
    {
        // A bare LF inside a part's head ends the line: it cannot carry a second header in a value.
        http::Request req;
        req.headers.emplace("content-type", "multipart/form-data; boundary=B");
        // The Content-Disposition and Content-Type lines end in bare LF. Each must parse as its
        // own header, and X-Evil stays a separate line that does not join either value.
        req.body = "--B\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.png\"\nContent-Type: image/png\n"
                   "X-Evil: 1\r\n\r\nDATA\r\n--B--\r\n";
        std::vector<http::FormPart> found;
        QVERIFY(req.formParts(&found));
        QCOMPARE(int(found.size()), 1);
        QCOMPARE(found[0].filename, std::string("a.png"));
        QCOMPARE(found[0].contentType, std::string("image/png"));
        // The content ends before the CR LF that precedes the closing delimiter.
        QCOMPARE(found[0].content, std::string("DATA"));
    }

private:
    // The shared server, created in initTestCase once its options are set.
    std::unique_ptr<http::Server> m_server;
    // Runs m_server->run(); it is joined in cleanupTestCase after stop.
    std::thread m_thread;
    // The port the OS assigned in initTestCase; every shared-server test connects to it.
    int m_port = 0;
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(HttpLayerTest)
#include "tst_service_http.moc"
