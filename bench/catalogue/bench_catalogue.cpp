// The price work of one catalogue page: 50 courses × 3 tiers × 4 discount rows — the promotion flags of
// the cards and each tier's price texts and badge (goal: under 1 ms for the page). The baseline in the
// same run only walks the same rows reading each price, so the ratio shows what the rules add.
#include "CheckoutRules.h"
#include "CourseQueries.h"
#include "Pricing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace korvana::courses;

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);

struct Page {
    QJsonArray courseIds;
    QJsonArray tiers;
    QJsonArray rows;
    QHash<QString, QJsonArray> tiersByCourse;
    QHash<QString, QJsonArray> rowsByCourse;
};

// Promotions in every state, so liveness decides for real.
QJsonObject promotion(int i)
{
    const int kind = i % 4;
    return QJsonObject { { "id", i }, { "title", QJsonObject { { "en", "Offer" }, { "np", "अफर" } } },
        { "start_at", kNow.addDays(kind == 2 ? 1 : -1).toString(Qt::ISODate) },
        { "end_at", kNow.addDays(kind == 3 ? -1 : 5).toString(Qt::ISODate) }, { "is_active", kind != 1 },
        { "max_uses", 100 }, { "uses_count", i % 120 } };
}

Page page()
{
    Page p;
    int tierId = 1;
    int rowId = 1;
    for (int c = 1; c <= 50; ++c) {
        p.courseIds.append(c);
        for (int t = 0; t < 3; ++t, ++tierId) {
            const QJsonObject tier { { "id", tierId }, { "course_id", c }, { "price", 499 + 250 * t + c },
                { "original_price", t == 0 ? QJsonValue(999 + c) : QJsonValue() }, { "duration_days", t ? 365 : 90 },
                { "order", t }, { "is_active", true } };
            p.tiers.append(tier);
            p.tiersByCourse[QString::number(c)].append(tier);
            for (int r = 0; r < 4; ++r, ++rowId) {
                const QJsonObject row { { "id", rowId }, { "promotion_id", rowId },
                    { "course_pricing_tier_id", tierId }, { "discount_type", r % 2 ? "fixed" : "percentage" },
                    { "discount_value", r % 2 ? 100.5 * r : 12.5 * r }, { "promotions", promotion(rowId) } };
                p.rows.append(row);
                p.rowsByCourse[QString::number(c)].append(row);
            }
        }
    }
    return p;
}

} // namespace

static void BM_PageRowsBaseline(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state) {
        double sum = 0;
        for (const QJsonValue &t : p.tiers)
            sum += t.toObject().value(QLatin1String("price")).toDouble();
        for (const QJsonValue &r : p.rows)
            sum += r.toObject().value(QLatin1String("discount_value")).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PageRowsBaseline)->Unit(benchmark::kMicrosecond);

static void BM_PromotionFlagsAndPriceTexts(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state) {
        const QJsonObject flags = promotionFlags(p.courseIds, p.tiers, p.rows, kNow);
        benchmark::DoNotOptimize(flags);
        const QHash<QString, QJsonValue> contexts = promotionContextsByCourse(p.tiers, p.rows, kNow);
        for (auto it = p.tiersByCourse.constBegin(); it != p.tiersByCourse.constEnd(); ++it)
            benchmark::DoNotOptimize(checkoutPlanEntries(*it, contexts.value(it.key())));
    }
    state.counters["courses"] = 50;
}
BENCHMARK(BM_PromotionFlagsAndPriceTexts)->Unit(benchmark::kMicrosecond);

// Its parts, to see where the time goes.
static void BM_PartFlags(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(promotionFlags(p.courseIds, p.tiers, p.rows, kNow));
}
BENCHMARK(BM_PartFlags)->Unit(benchmark::kMicrosecond);

static void BM_PartContexts(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state)
        benchmark::DoNotOptimize(promotionContextsByCourse(p.tiers, p.rows, kNow));
}
BENCHMARK(BM_PartContexts)->Unit(benchmark::kMicrosecond);

static void BM_PartPriceTexts(benchmark::State &state)
{
    const Page p = page();
    const QHash<QString, QJsonValue> contexts = promotionContextsByCourse(p.tiers, p.rows, kNow);
    for (auto _ : state)
        for (auto it = p.tiersByCourse.constBegin(); it != p.tiersByCourse.constEnd(); ++it)
            benchmark::DoNotOptimize(checkoutPlanEntries(*it, contexts.value(it.key())));
}
BENCHMARK(BM_PartPriceTexts)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
