// Money rules: exact discounts with half a paisa up, liveness at the edges, best row per tier, the
// banner, price and badge texts in both groupings, order summaries and the countdown.
#include "Clock.h"
#include "Pricing.h"
#include "PromotionCountdown.h"

#include <QSignalSpy>
#include <QtTest>

using namespace korvana;
using namespace korvana::courses;

namespace {

// Every promotion window, liveness check and countdown in these tests is measured from this fixed
// UTC instant. It is passed in as "now" rather than read from a clock, so offsets in seconds give
// exact edges.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);

// For a UTC date-time, Qt::ISODate gives the "T"-separated form ending in "Z". This is the form
// most end times below use, apart from the service's blank form.
QString iso(const QDateTime &t)
{
    return t.toString(Qt::ISODate);
}

// Builds a promotion record running from kNow plus startOffsetS to kNow plus endOffsetS. For
// example, promotion(1, -60, 60) starts a minute before kNow and ends a minute after. A null
// maxUses means there is no use limit, and the title is an object whose "en" text is "Offer <id>".
QJsonObject promotion(int id, qint64 startOffsetS, qint64 endOffsetS, bool active = true,
    QJsonValue maxUses = QJsonValue::Null, int usesCount = 0)
{
    return QJsonObject { { "id", id }, { "title", QJsonObject { { "en", QString("Offer %1").arg(id) } } },
        { "description", QJsonObject { { "en", "Save" } } }, { "image_path", "promotions/a.png" },
        { "start_at", iso(kNow.addSecs(startOffsetS)) }, { "end_at", iso(kNow.addSecs(endOffsetS)) },
        { "is_active", active }, { "max_uses", maxUses }, { "uses_count", usesCount } };
}

// Builds a tier discount row with the promotion record embedded under "promotions". Its
// promotion_id is read from that record, so passing an empty object gives a row without its
// promotion.
QJsonObject row(int id, int tierId, const QString &type, double value, const QJsonObject &promo)
{
    return QJsonObject { { "id", id }, { "promotion_id", promo.value("id") }, { "course_pricing_tier_id", tierId },
        { "discount_type", type }, { "discount_value", value }, { "deleted_at", QJsonValue::Null },
        { "promotions", promo } };
}

// Builds a tier of course 7. A null original_price means there is no struck-through price, and
// order sets the tier's order field.
QJsonObject tier(int id, double price, int days, int order = 0, QJsonValue original = QJsonValue::Null)
{
    return QJsonObject { { "id", id }, { "course_id", 7 }, { "label", QJsonObject { { "en", "Plan" } } },
        { "price", price }, { "original_price", original }, { "duration_days", days }, { "order", order },
        { "is_active", true }, { "deleted_at", QJsonValue::Null } };
}

} // namespace

// Each slot with a _data partner runs once per row of that table, reading the row's columns with
// QFETCH.
class TstPricing : public QObject {
    Q_OBJECT
private slots:
    void discount_data();
    void discount();
    void moneyReading_data();
    void moneyReading();
    void liveness_data();
    void liveness();
    void bestRowPerTier();
    void bannerAndCourseChoice();
    void pageReadOnceMatchesEachCourse();
    void grouping_data();
    void grouping();
    void groupingMatchesLocales();
    void pricingInfo_data();
    void pricingInfo();
    void badge_data();
    void badge();
    void orderSummary();
    void countdownText_data();
    void countdownText();
    void countdownTicksOnTheClock();
};

