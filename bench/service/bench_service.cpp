// bench_service: what the gateway costs on top of PostgreSQL. One procedure call (get_resolved_settings)
// through the gateway over keep-alive HTTP, against the same call made directly over libpq (prepared once,
// one round trip), with 1, 8 and 32 concurrent clients. Prints the median and p99 latency of each and
// their ratios (goal: gateway within 1.3x of the direct call at the median and 2x at p99).
// A third path, for information only, is the direct call with the gateway's row-level-security work
// (role, claims and read-only flag set transaction-locally in the same pipeline): the gap between it and
// the plain call is what that work itself costs. Each path also shows the CPU per call of PostgreSQL, the
// gateway and the client threads: once the cores are all busy, latency follows CPU per call.
// The paths are measured in alternating rounds so all see the same machine load; the load average is
// printed because other work on the machine moves every figure.
// Usage: bench_service [seconds per round] [client counts...]   (default 1.5 s; 1 8 32; two rounds each)
// KORVANA_BENCH_SET="key=value ..." passes settings to the gateway (to compare pool sizes, for example).
#include "LocalService.h"
#include "RawHttp.h"

#include <QCoreApplication>
#include <QDir>

#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace korvana::test;
using Clock = std::chrono::steady_clock;

namespace {

struct Stats {
    double median = 0;
    double p99 = 0;
    size_t calls = 0;
};

Stats stats(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.size() };
}

// CPU time (user + system, in clock ticks) from /proc/<pid>/stat; `children` adds that of reaped children.
// Also gives the parent's pid.
long long cpuTicks(long pid, bool children, long *parent = nullptr)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f { std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>() };
    if (f.size() < 15)
        return 0;
    // After the name: state(0) ppid(1) ... utime(11) stime(12) cutime(13) cstime(14)
    if (parent)
        *parent = std::atol(f[1].c_str());
    return std::atoll(f[11].c_str()) + std::atoll(f[12].c_str())
        + (children ? std::atoll(f[13].c_str()) + std::atoll(f[14].c_str()) : 0);
}

std::string commandLine(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(args.begin(), args.end(), '\0', ' ');
    return args;
}

std::vector<long> processes()
{
    std::vector<long> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (const long pid = entry.toLong(); pid > 0)
            out.push_back(pid);
    return out;
}

// The CPU each side spends: the gateway process, PostgreSQL (postmaster, its live backends and the ones
// it reaped) and this process's client threads, in microseconds.
struct Cpu {
    long gateway = -1;
    long postmaster = -1;
    double gatewayUs = 0, postgresUs = 0, clientUs = 0;

