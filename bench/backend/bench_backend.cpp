// Query cache and request builder costs: a cache hit read, a twenty-observer fan-out, building requests.
#include <benchmark/benchmark.h>

#include "Clock.h"
#include "LocalStore.h"
#include "Query.h"
#include "QueryClient.h"
#include "SecretStore.h"
#include "SupabaseClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace korvana;

namespace {
// Fifty rows of id, title and a price from 1500 to 1549; the cases cache and read back this value.
QJsonValue sampleCourses()
{
    QJsonArray rows;
    for (int i = 0; i < 50; ++i)
        rows.append(QJsonObject { { "id", i }, { "title", QString("Course %1").arg(i) }, { "price", 1500 + i } });
    return rows;
}

// Options whose fetch completes at once with the captured value, so a Query built from them
// resolves without any network.
QueryOptions immediate(const QueryKey &key, const QJsonValue &value)
{
    QueryOptions o;
    o.key = key;
    o.fn = [value]() -> QCoro::Task<QJsonValue> { co_return value; };
    return o;
}
} // namespace

static void BM_CacheHitRead(benchmark::State &state)
{
    QueryClient qc;
    const QueryKey key { "courses", QJsonObject { { "categoryId", 7 }, { "search", "" } } };
    // The entry is filled before timing starts, so each iteration only reads an existing entry.
    qc.setQueryData(key, sampleCourses());
    for (auto _ : state) {
        QJsonValue v = qc.getQueryData(key);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_CacheHitRead);

static void BM_CacheHitMount(benchmark::State &state)
{
    // A screen mounting on fresh cached data: observer, no request.
    QueryClient qc;
    const QueryOptions o = immediate({ "home-screen-data" }, sampleCourses());
    // keep lives for the whole run, so the key stays observed while each Query in the loop is
    // created and destroyed.
    Query keep(o, nullptr, &qc);
    for (auto _ : state) {
        Query q(o, nullptr, &qc);
        benchmark::DoNotOptimize(q.json());
    }
}
BENCHMARK(BM_CacheHitMount);

static void BM_TwentyObserverFanOut(benchmark::State &state)
{
    // Twenty screens on one key; an answer arrives and reaches all of them.
    QueryClient qc;
    const QueryKey key { "leaderboard", 42 };
    std::vector<std::unique_ptr<Query>> observers;
    int notified = 0;
    for (int i = 0; i < 20; ++i) {
        observers.push_back(std::make_unique<Query>(immediate(key, sampleCourses()), nullptr, &qc));
        // Every observer's changed signal adds to the one counter, which the lambda captures by
        // reference; the observers live until the case ends.
        QObject::connect(observers.back().get(), &Query::changed, [&] { ++notified; });
    }
    const QJsonValue value = sampleCourses();
    // Each iteration writes the same value to the key that all twenty observers share.
    for (auto _ : state)
        qc.setQueryData(key, value);
    // The count is divided by the iterations, so if every observer is told of every write the
    // counter reads 20.
    state.counters["notified/iter"] = benchmark::Counter(double(notified) / double(state.iterations()));
}
BENCHMARK(BM_TwentyObserverFanOut);

static void BM_BuildRequest(benchmark::State &state)
{
    // The store and the secrets live in a temporary directory that is removed when the case ends.
    QTemporaryDir dir;
    LocalStore store(dir.filePath("s.sqlite"));
    SecretStore secrets(SecretStore::Backend::File, dir.path());
    SupabaseClient::Options o;
    o.url = QUrl("http://127.0.0.1:54321");
    o.anonKey = "anon";
    o.store = &store;
    o.secrets = &secrets;
    o.autoRefresh = false;
    o.initialize = false;
    SupabaseClient client(o);
    for (auto _ : state) {
        // Each iteration chains select, filters, order and range onto a fresh builder and takes
        // the finished request; one in value holds a comma, and or_ takes a raw filter string.
        HttpRequest r = client.from("questions")
                            .select("id,question,answers(id,answer,is_correct),lesson:lessons(name)")
                            .eq("lesson_id", 1234)
                            .in("status", QJsonArray { "published", "review,ready" })
                            .or_("type.eq.mcq,type.eq.true_false")
                            .order("order")
                            .range(0, 49)
                            .request();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_BuildRequest);

int main(int argc, char **argv)
{
    // The application object exists before any case runs, because the cases create QObjects and
    // connect their signals.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