// Prices are given as decimal text so Money::fromJson reads them exactly, and the results are in
// paisa. 33 % off 999 is 669.33, so 66933. 50 % off 10.05 is 5.025, which rounds half up to 503.
// 50.01 % off 10.05 is 5.023995, which gives 502. A fixed discount above the price floors at 0.
void TstPricing::discount_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expectedPaisa");
    QTest::newRow("10 % of 1,000") << "1000"
                                   << "percentage" << 10.0 << qint64(90000);
    QTest::newRow("Rs. 100 off 1,000") << "1000"
                                       << "fixed" << 100.0 << qint64(90000);
    QTest::newRow("33 % of 999") << "999"
                                 << "percentage" << 33.0 << qint64(66933);
    QTest::newRow("fixed above the price") << "1000"
                                           << "fixed" << 1200.0 << qint64(0);
    QTest::newRow("fixed 0") << "1000"
                             << "fixed" << 0.0 << qint64(100000);
    QTest::newRow("half a paisa up: 5.025") << "10.05"
                                            << "percentage" << 50.0 << qint64(503);
    QTest::newRow("just under half a paisa") << "10.05"
                                             << "percentage" << 50.01 << qint64(502);
    QTest::newRow("33 % of 999.99") << "999.99"
                                    << "percentage" << 33.0 << qint64(66999);
    QTest::newRow("12.5 % of 99.99 (87.49125)") << "99.99"
                                                << "percentage" << 12.5 << qint64(8749);
    QTest::newRow("100 %") << "2499"
                           << "percentage" << 100.0 << qint64(0);
    QTest::newRow("any other type is fixed") << "500"
                                             << "flat" << 0.5 << qint64(49950);
    // Checks that 0.3 minus 0.1 lands on 20 paisa exactly and not just under it.
    QTest::newRow("0.1 + 0.2 style") << "0.3"
                                     << "fixed" << 0.1 << qint64(20);
}

// Each row is checked three ways: on Money, on a plain double in rupees, and with discount_value
// sent as two-decimal text. All three must agree to the paisa.
void TstPricing::discount()
{
    QFETCH(QString, price);
    QFETCH(QString, type);
    QFETCH(double, value);
    QFETCH(qint64, expectedPaisa);
    // The row carries only discount_type and discount_value, which is all the discount needs in
    // these calls.
    const QJsonObject r { { "discount_type", type }, { "discount_value", value } };
    // Each price text in the table parses, so the optional is dereferenced directly.
    const Money base = *Money::fromJson(price);
    QCOMPARE(applyPromotionDiscount(base, r).paisa(), expectedPaisa);
    // The number form the record and the query code use agrees to the paisa.
    QCOMPARE(applyPromotionDiscount(price.toDouble(), r), double(expectedPaisa) / 100.0);
    // The value as numeric text (how a numeric column may arrive) gives the same.
    const QJsonObject textual { { "discount_type", type }, { "discount_value", QString::number(value, 'f', 2) } };
    // QString::number with 'f' and 2 keeps every table value unchanged, for example "12.50" and
    // "50.01", so the text path sees the same amount.
    QCOMPARE(applyPromotionDiscount(base, textual).paisa(), expectedPaisa);
}

// 5.025 has no exact binary double, yet it reads as 503 paisa, the same as the text "5.025".
// decimalText drops trailing zeros: "1499.00" becomes "1499" and 0.30000000000000004 becomes
// "0.3".
void TstPricing::moneyReading_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("paisa");
    QTest::addColumn<QString>("text");
    QTest::newRow("5.025 as a number") << QJsonValue(5.025) << qint64(503) << "5.03";
    QTest::newRow("5.025 as text") << QJsonValue("5.025") << qint64(503) << "5.03";
    QTest::newRow("669.33") << QJsonValue(669.33) << qint64(66933) << "669.33";
    QTest::newRow("0.1 + 0.2") << QJsonValue(0.1 + 0.2) << qint64(30) << "0.3";
    QTest::newRow("integer") << QJsonValue(2499) << qint64(249900) << "2499";
    QTest::newRow("numeric text with scale") << QJsonValue("1499.00") << qint64(149900) << "1499";
}

void TstPricing::moneyReading()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, paisa);
    QFETCH(QString, text);
    const auto m = Money::fromJson(value);
    QVERIFY(m);
    QCOMPARE(m->paisa(), paisa);
    QCOMPARE(m->decimalText(), text);
    // toJson must read back through fromJson to the same paisa.
    QCOMPARE(Money::fromJson(m->toJson())->paisa(), paisa);
    // Text with trailing letters and null both give an empty optional, not zero.
    QVERIFY(!Money::fromJson(QJsonValue("12abc")));
    QVERIFY(!Money::fromJson(QJsonValue::Null));
}