    void sample()
    {
        const double tick = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
        gatewayUs = gateway > 0 ? cpuTicks(gateway, false) * tick : 0;
        long long pg = cpuTicks(postmaster, true);
        for (const long pid : processes()) {
            long parent = 0;
            const long long t = cpuTicks(pid, false, &parent);
            if (parent == postmaster)
                pg += t;
        }
        postgresUs = static_cast<double>(pg) * tick;
        rusage self {};
        getrusage(RUSAGE_SELF, &self);
        clientUs = (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e6 + self.ru_utime.tv_usec + self.ru_stime.tv_usec;
    }
};

// Runs `clients` threads for `seconds`, each making calls through its own connection (made by
// `open`), and adds every call's latency in microseconds to `into`. Returns false if a call failed.
// `spent` gains the CPU used while the calls were timed.
template<class Open> bool round(int clients, double seconds, Open open, std::vector<double> &into, Cpu *spent)
{
    std::mutex mutex;
    std::atomic<bool> failed { false };
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::atomic<int> finished { 0 };
    std::atomic<bool> release { false };
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            std::function<bool()> call = open();
            for (int i = 0; i < 20; ++i) // warm the connection up
                call();
            ++ready;
            while (!go)
                std::this_thread::yield();
            std::vector<double> mine;
            const auto end = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < end) {
                const auto t0 = Clock::now();
                if (!call())
                    failed = true;
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            {
                std::lock_guard lock(mutex);
                into.insert(into.end(), mine.begin(), mine.end());
            }
            // The connection stays open until the CPU used is read (a closed one's backend may be mid-exit).
            ++finished;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Cpu before = *spent;
    before.sample();
    go = true;
    while (finished < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Cpu after = *spent;
    after.sample();
    release = true;
    for (auto &t : threads)
        t.join();
    spent->gatewayUs += after.gatewayUs - before.gatewayUs;
    spent->postgresUs += after.postgresUs - before.postgresUs;
    spent->clientUs += after.clientUs - before.clientUs;
    return !failed;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one.empty() ? std::string("unknown") : one + " (1 min), " + five + " (5 min)";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.5;
    std::vector<int> clientCounts;
    for (int i = 2; i < argc; ++i)
        clientCounts.push_back(std::max(1, std::atoi(argv[i])));
    if (clientCounts.empty())
        clientCounts = { 1, 8, 32 };
    LocalService service;
    for (const QString &pair : qEnvironmentVariable("KORVANA_BENCH_SET").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (const qsizetype eq = pair.indexOf(QLatin1Char('=')); eq > 0)
            service.setSetting(pair.left(eq), pair.mid(eq + 1));
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "cannot start the local service: %s\n", qPrintable(error));
        return 1;
    }
    const std::string body = R"({"p_platform":"web","p_app_version":"0.0.0"})";
    const std::map<std::string, std::string> headers { { "apikey", service.anonKey().toStdString() },
        { "Authorization", "Bearer " + service.anonKey().toStdString() }, { "Content-Type", "application/json" } };
    const std::string conninfo = service.postgres().conninfo().toStdString();
    const int port = service.port();
    // The gateway serving this instance's data folder, and the server listening on this instance's socket.
    Cpu pids;
    const std::string gatewayMarker = "data_dir=" + service.dataDir().toStdString();
    const std::string postgresMarker = "-k " + service.postgres().socketDir().toStdString();
    for (const long pid : processes()) {
        const std::string args = commandLine(pid);
        if (args.find("korvana-service") != std::string::npos && args.find(gatewayMarker) != std::string::npos)
            pids.gateway = pid;
        else if (args.find("postgres") != std::string::npos && args.find(postgresMarker) != std::string::npos)
            pids.postmaster = pid;
    }

    // Direct: the same function and the same JSON answer, prepared once, one round trip per call.
    auto openDirect = [&conninfo]() -> std::function<bool()> {
        auto conn = std::shared_ptr<PGconn>(PQconnectdb(conninfo.c_str()), PQfinish);
        PQclear(PQprepare(conn.get(), "bench",
            "SELECT coalesce(json_agg(_f), '[]'::json)::text FROM public.get_resolved_settings($1, $2) AS _f", 2,
            nullptr));
        return [conn]() {
            static const char *const params[] = { "web", "0.0.0" };
            PGresult *r = PQexecPrepared(conn.get(), "bench", 2, params, nullptr, nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
            return ok;
        };
    };
    // Direct with the gateway's per-request row-level-security work: the statement the gateway prepares on each
    // of its connections sets role, claims and the read-only flag for the transaction, pipelined with the call
    // and a Sync into one round trip, as the gateway sends it.
    auto openDirectRls = [&conninfo]() -> std::function<bool()> {
        auto conn = std::shared_ptr<PGconn>(PQconnectdb(conninfo.c_str()), PQfinish);
        PQclear(PQprepare(conn.get(), "bench",
            "SELECT coalesce(json_agg(_f), '[]'::json)::text FROM public.get_resolved_settings($1, $2) AS _f", 2,
            nullptr));
        PQclear(PQprepare(conn.get(), "who",
            "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
            "set_config('transaction_read_only', $3, true)",
            3, nullptr));
        return [conn]() {
            static const char *const who[] = { "anon", R"({"role":"anon"})", "off" };
            static const char *const params[] = { "web", "0.0.0" };
            PGconn *c = conn.get();
            if (PQenterPipelineMode(c) != 1)
                return false;
            bool ok = PQsendQueryPrepared(c, "who", 3, who, nullptr, nullptr, 0) == 1
                && PQsendQueryPrepared(c, "bench", 2, params, nullptr, nullptr, 0) == 1 && PQpipelineSync(c) == 1;
            // Two results, each followed by its end marker, then the Sync.
            int tuples = 0;
            for (int seen = 0; ok && seen < 3;) {
                PGresult *r = PQgetResult(c);
                if (!r) {
                    ok = PQstatus(c) == CONNECTION_OK;
                    continue;
                }
                const ExecStatusType st = PQresultStatus(r);
                if (st == PGRES_TUPLES_OK)
                    ++tuples;
                else if (st != PGRES_PIPELINE_SYNC)
                    ok = false;
                ++seen;
                PQclear(r);
            }
            PQexitPipelineMode(c);
            return ok && tuples == 2;
        };
    };
    auto openGateway = [&]() -> std::function<bool()> {
        auto http = std::make_shared<RawHttp>(port);
        return [http, &body, &headers]() {
            return http->request("POST", "/rest/v1/rpc/get_resolved_settings", body, headers).status == 200;
        };
    };

    std::printf("get_resolved_settings, keep-alive clients, %.1f s x 2 rounds each way per client count\n", seconds);
    std::printf("load average before: %s\n", loadAverage().c_str());
    std::printf("%7s  %19s  %19s  %19s  %15s  %s\n", "clients", "direct med / p99", "direct+RLS med / p99",
        "gateway med / p99", "ratio med / p99", "(vs direct+RLS)");
    bool allMet = true;
    for (const int clients : clientCounts) {
        std::vector<double> direct, directRls, gateway;
        Cpu directCpu = pids, directRlsCpu = pids, gatewayCpu = pids;
        for (int r = 0; r < 2; ++r) {
            if (!round(clients, seconds, openDirect, direct, &directCpu)
                || !round(clients, seconds, openDirectRls, directRls, &directRlsCpu)
                || !round(clients, seconds, openGateway, gateway, &gatewayCpu)) {
                std::fprintf(stderr, "a call failed\n");
                return 1;
            }
        }
        const Stats d = stats(direct);
        const Stats dr = stats(directRls);
        const Stats g = stats(gateway);
        const double rm = g.median / d.median;
        const double rp = g.p99 / d.p99;
        const bool met = rm <= 1.3 && rp <= 2.0;
        allMet = allMet && met;
        std::printf(
            "%7d  %7.0f / %6.0f us  %7.0f / %6.0f us  %7.0f / %6.0f us  %6.2fx / %5.2fx  (%4.2fx / %4.2fx)  %s\n",
            clients, d.median, d.p99, dr.median, dr.p99, g.median, g.p99, rm, rp, g.median / dr.median, g.p99 / dr.p99,
            met ? "goal met" : "goal not met");
        std::printf("%7s  %13.0f / s  %16.0f / s  %16.0f / s  calls per second\n", "", d.calls / (2 * seconds),
            dr.calls / (2 * seconds), g.calls / (2 * seconds));
        // Where the time goes: on a machine whose cores are all busy, latency follows CPU per call.
        auto perCall = [](const Cpu &c, const Stats &st) {
            const double n = static_cast<double>(std::max<size_t>(1, st.calls));
            char text[96];
            std::snprintf(text, sizeof text, "%3.0f+%3.0f+%3.0f us", c.postgresUs / n, c.gatewayUs / n, c.clientUs / n);
            return std::string(text);
        };
        std::printf("%7s  %19s  %19s  %19s  CPU per call: PostgreSQL+gateway+client\n", "",
            perCall(directCpu, d).c_str(), perCall(directRlsCpu, dr).c_str(), perCall(gatewayCpu, g).c_str());
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    std::printf("goal (gateway against the direct call: median <= 1.3x, p99 <= 2x at every client count): %s\n",
        allMet ? "met" : "not met");
    return 0;
}
