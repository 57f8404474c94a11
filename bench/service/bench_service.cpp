// bench_service: what the gateway costs on top of PostgreSQL. One procedure call (get_resolved_settings)
// through the gateway over keep-alive HTTP, against the same call made directly over libpq (prepared once,
// one round trip), with 1, 8 and 32 concurrent clients. Prints the median and p99 latency of each and
// their ratios (goal: gateway within 1.3x of the direct call at the median and 2x at p99).
// The two are measured in alternating rounds so both see the same machine load.
// Usage: bench_service [seconds per round]   (default 1.5; four rounds per client count)
#include "LocalService.h"
#include "RawHttp.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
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

// Runs `clients` threads for `seconds`, each making calls through its own connection (made by
// `open`), and adds every call's latency in microseconds to `into`. Returns false if a call failed.
template<class Open> bool round(int clients, double seconds, Open open, std::vector<double> &into)
{
    std::mutex mutex;
    std::atomic<bool> failed { false };
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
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
            std::lock_guard lock(mutex);
            into.insert(into.end(), mine.begin(), mine.end());
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    go = true;
    for (auto &t : threads)
        t.join();
    return !failed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.5;
    LocalService service;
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
    auto openGateway = [&]() -> std::function<bool()> {
        auto http = std::make_shared<RawHttp>(port);
        return [http, &body, &headers]() {
            return http->request("POST", "/rest/v1/rpc/get_resolved_settings", body, headers).status == 200;
        };
    };

    std::printf("get_resolved_settings, keep-alive clients, %.1f s x 2 rounds each way per client count\n", seconds);
    std::printf("%8s  %22s  %22s  %16s\n", "clients", "direct median / p99", "gateway median / p99", "ratio med / p99");
    bool allMet = true;
    for (const int clients : { 1, 8, 32 }) {
        std::vector<double> direct, gateway;
        for (int r = 0; r < 2; ++r) {
            if (!round(clients, seconds, openDirect, direct) || !round(clients, seconds, openGateway, gateway)) {
                std::fprintf(stderr, "a call failed\n");
                return 1;
            }
        }
        const Stats d = stats(direct);
        const Stats g = stats(gateway);
        const double rm = g.median / d.median;
        const double rp = g.p99 / d.p99;
        const bool met = rm <= 1.3 && rp <= 2.0;
        allMet = allMet && met;
        std::printf("%8d  %9.0f / %8.0f us  %9.0f / %8.0f us  %6.2fx / %5.2fx  %s\n", clients, d.median, d.p99,
            g.median, g.p99, rm, rp, met ? "goal met" : "goal not met");
        std::printf("%8s  %15zu calls  %16zu calls  (%.0f / %.0f calls per second)\n", "", d.calls, g.calls,
            d.calls / (2 * seconds), g.calls / (2 * seconds));
    }
    std::printf("goal (median <= 1.3x, p99 <= 2x at 1, 8 and 32 clients): %s\n", allMet ? "met" : "not met");
    return 0;
}