// Both edges of the window count as live: a start offset of 0 and an end offset of 0 are live,
// while one second outside either edge is not. A promotion that is switched off is not live. It
// also stops being live once uses_count reaches max_uses, so 50 of 50 is not live and 49 of 50 is.
void TstPricing::liveness_data()
{
    QTest::addColumn<QJsonObject>("promo");
    QTest::addColumn<bool>("live");
    QTest::newRow("running") << promotion(1, -60, 60) << true;
    QTest::newRow("at its start") << promotion(1, 0, 60) << true;
    QTest::newRow("one second before its start") << promotion(1, 1, 60) << false;
    QTest::newRow("starts in a minute") << promotion(1, 60, 600) << false;
    QTest::newRow("at its end") << promotion(1, -60, 0) << true;
    QTest::newRow("ended one second ago") << promotion(1, -60, -1) << false;
    QTest::newRow("switched off") << promotion(1, -60, 60, false) << false;
    QTest::newRow("50 of 50 uses") << promotion(1, -60, 60, true, 50, 50) << false;
    QTest::newRow("49 of 50 uses") << promotion(1, -60, 60, true, 50, 49) << true;
    QTest::newRow("no use limit") << promotion(1, -60, 60, true, QJsonValue::Null, 5000) << true;
    QJsonObject blank = promotion(1, -60, 60);
    // This is the service's form, with a blank instead of "T" and a short "+00" offset. It must
    // still parse, so the promotion stays live.
    blank.insert("end_at", kNow.addSecs(60).toString("yyyy-MM-dd HH:mm:ss+00"));
    QTest::newRow("service's blank form") << blank << true;
    QJsonObject unreadable = promotion(1, -60, 60);
    // An end time that cannot be parsed makes the promotion not live rather than endless.
    unreadable.insert("end_at", "soon");
    QTest::newRow("unreadable end") << unreadable << false;
}

void TstPricing::liveness()
{
    QFETCH(QJsonObject, promo);
    QFETCH(bool, live);
    QCOMPARE(isPromotionRowActive(promo, kNow), live);
    // The same record wrapped in a row must be kept or dropped by filterValidPromotionRows exactly
    // as isPromotionRowActive decides.
    const QJsonArray kept = filterValidPromotionRows(QJsonArray { row(1, 1, "fixed", 10, promo) }, kNow);
    QCOMPARE(kept.size(), live ? 1 : 0);
}

// Every tier costs 1,000. Tier 10 gets 900 both ways, and the tie keeps the earlier row, row 1.
// Tier 11 gets 0 from a fixed 1,200 against 500 from 50 %, and the larger saving, row 3, wins.
// Tier 12's fixed 0 saves nothing, and tier 13's row lacks its promotion, so neither gets an
// entry.
void TstPricing::bestRowPerTier()
{
    const QJsonObject live = promotion(1, -60, 3600);
    const QJsonObject other = promotion(2, -60, 7200);
    const QJsonArray tiers { tier(10, 1000, 90), tier(11, 1000, 365, 1), tier(12, 1000, 365, 2),
        tier(13, 1000, 90, 3) };
    const QJsonArray rows {
        row(1, 10, "percentage", 10, live), // 900
        row(2, 10, "fixed", 100, other), // 900: equal, the earlier stays
        row(3, 11, "fixed", 1200, live), // 0, saving 1,000
        row(4, 12, "fixed", 0, live), // no saving: no promotion
        row(5, 11, "percentage", 50, other), // 500: higher than 0
        row(6, 13, "percentage", 5, QJsonObject {}), // a row without its promotion record
    };
    // The result is keyed by tier id as text.
    const auto best = mapBestTierDiscountRows(tiers, rows);
    QCOMPARE(best.value("10").value("id").toInt(), 1);
    QCOMPARE(best.value("11").value("id").toInt(), 3);
    QVERIFY(!best.contains("12"));
    QVERIFY(!best.contains("13"));

    const auto resolved = buildResolvedTierPromotions(tiers, best);
    // Tier 11's final price is 0 and its saving is the whole 1,000, which is 100000 paisa.
    QCOMPARE(resolved.value("11").finalPrice.paisa(), 0);
    QCOMPARE(resolved.value("11").savingsAmount.paisa(), 100000);
    QCOMPARE(resolved.value("10").promotionTitle.toObject().value("en").toString(), "Offer 1");
    // endAt is the promotion's end_at text as given, not a reformatted time.
    QCOMPARE(resolved.value("10").endAt, iso(kNow.addSecs(3600)));
    QCOMPARE(resolved.value("10").tierDiscountId.toInt(), 1);
    QCOMPARE(resolved.value("10").promotionId.toInt(), 1);
    // A title that is not an object resolves to an empty text object.
    QJsonObject plainTitle = live;
    plainTitle.insert("title", "Plain");
    const auto plain = buildResolvedTierPromotions(
        QJsonArray { tier(20, 100, 30) }, { { "20", row(9, 20, "fixed", 10, plainTitle) } });
    QCOMPARE(plain.value("20").promotionTitle, QJsonValue(QJsonObject {}));
}

