// bench_service: what the gateway costs on top of PostgreSQL.
//   1. one procedure call (get_resolved_settings) through the gateway over HTTP, against the same call
//      made directly over libpq (as sent, and prepared once): median and p95 of each and the ratios
//      (goal: at most 1.5x the direct call at the median);
//   2. requests per second with one and with two concurrent clients.
// Usage: bench_service [iterations]   (default 3000)
#include "LocalService.h"
#include "RawHttp.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace korvana::test;
using Clock = std::chrono::steady_clock;

namespace {

struct Stats {
    double median = 0;
    double p95 = 0;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)] };
}

double micros(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    LocalService service;
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "cannot start the local service: %s\n", qPrintable(error));
        return 1;
    }
    const std::string body = R"({"p_platform":"web","p_app_version":"0.0.0"})";
    const std::map<std::string, std::string> headers { { "apikey", service.anonKey().toStdString() },
        { "Authorization", "Bearer " + service.anonKey().toStdString() }, { "Content-Type", "application/json" } };

    // Direct: the same function, the same JSON answer, one round trip over the same socket kind.
    PGconn *conn = PQconnectdb(service.postgres().conninfo().toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return 1;
    }
    const char *sql = "SELECT coalesce(json_agg(_f), '[]'::json)::text FROM public.get_resolved_settings($1, $2) AS _f";
    const char *params[] = { "web", "0.0.0" };
    auto direct = [&]() {
        PGresult *r = PQexecParams(conn, sql, 2, nullptr, params, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    };
    // The same call prepared once, for the fairest comparison (the gateway prepares its statements too).
    PGresult *prep = PQprepare(conn, "bench", sql, 2, nullptr);
    PQclear(prep);
    auto directPrepared = [&]() {
        PGresult *r = PQexecPrepared(conn, "bench", 2, params, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return ok;
    };
    RawHttp http(service.port());
    auto gateway
        = [&]() { return http.request("POST", "/rest/v1/rpc/get_resolved_settings", body, headers).status == 200; };

    for (int i = 0; i < 300; ++i) {
        if (!direct() || !directPrepared() || !gateway()) {
            std::fprintf(stderr, "warm-up call failed\n");
            return 1;
        }
    }
    std::vector<double> directTimes, preparedTimes, gatewayTimes;
    // Interleaved in short runs, so all three see the same machine load, while each path stays as warm as
    // it is for a client making consecutive calls (call-by-call alternation let the gateway's worker and
    // its database session go idle between its own calls, which measured wake-up latency instead).
    constexpr int kRun = 50;
    auto timeRun = [](const std::function<bool()> &call, std::vector<double> &into) {
        for (int i = 0; i < kRun; ++i) {
            const auto t0 = Clock::now();
            call();
            into.push_back(micros(t0, Clock::now()));
        }
    };
    for (int done = 0; done < iterations; done += kRun) {
        timeRun(direct, directTimes);
        timeRun(directPrepared, preparedTimes);
        timeRun(gateway, gatewayTimes);
    }
    PQfinish(conn);
    const Stats d = stats(directTimes);
    const Stats dp = stats(preparedTimes);
    const Stats g = stats(gatewayTimes);
    std::printf("rpc round trip (%d calls)\n", iterations);
    std::printf("  direct libpq   median %8.1f us   p95 %8.1f us\n", d.median, d.p95);
    std::printf("  direct, prepared median %6.1f us   p95 %8.1f us\n", dp.median, dp.p95);
    std::printf("  gateway HTTP   median %8.1f us   p95 %8.1f us\n", g.median, g.p95);
    std::printf("  ratio          median %8.2fx     p95 %8.2fx   (goal <= 1.5x at the median: %s)\n",
        g.median / d.median, g.p95 / d.p95, g.median / d.median <= 1.5 ? "met" : "not met");

    for (int clients : { 1, 2 }) {
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&]() {
                RawHttp h(service.port());
                for (int i = 0; i < iterations; ++i)
                    h.request("POST", "/rest/v1/rpc/get_resolved_settings", body, headers);
            });
        }
        for (auto &t : threads)
            t.join();
        const double seconds = micros(start, Clock::now()) / 1e6;
        std::printf("requests per second, %d client%s: %.0f\n", clients, clients == 1 ? "" : "s",
            clients * iterations / seconds);
    }
    return 0;
}
