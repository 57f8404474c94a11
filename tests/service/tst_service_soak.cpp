// A bounded soak of the gateway under what anyone holding the public key can send: hundreds of idle
// connections, connections trickling their request a byte at a time, a burst of concurrent password
// sign-ins and a flood of activity writes. Through each phase a second client keeps reading; its p99
// latency must stay under 50 ms and the gateway's peak memory under 256 MiB. Loopback only: the
// attackers connect from other 127.x addresses, as other machines would.
#include "LocalService.h"
#include "RawHttp.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

using namespace korvana::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kReaderP99Ms = 50;
constexpr long kPeakMemoryKiB = 256 * 1024;

int connectFrom(const char *from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the category list over keep-alive connections (a new one every 20 requests) until stopped,
// timing each request (a new connection's time included).
class Reader {
public:
    Reader(int port, std::string apikey)
        : m_thread([this, port, key = std::move(apikey)] {
            auto http = std::make_unique<RawHttp>(port);
            const std::map<std::string, std::string> headers { { "apikey", key },
                { "Authorization", "Bearer " + key } };
            for (int n = 1; !m_stop; ++n) {
                // A new connection now and then, as new clients arrive: they must get in too.
                if (n % 20 == 0)
                    http = std::make_unique<RawHttp>(port);
                const auto t0 = Clock::now();
                const auto r = http->request("GET", "/rest/v1/category?select=id,short_code&limit=5", {}, headers);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                {
                    std::lock_guard lock(m_mutex);
                    m_times.push_back(ms);
                    if (r.status != 200) {
                        ++m_failed;
                        // What the failure was (0: no answer at all), for the phase's report.
                        m_failures += (m_failures.empty() ? "" : "; ") + std::to_string(r.status) + " after "
                            + std::to_string(static_cast<int>(ms)) + " ms" + (n % 20 == 0 ? " on a new connection" : "")
                            + (r.body.empty() ? "" : ": " + r.body.substr(0, 120));
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    ~Reader() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // p50 and p99 of the requests so far, the failures and what they were, then starts a new count.
    std::tuple<double, double, size_t, int, std::string> takeStats()
    {
        std::lock_guard lock(m_mutex);
        std::vector<double> v = std::move(m_times);
        m_times.clear();
        const int failed = m_failed;
        m_failed = 0;
        std::string failures = std::move(m_failures);
        m_failures.clear();
        if (v.empty())
            return { 0, 1e9, 0, failed, failures };
        std::sort(v.begin(), v.end());
        return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.size(), failed, failures };
    }

private:
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::vector<double> m_times;
    int m_failed = 0;
    std::string m_failures;
    std::thread m_thread;
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

    long gatewayPeakKiB() const
    {
        // The gateway is the korvana-service process serving this instance's data folder.
        const std::string marker = "data_dir=" + m_service.dataDir().toStdString();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            std::ifstream cmd("/proc/" + entry.toStdString() + "/cmdline", std::ios::binary);
            std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
            std::replace(args.begin(), args.end(), '\0', ' ');
            if (args.find("korvana-service") == std::string::npos || args.find(marker) == std::string::npos)
                continue;
            std::ifstream status("/proc/" + entry.toStdString() + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("VmHWM:", 0) == 0)
                    return std::atol(line.c_str() + 6);
        }
        return -1;
    }

    void checkPhase(const char *phase)
    {
        const auto [p50, p99, count, failed, failures] = m_reader->takeStats();
        const long peak = gatewayPeakKiB();
        qInfo("%s: reader p50 %.2f ms, p99 %.2f ms over %zu requests (%d failed); gateway peak memory %ld MiB", phase,
            p50, p99, count, failed, peak / 1024);
        QVERIFY(count > 50);
        QVERIFY2(failed == 0, qPrintable(QStringLiteral("%1: %2").arg(phase, QString::fromStdString(failures))));
        QVERIFY2(p99 < kReaderP99Ms, qPrintable(QStringLiteral("%1: reader p99 %2 ms").arg(phase).arg(p99)));
        QVERIFY(peak > 0);
        QVERIFY2(peak < kPeakMemoryKiB, qPrintable(QStringLiteral("%1: gateway peak %2 KiB").arg(phase).arg(peak)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Room for the attackers' sockets in this process.
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
        ::setrlimit(RLIMIT_NOFILE, &files);
        // A shorter head deadline than the default 10 s keeps the run short; the mechanism is the same.
        m_service.setSetting(QStringLiteral("request_head_seconds"), QStringLiteral("3"));
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        m_reader = std::make_unique<Reader>(m_service.port(), m_service.anonKey().toStdString());
        std::this_thread::sleep_for(std::chrono::seconds(2));
        checkPhase("quiet");
    }

    void cleanupTestCase() { m_reader.reset(); }

    void idleConnections()
    {
        // 640 connections from five addresses that never send a byte: more than one address may hold
        // and more than the gateway holds at all.
        std::vector<int> sockets;
        for (int a = 2; a <= 6; ++a) {
            const std::string from = "127.0.0." + std::to_string(a);
            for (int i = 0; i < 128; ++i)
                if (const int fd = connectFrom(from.c_str(), m_service.port()); fd >= 0)
                    sockets.push_back(fd);
        }
        QVERIFY(sockets.size() > 500);
        std::this_thread::sleep_for(std::chrono::seconds(6));
        for (int fd : sockets)
            ::close(fd);
        checkPhase("idle connections");
    }

    void tricklingConnections()
    {
        // 256 connections each sending one byte a second, reconnecting whenever the gateway gives up on them.
        std::atomic<bool> stop { false };
        std::atomic<int> cutOff { 0 };
        std::vector<std::thread> attackers;
        for (int t = 0; t < 4; ++t) {
            attackers.emplace_back([&, t] {
                const std::string from = "127.0.0." + std::to_string(10 + t);
                const std::string head
                    = "GET /rest/v1/category HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 's');
                std::vector<std::pair<int, size_t>> conns;
                for (int i = 0; i < 64; ++i)
                    conns.emplace_back(connectFrom(from.c_str(), m_service.port()), 0);
                while (!stop) {
                    for (auto &[fd, at] : conns) {
                        if (fd < 0 || ::send(fd, head.data() + (at++ % head.size()), 1, MSG_NOSIGNAL) != 1) {
                            if (fd >= 0) {
                                ::close(fd);
                                ++cutOff;
                            }
                            fd = connectFrom(from.c_str(), m_service.port());
                            at = 0;
                        }
                    }
                    for (int i = 0; i < 10 && !stop; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                for (auto &[fd, at] : conns)
                    if (fd >= 0)
                        ::close(fd);
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(8));
        stop = true;
        for (auto &t : attackers)
            t.join();
        qInfo("trickling connections cut off by the head deadline: %d", cutOff.load());
        QVERIFY(cutOff > 0);
        checkPhase("trickling connections");
    }

    void concurrentSignIns()
    {
        // 48 password sign-ins at once: every one succeeds, and memory stays bounded.
        std::atomic<int> ok { 0 }, other { 0 };
        const std::string body = "{\"email\":\"" + LocalService::reviewerEmail().toStdString() + "\",\"password\":\""
            + m_service.reviewerPassword().toStdString() + "\"}";
        {
            std::vector<std::thread> clients;
            for (int i = 0; i < 48; ++i) {
                clients.emplace_back([&] {
                    RawHttp http(m_service.port());
                    const auto r = http.request("POST", "/auth/v1/token?grant_type=password", body,
                        { { "apikey", m_service.anonKey().toStdString() }, { "Content-Type", "application/json" } });
                    (r.status == 200 ? ok : other)++;
                    if (r.status != 200)
                        qWarning("sign-in answered %d: %s", r.status, r.body.c_str());
                });
            }
            for (auto &t : clients)
                t.join();
        }
        QCOMPARE(other.load(), 0);
        QCOMPARE(ok.load(), 48);
        checkPhase("concurrent sign-ins");
    }

    void activityWriteFlood()
    {
        // Eight anonymous clients and two signed-in ones, from another address, send the largest batches as
        // fast as they can.
        QJsonArray events;
        for (int i = 0; i < 200; ++i)
            events.append(QJsonObject { { "event_type", "screen_view" }, { "session_id", "s" },
                { "entity_type", "home" }, { "entity_id", QString::number(i) },
                { "entered_at", "2026-01-01T00:00:00Z" }, { "duration_seconds", i } });
        const std::string batch
            = QJsonDocument(QJsonObject { { "p_events", events } }).toJson(QJsonDocument::Compact).toStdString();
        const std::string student
            = m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()).toStdString();
        std::atomic<bool> stop { false };
        std::atomic<int> refused { 0 }, accepted { 0 }, sent { 0 };
        std::vector<std::thread> flood;
        for (int t = 0; t < 10; ++t) {
            flood.emplace_back([&, t] {
                const std::string key = m_service.anonKey().toStdString();
                const std::string bearer = t < 8 ? key : student;
                RawHttp http(m_service.port(), "127.0.0.20");
                while (!stop) {
                    const auto r = http.request("POST", "/rest/v1/rpc/flush_activity_events", batch,
                        { { "apikey", key }, { "Authorization", "Bearer " + bearer },
                            { "Content-Type", "application/json" } });
                    ++sent;
                    (r.status == 200 ? accepted : refused)++;
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(8));
        stop = true;
        for (auto &t : flood)
            t.join();
        const QByteArray stored = m_service.sql(QStringLiteral("SELECT count(*) FROM public.activity_events"));
        qInfo("write flood: %d requests, %d accepted, %d refused, %s rows stored", sent.load(), accepted.load(),
            refused.load(), stored.constData());
        QVERIFY(stored.toInt() <= 600);
        checkPhase("activity write flood");
    }

private:
    LocalService m_service;
    std::unique_ptr<Reader> m_reader;
};

QTEST_GUILESS_MAIN(SoakTest)
#include "tst_service_soak.moc"