// Tier 10 at 1,000 with 10 % off gives a saving of 100. Tier 11 at 3,000 with 500 off gives a
// saving of 500. The ended 90 % row must not be applied.
void TstPricing::bannerAndCourseChoice()
{
    const QJsonObject later = promotion(1, -60, 7200);
    const QJsonObject sooner = promotion(2, -60, 3600);
    const QJsonObject ended = promotion(3, -7200, -1);
    const QJsonArray tiers { tier(10, 1000, 90), tier(11, 3000, 365, 1) };
    const QJsonArray rows { row(1, 10, "percentage", 10, later), row(2, 11, "fixed", 500, sooner),
        row(3, 10, "percentage", 90, ended) };
    // The context is a JSON object holding a banner and byTierId, or null when there is no offer
    // to show.
    const QJsonValue context = promotionContextFrom(tiers, rows, kNow);
    QVERIFY(context.isObject());
    const QJsonObject banner = context.toObject().value("banner").toObject();
    // Both live promotions have started, and the banner picks the one whose end comes first,
    // promotion 2 ending at +3600.
    QCOMPARE(banner.value("id").toInt(), 2); // the one that ends first
    // The image URL is the image_path appended to a public storage object path.
    QVERIFY(banner.value("imageUrl").toString().endsWith("/storage/v1/object/public/kor-vana/promotions/a.png"));
    const QJsonObject byTier = context.toObject().value("byTierId").toObject();
    QCOMPARE(byTier.keys(), QStringList({ "10", "11" }));
    QCOMPARE(byTier.value("10").toObject().value("finalPrice").toDouble(), 900.0); // the ended 90 % is ignored

    // The default tier's entry first; without one, the largest saving.
    QCOMPARE(resolveBestPromoForCourse(byTier, 10)->savingsAmount.paisa(), 10000);
    QCOMPARE(resolveBestPromoForCourse(byTier, 99)->savingsAmount.paisa(), 50000);
    // An empty byTierId gives an empty optional.
    QVERIFY(!resolveBestPromoForCourse(QJsonObject {}, 10));

    // No live row, or no saving: no context.
    QVERIFY(promotionContextFrom(tiers, QJsonArray { row(3, 10, "percentage", 90, ended) }, kNow).isNull());
    QVERIFY(promotionContextFrom(tiers, QJsonArray { row(4, 10, "fixed", 0, later) }, kNow).isNull());
    // Live rows without any tiers also give null.
    QVERIFY(promotionContextFrom(QJsonArray {}, rows, kNow).isNull());
}

