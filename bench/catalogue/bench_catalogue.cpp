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

namespace {

// The page's typed tiers per course, in tier order.
QHash<QString, QList<PricingTier>> byCourse(const QList<PricingTier> &tiers)
{
    QHash<QString, QList<PricingTier>> out;
    for (const PricingTier &t : tiers)
        out[t.courseKey].append(t);
    return out;
}

} // namespace

// The whole page from the rows as read: tiers and rows read once, the flags, the contexts and every
// tier's price texts and badge.
static void BM_PromotionFlagsAndPriceTexts(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state) {
        const QList<PricingTier> tiers = PricingTier::listFromJson(p.tiers);
        const QList<PromotionRow> live = PromotionRow::liveFromJson(p.rows, kNow);
        benchmark::DoNotOptimize(promotionFlags(p.courseIds, tiers, live));
        const QHash<QString, PromotionContext> contexts = promotionContextsByCourse(tiers, live);
        const QHash<QString, QList<PricingTier>> courses = byCourse(tiers);
        for (auto it = courses.constBegin(); it != courses.constEnd(); ++it) {
            const auto context = contexts.constFind(it.key());
            benchmark::DoNotOptimize(checkoutPlans(*it, context == contexts.constEnd() ? nullptr : &*context));
        }
    }
    state.counters["courses"] = 50;
}
BENCHMARK(BM_PromotionFlagsAndPriceTexts)->Unit(benchmark::kMicrosecond);

// Its parts, to see where the time goes.
static void BM_PartRead(benchmark::State &state)
{
    const Page p = page();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PricingTier::listFromJson(p.tiers));
        benchmark::DoNotOptimize(PromotionRow::liveFromJson(p.rows, kNow));
    }
}
BENCHMARK(BM_PartRead)->Unit(benchmark::kMicrosecond);

static void BM_PartFlags(benchmark::State &state)
{
    const Page p = page();
    const QList<PricingTier> tiers = PricingTier::listFromJson(p.tiers);
    const QList<PromotionRow> live = PromotionRow::liveFromJson(p.rows, kNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(promotionFlags(p.courseIds, tiers, live));
}
BENCHMARK(BM_PartFlags)->Unit(benchmark::kMicrosecond);

static void BM_PartContexts(benchmark::State &state)
{
    const Page p = page();
    const QList<PricingTier> tiers = PricingTier::listFromJson(p.tiers);
    const QList<PromotionRow> live = PromotionRow::liveFromJson(p.rows, kNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(promotionContextsByCourse(tiers, live));
}
BENCHMARK(BM_PartContexts)->Unit(benchmark::kMicrosecond);

static void BM_PartPriceTexts(benchmark::State &state)
{
    const Page p = page();
    const QList<PricingTier> tiers = PricingTier::listFromJson(p.tiers);
    const QHash<QString, PromotionContext> contexts
        = promotionContextsByCourse(tiers, PromotionRow::liveFromJson(p.rows, kNow));
    const QHash<QString, QList<PricingTier>> courses = byCourse(tiers);
    for (auto _ : state) {
        for (auto it = courses.constBegin(); it != courses.constEnd(); ++it) {
            const auto context = contexts.constFind(it.key());
            benchmark::DoNotOptimize(checkoutPlans(*it, context == contexts.constEnd() ? nullptr : &*context));
        }
    }
}
BENCHMARK(BM_PartPriceTexts)->Unit(benchmark::kMicrosecond);

// The form one course's checkout still takes: its context cached as JSON and the plan list handed to
// the screen as JSON.
static void BM_OneCourseCheckoutFromJson(benchmark::State &state)
{
    const Page p = page();
    const QJsonArray tiers = p.tiersByCourse.value(QStringLiteral("7"));
    const QJsonValue context = promotionContextFrom(tiers, p.rowsByCourse.value(QStringLiteral("7")), kNow);
    for (auto _ : state)
        benchmark::DoNotOptimize(checkoutPlanEntries(tiers, context));
}
BENCHMARK(BM_OneCourseCheckoutFromJson)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
