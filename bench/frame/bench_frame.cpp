// Calendar conversion over the whole table and bilingual text resolution.
#include "BsCalendar.h"
#include "Localized.h"
#include "Translations.h"

#include <QJsonObject>
#include <QVariantMap>

#include <benchmark/benchmark.h>

using namespace korvana::frame;

// Every day of the table, AD -> BS.
static void BM_AdToBsWholeTable(benchmark::State &state)
{
    // Days run from 1 to TotalDays after the epoch. Summing each result's day of month keeps the
    // conversions from being optimised away.
    const QDate epoch = BsCalendar::epoch();
    for (auto _ : state) {
        int sum = 0;
        for (int d = 1; d <= BsCalendar::TotalDays; ++d)
            sum += NepaliDate::fromAd(epoch.addDays(d)).date();
        benchmark::DoNotOptimize(sum);
    }
    // Items are reported as days, so the report shows days converted per second.
    state.SetItemsProcessed(state.iterations() * BsCalendar::TotalDays);
}
BENCHMARK(BM_AdToBsWholeTable)->Unit(benchmark::kMillisecond);

// Every day of the table, BS -> AD.
static void BM_BsToAdWholeTable(benchmark::State &state)
{
    const BsCalendar &cal = BsCalendar::instance();
    for (auto _ : state) {
        qint64 sum = 0;
        // Every year, and all twelve months of each, are visited, with each month's length taken
        // from the table.
        for (int y = BsCalendar::FirstYear; y <= BsCalendar::LastYear; ++y) {
            for (int m = 0; m < 12; ++m) {
                // Julian day numbers are summed in a 64-bit value, which keeps every conversion in
                // use.
                for (int day = 1; day <= cal.monthLength(y, m); ++day)
                    sum += NepaliDate::fromBs(y, m, day).adDate().toJulianDay();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * BsCalendar::TotalDays);
}
BENCHMARK(BM_BsToAdWholeTable)->Unit(benchmark::kMillisecond);

static void BM_FormatNepali(benchmark::State &state)
{
    const NepaliDate d = NepaliDate::fromAd(QDate(2024, 7, 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(d.format(QStringLiteral("MMMM DD, YYYY"), CalendarLanguage::Nepali));
}
BENCHMARK(BM_FormatNepali);

// A bilingual value as screens get it from the service (JSON) and from QML (variant map).
static void BM_SelectTranslationJson(benchmark::State &state)
{
    const QJsonValue v(QJsonObject { { "en", "Mock exam" }, { "np", "नमुना परीक्षा" } });
    // Argument 0 resolves English and argument 1 resolves Nepali.
    const QString lang = state.range(0) ? QStringLiteral("np") : QStringLiteral("en");
    for (auto _ : state)
        benchmark::DoNotOptimize(selectTranslation(v, lang));
}
// The case is registered twice, once for each language.
BENCHMARK(BM_SelectTranslationJson)->Arg(0)->Arg(1);

static void BM_SelectTranslationFallback(benchmark::State &state)
{
    // Both known languages hold only blank text, so resolution has to look past them to another
    // key.
    const QJsonValue v(QJsonObject { { "en", "  " }, { "np", "" }, { "zz", "Fallback" } });
    for (auto _ : state)
        benchmark::DoNotOptimize(selectTranslation(v, QStringLiteral("np")));
}
BENCHMARK(BM_SelectTranslationFallback);

static void BM_SelectTranslationVariant(benchmark::State &state)
{
    // The same text as a variant map, the form QML passes in.
    const QVariant v(QVariantMap { { "en", "Mock exam" }, { "np", "नमुना परीक्षा" } });
    for (auto _ : state)
        benchmark::DoNotOptimize(selectTranslation(v, QStringLiteral("np")));
}
BENCHMARK(BM_SelectTranslationVariant);

static void BM_TranslateKeyWithValues(benchmark::State &state)
{
    Translations &t = Translations::instance();
    // currency and amount are the values put into the translated text.
    const QVariantMap args { { "currency", "Rs." }, { "amount", 250 } };
    for (auto _ : state)
        benchmark::DoNotOptimize(
            t.translate(QStringLiteral("settings.payment_history.offer_discount"), args, QStringLiteral("np")));
}
BENCHMARK(BM_TranslateKeyWithValues);

BENCHMARK_MAIN();