// Courses 7 to 84 each get three tiers with two rows per tier. The rows cycle through running,
// switched off, not yet started and just ended.
void TstPricing::pageReadOnceMatchesEachCourse()
{
    // A page of courses in every promotion state, tiers and rows interleaved across courses; ids of
    // different lengths so text order and number order differ.
    QJsonArray tiers;
    QJsonArray rows;
    QHash<int, QJsonArray> courseTiers;
    QHash<int, QJsonArray> courseRows;
    QJsonArray courseIds;
    int rowId = 1;
    for (int c = 1; c <= 12; ++c)
        courseIds.append(c * 7);
    for (int t = 0; t < 3; ++t) {
        for (int c = 1; c <= 12; ++c) {
            // For example, course 3's tier 2 gets id 3*10 + 2*1000 + 1 = 2031. The ids span two to
            // four digits, so text order and number order differ.
            const int tierId = c * 10 + t * 1000 + 1;
            QJsonObject tr = tier(tierId, 500 + 100 * t + c, t ? 365 : 90, t);
            tr.insert("course_id", c * 7);
            tr.insert("is_active", !(c == 12 && t == 0)); // course 84: its only offer is on an inactive tier
            tiers.append(tr);
            courseTiers[c].append(tr);
            for (int r = 0; r < 2; ++r, ++rowId) {
                // kind 1 is switched off, kind 2 starts a minute after kNow, and kind 3 ended a
                // second before it. The r = 1 rows allow 5 uses, and for courses divisible by 3
                // all 5 are spent, so those rows are not live either.
                const int kind = (c + t + r) % 4;
                const QJsonObject promo = promotion(rowId, kind == 2 ? 60 : -60, kind == 3 ? -1 : 3600 + c * 60,
                    kind != 1, r ? QJsonValue(5) : QJsonValue::Null, c % 3 == 0 ? 5 : 0);
                const QJsonObject rw = row(rowId, tierId, r ? "fixed" : "percentage", r ? 50.5 * c : 5 * c, promo);
                rows.append(rw);
                courseRows[c].append(rw);
            }
        }
    }
    // The typed path reads tiers and live rows once for the whole page. The checks below hold it
    // to the per-course JSON path.
    const QList<PricingTier> typedTiers = PricingTier::listFromJson(tiers);
    const QList<PromotionRow> live = PromotionRow::liveFromJson(rows, kNow);
    // Only the count is compared here: the typed live filter keeps as many rows as the JSON
    // filter.
    QCOMPARE(live.size(), filterValidPromotionRows(rows, kNow).size());
    const QHash<QString, PromotionContext> contexts = promotionContextsByCourse(typedTiers, live);
    const QSet<QString> offers = coursesWithLiveOffers(typedTiers, live);
    // The typed and JSON forms of coursesWithLiveOffers must give the same set of course ids.
    QCOMPARE(offers, coursesWithLiveOffers(tiers, rows, kNow));
    int withContext = 0;
    for (int c = 1; c <= 12; ++c) {
        const QString key = QString::number(c * 7);
        // The page's context of a course is the one read for that course alone.
        const QJsonValue alone = promotionContextFrom(courseTiers.value(c), courseRows.value(c), kNow);
        QCOMPARE(contexts.contains(key), alone.isObject());
        if (!alone.isObject())
            continue;
        ++withContext;
        QCOMPARE(QJsonValue(contexts.value(key).toJson()), alone);
        // Read back from the cached form it is the same context.
        QCOMPARE(PromotionContext::fromJson(alone)->toJson(), alone.toObject());
        // An offer flag is an active tier with a promotion in its context.
        bool activeOffer = false;
        for (const QJsonValue &tv : courseTiers.value(c))
            activeOffer = activeOffer || (tv["is_active"].toBool() && contexts.value(key).forTier(tv["id"]) != nullptr);
        QCOMPARE(offers.contains(key), activeOffer);
    }
    // At least four courses have a context and at least one does not, so both branches of the loop
    // ran.
    QVERIFY(withContext >= 4 && withContext < 12); // both kinds of course are on the page
    // Offers are a subset of courses with a context. Strictly fewer means course 84, whose only
    // offer sits on its inactive tier, has a context but no flag.
    QVERIFY(offers.size() < withContext); // and the inactive tier's offer is not flagged

    // Equal savings: the lower tier id, in number order, not text order ("9" before "10").
    PromotionContext tie;
    for (const char *key : { "10", "9" }) {
        TierPromotion t;
        t.tierKey = key;
        t.savingsAmount = Money::fromPaisa(500);
        tie.byTierId.append(t);
    }
    QCOMPARE(resolveBestPromoForCourse(tie, QJsonValue::Null)->tierKey, "9");
    // A null cached value reads as no context, not as an empty one.
    QVERIFY(!PromotionContext::fromJson(QJsonValue::Null));
}

// Thousands grouping uses threes. Lakhs grouping keeps the last three digits and then groups in
// twos. Decimals are kept only to the last non-zero digit, so 1234567890 paisa is 12,345,678.90,
// shown as "12,345,678.9" or "1,23,45,678.9".
void TstPricing::grouping_data()
{
    QTest::addColumn<qint64>("paisa");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("lakhs");
    QTest::newRow("0") << qint64(0) << "0"
                       << "0";
    QTest::newRow("999") << qint64(99900) << "999"
                         << "999";
    QTest::newRow("1,000") << qint64(100000) << "1,000"
                           << "1,000";
    QTest::newRow("99,999") << qint64(9999900) << "99,999"
                            << "99,999";
    QTest::newRow("1,00,000") << qint64(10000000) << "100,000"
                              << "1,00,000";
    QTest::newRow("1,234,567") << qint64(123456700) << "1,234,567"
                               << "12,34,567";
    QTest::newRow("one decimal") << qint64(123450) << "1,234.5"
                                 << "1,234.5";
    QTest::newRow("two decimals") << qint64(66933) << "669.33"
                                  << "669.33";
    QTest::newRow("a paisa") << qint64(1) << "0.01"
                             << "0.01";
    QTest::newRow("crores") << qint64(1234567890) << "12,345,678.9"
                            << "1,23,45,678.9";
}

void TstPricing::grouping()
{
    QFETCH(qint64, paisa);
    QFETCH(QString, thousands);
    QFETCH(QString, lakhs);
    QCOMPARE(groupThousands(Money::fromPaisa(paisa)), thousands);
    QCOMPARE(groupLakhs(Money::fromPaisa(paisa)), lakhs);
    // formatPrice is the thousands form with "Rs. " in front.
    QCOMPARE(formatPrice(Money::fromPaisa(paisa)), "Rs. " + thousands);
}

void TstPricing::groupingMatchesLocales()
{
    // What the locales the texts are named after give in Qt 6.4: "en_NP" is not known and falls back
    // to US English grouping; Indian English groups by lakhs. Pinned so a Qt update that changes
    // either shows up here.
    const QLocale np(QStringLiteral("en_NP"));
    const QLocale in(QStringLiteral("en_IN"));
    // QLocale::toString on an integer gives no decimals, so only whole rupees are compared,
    // multiplied by 100 to get paisa.
    for (qint64 rupees : { 0LL, 7LL, 999LL, 1000LL, 12345LL, 100000LL, 1234567LL, 987654321LL }) {
        QCOMPARE(np.toString(rupees), groupThousands(Money::fromPaisa(rupees * 100)));
        QCOMPARE(in.toString(rupees), groupLakhs(Money::fromPaisa(rupees * 100)));
    }
}

// The monthly figures fit price times 30 divided by duration_days, shown in whole rupees. For
// example, 3,650 times 30 divided by 365 is 300, and 669.33 times 30 divided by 90 is 223.11,
// shown as 223. The struck-through case saves 1,500 of 3,999, which is 37.5 %, shown as 38.
void TstPricing::pricingInfo_data()
{
    QTest::addColumn<QJsonObject>("tier");
    QTest::addColumn<bool>("withPromotion");
    QTest::addColumn<bool>("hasDiscount");
    QTest::addColumn<qint64>("percentage");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("monthly");
    QTest::newRow("365 days at 3,650") << tier(1, 3650, 365) << false << false << qint64(0) << "Rs. 3,650"
                                       << ""
                                       << "Rs. 300";
    QTest::newRow("struck-through 3,999") << tier(1, 2499, 90, 0, 3999) << false << true << qint64(38) << "Rs. 2,499"
                                          << "Rs. 3,999"
                                          << "Rs. 833";
    // An original price equal to the price is not a discount, so no original text is shown.
    QTest::newRow("original not above") << tier(1, 999, 90, 0, 999) << false << false << qint64(0) << "Rs. 999"
                                        << ""
                                        << "Rs. 333";
    // With a promotion, the price shown is the promotion's final price and the tier price becomes
    // the original.
    QTest::newRow("with a 33 % promotion") << tier(1, 999, 90) << true << true << qint64(33) << "Rs. 669.33"
                                           << "Rs. 999"
                                           << "Rs. 223";
}

void TstPricing::pricingInfo()
{
    QFETCH(QJsonObject, tier);
    QFETCH(bool, withPromotion);
    QFETCH(bool, hasDiscount);
    QFETCH(qint64, percentage);
    QFETCH(QString, price);
    QFETCH(QString, original);
    QFETCH(QString, monthly);
    std::optional<TierPromotion> promo;
    if (withPromotion) {
        // The row is keyed "1" to match the tier built with id 1. Its 33 % promotion is running at
        // kNow.
        const auto resolved = buildResolvedTierPromotions(
            QJsonArray { tier }, { { "1", row(1, 1, "percentage", 33, promotion(1, -60, 60)) } });
        promo = resolved.value("1");
    }
    const PricingInfo info = calculatePricingInfo(tier, promo);
    QCOMPARE(info.hasDiscount, hasDiscount);
    QCOMPARE(info.discountPercentage, percentage);
    QCOMPARE(info.formattedPrice, price);
    QCOMPARE(info.formattedOriginalPrice, original);
    QCOMPARE(info.formattedMonthlyPrice, monthly);
}

// Percentages are shown whole and round half up, so 12.5 becomes 13 and 33.33 becomes 33. Fixed
// amounts use lakhs grouping, keep their decimals and get "Save Rs. " in front.
void TstPricing::badge_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("percentage") << "percentage" << QJsonValue(20) << "20% off";
    QTest::newRow("percentage rounds half up") << "percentage" << QJsonValue(12.5) << "13% off";
    QTest::newRow("percentage rounds down") << "percentage" << QJsonValue(33.33) << "33% off";
    QTest::newRow("fixed, lakhs") << "fixed" << QJsonValue(100000) << "Save Rs. 1,00,000";
    QTest::newRow("fixed, decimals") << "fixed" << QJsonValue(1234567.5) << "Save Rs. 12,34,567.5";
    QTest::newRow("fixed, small") << "fixed" << QJsonValue(500) << "Save Rs. 500";
}

void TstPricing::badge()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, value);
    QFETCH(QString, label);
    QCOMPARE(formatPromoBadgeLabel(type, value), label);
}

void TstPricing::orderSummary()
{
    // Tier 10 has no row. Tier 11 at 999 has a running 33 % promotion, id 4, through row 5.
    const QJsonArray tiers { tier(10, 1000, 90), tier(11, 999, 365, 1) };
    const QJsonArray rows { row(5, 11, "percentage", 33, promotion(4, -60, 60)) };
    // The course carries its context already computed at kNow, the way a cached course record
    // would.
    const QJsonObject course { { "pricing_tiers", tiers },
        { "promotion_context", promotionContextFrom(tiers, rows, kNow) } };

    const auto plain = getPaymentOrderSummaryFromCourse(course, 10, kNow);
    QVERIFY(plain);
    QCOMPARE(plain->finalPrice.paisa(), 100000);
    QCOMPARE(plain->savingsAmount.paisa(), 0);
    // Without a promotion, the applied ids and the label are null rather than zero or empty.
    QVERIFY(plain->appliedPromotionId.isNull() && plain->appliedPromotionTierDiscountId.isNull());
    QVERIFY(plain->promotionLabel.isNull());

    // The tier id may be given as text or as a number and finds the same tier.
    const auto offer = getPaymentOrderSummaryFromCourse(course, "11", kNow);
    QVERIFY(offer);
    QCOMPARE(offer->basePrice.paisa(), 99900);
    QCOMPARE(offer->finalPrice.paisa(), 66933);
    // 999 minus 669.33 leaves a saving of 329.67, which is 32967 paisa.
    QCOMPARE(offer->savingsAmount.paisa(), 32967);
    QCOMPARE(offer->promotionLabel.toString(), "Offer 4");
    QCOMPARE(offer->appliedPromotionId.toInt(), 4);
    // The applied tier discount id is the row's id, 5, not the promotion's id, 4.
    QCOMPARE(offer->appliedPromotionTierDiscountId.toInt(), 5);
    QCOMPARE(offer->toJson().value("finalPrice").toDouble(), 669.33);

    // Once the promotion has ended the summary is the base price again.
    const auto ended = getPaymentOrderSummaryFromCourse(course, 11, kNow.addSecs(61));
    QCOMPARE(ended->finalPrice.paisa(), 99900);
    QVERIFY(ended->appliedPromotionId.isNull());

    // An unknown tier and a null tier id both give no summary.
    QVERIFY(!getPaymentOrderSummaryFromCourse(course, 12, kNow));
    QVERIFY(!getPaymentOrderSummaryFromCourse(course, QJsonValue::Null, kNow));
}

// 1 day, 2 hours, 3 minutes and 4 seconds is 93784 seconds. The day count is shown only when at
// least a full day is left. Reaching the end exactly already counts as expired.
void TstPricing::countdownText_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expired");
    const qint64 left = ((1 * 24 + 2) * 60 + 3) * 60 + 4;
    QTest::newRow("1d 02:03:04") << iso(kNow.addSecs(left)) << "1d 02:03:04" << false;
    QTest::newRow("under a day") << iso(kNow.addSecs(2 * 3600 + 3 * 60 + 4)) << "02:03:04" << false;
    QTest::newRow("blank instead of T") << kNow.addSecs(left).toString("yyyy-MM-dd HH:mm:ss") + "Z"
                                        << "1d 02:03:04" << false;
    QTest::newRow("blank and short offset") << kNow.addSecs(65).toString("yyyy-MM-dd HH:mm:ss") + "+00"
                                            << "00:01:05" << false;
    QTest::newRow("at the end") << iso(kNow) << "00:00:00" << true;
    QTest::newRow("passed") << iso(kNow.addSecs(-5)) << "00:00:00" << true;
    // An empty end time shows zeros but is not expired. An unreadable one shows dashes.
    QTest::newRow("no end time") << ""
                                 << "00:00:00" << false;
    QTest::newRow("unreadable") << "next week"
                                << "--:--:--" << false;
}

void TstPricing::countdownText()
{
    QFETCH(QString, end);
    QFETCH(QString, text);
    QFETCH(bool, expired);
    // Now is passed as milliseconds since the epoch, so the same call can be checked at any
    // instant.
    const CountdownParts p = countdownAt(end, kNow.toMSecsSinceEpoch());
    QCOMPARE(p.text, text);
    QCOMPARE(p.expired, expired);
}

// A ManualClock becomes the global clock, so the countdown reads its time and advance moves that
// time forward.
void TstPricing::countdownTicksOnTheClock()
{
    ManualClock clock(kNow.toMSecsSinceEpoch());
    // This must stay set until the countdown below is destroyed. Resetting it after the inner
    // scope means no later test keeps a pointer to this stack clock.
    Clock::setInstance(&clock);
    {
        PromotionCountdown countdown;
        QSignalSpy ticks(&countdown, &PromotionCountdown::tick);
        // Setting the end time updates the text at once, before any tick.
        countdown.setEndTime(iso(kNow.addSecs(3)));
        QCOMPARE(countdown.text(), "00:00:03");
        QCOMPARE(countdown.seconds(), 3);
        clock.advance(1000);
        QCOMPARE(countdown.text(), "00:00:02");
        clock.advance(2000);
        QCOMPARE(countdown.text(), "00:00:00");
        QVERIFY(countdown.expired());
        const qsizetype afterEnd = ticks.size();
        // Once expired, the countdown stops. Five more seconds of clock time must add no tick
        // signals.
        clock.advance(5000); // stopped: no more ticks
        QCOMPARE(ticks.size(), afterEnd);

        // setEndTime must log exactly this warning for an unreadable date, and QTest fails the
        // test if it does not.
        QTest::ignoreMessage(QtWarningMsg, "[useCountdown] Invalid date: tomorrow");
        countdown.setEndTime("tomorrow");
        QCOMPARE(countdown.text(), "--:--:--");
    }
    Clock::setInstance(nullptr);
}

// The tests run under a QCoreApplication with no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstPricing)
#include "tst_pricing.moc"
