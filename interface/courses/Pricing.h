#pragma once

// Prices, promotions and their texts, shared by the catalogue, the course screen, the checkout and the
// home feed. Money is exact: whole paisa (hundredths of a rupee), never binary floating point, so the
// client's amounts are the ones the service recomputes when it checks a payment.

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace korvana::courses {

// An amount of rupees held as whole paisa.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromPaisa(qint64 paisa) { return Money(paisa); }
    // The number as the service wrote it: its shortest decimal text, half a paisa up (5.025 → 5.03).
    static Money fromDouble(double rupees);
    // A JSON number or numeric text; anything else is nothing.
    static std::optional<Money> fromJson(const QJsonValue &value);

    constexpr qint64 paisa() const { return m_paisa; }
    double toDouble() const { return double(m_paisa) / 100.0; }
    // A JSON number that prints as the exact decimal (669.33).
    QJsonValue toJson() const { return toDouble(); }
    // "669.33", "669.3", "669": the exact decimal, no grouping.
    QString decimalText() const;

    friend constexpr bool operator==(Money a, Money b) { return a.m_paisa == b.m_paisa; }
    friend constexpr auto operator<=>(Money a, Money b) { return a.m_paisa <=> b.m_paisa; }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_paisa - b.m_paisa); }

private:
    constexpr explicit Money(qint64 paisa)
        : m_paisa(paisa)
    {
    }
    qint64 m_paisa = 0;
};

// Digits grouped by thousands (1,234,567.5) or by lakhs (12,34,567.5); decimals only when present.
QString groupThousands(Money amount);
QString groupLakhs(Money amount);

// `formatPrice`: "Rs. " and the amount grouped by thousands.
QString formatPrice(Money amount);

// One discount row's rule: a percentage of the price, or rupees off (any other type).
struct DiscountRule {
    bool percentage = false;
    qint64 value = 0; // ten-thousandths of a percent or of a rupee (numeric columns have two decimals)
    static DiscountRule fromRow(const QJsonObject &row);
};

// `applyPromotionDiscount`: the price after one row, two decimals with half a paisa up, never below 0.
Money applyPromotionDiscount(Money price, const DiscountRule &rule);
Money applyPromotionDiscount(Money price, const QJsonObject &row);
double applyPromotionDiscount(double price, const QJsonObject &row);

// A pricing tier read once from its row.
struct PricingTier {
    QJsonValue id;
    QString key; // the id as text: the key of a context's tiers
    QString courseKey;
    QJsonValue label; // localised text
    Money price;
    std::optional<Money> originalPrice;
    qint64 durationDays = 0;
    bool isActive = false;

    static PricingTier fromJson(const QJsonObject &row);
    static QList<PricingTier> listFromJson(const QJsonArray &rows);
};

// A discount row with its embedded promotion, read once: its liveness, its rule and the tier it lowers.
struct PromotionRow {
    QJsonObject row;
    QJsonObject promotion; // empty when the row has none
    QString tierKey;
    DiscountRule rule;
    bool promotionActive = false;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<double> maxUses;
    double usesCount = 0;

    bool liveAt(qint64 msSinceEpoch) const;
    static PromotionRow fromJson(const QJsonObject &row);
    // The rows live at `now`, in row order; the others are not read further.
    static QList<PromotionRow> liveFromJson(const QJsonArray &rows, const QDateTime &now);
};

// `isPromotionRowActive`: active, started, not ended (both ends included) and uses left.
bool isPromotionRowActive(const QJsonObject &promotion, const QDateTime &now);
// `filterValidPromotionRows`: the rows whose embedded promotion exists and is live.
QJsonArray filterValidPromotionRows(const QJsonArray &rows, const QDateTime &now);
// `mapBestTierDiscountRows`: tier id → its best live row (lowest price, the earlier among equals), for
// the tiers where that row has a promotion and saves more than nothing. Rows must already be live.
QHash<QString, QJsonObject> mapBestTierDiscountRows(const QJsonArray &tiers, const QJsonArray &liveRows);
// `selectSoonestEndingBannerPromotion`: the live promotion that ends first (empty when none).
QJsonObject selectSoonestEndingBannerPromotion(const QJsonArray &liveRows);

// `TierPromotion`: the resolved best promotion of one tier.
struct TierPromotion {
    QString tierKey; // the tier it lowers
    QJsonValue tierDiscountId;
    QJsonValue promotionId;
    QString discountType;
    QJsonValue discountValue;
    Money basePrice;
    Money finalPrice;
    Money savingsAmount;
    QJsonValue promotionTitle; // localised text ({} when the promotion's title is not an object)
    QString endAt;

    QJsonObject toJson() const;
    static TierPromotion fromJson(const QJsonObject &o);
};
// `buildResolvedTierPromotions`.
QHash<QString, TierPromotion> buildResolvedTierPromotions(
    const QJsonArray &tiers, const QHash<QString, QJsonObject> &bestRows);

// The banner of a promotion context: the live promotion that ends first.
struct PromotionBanner {
    QJsonValue id;
    QJsonValue title; // localised texts
    QJsonValue description;
    QString imageUrl; // public address; empty without an image
    QJsonValue endAt;
};

// `PromotionContext` of a course: the banner and the resolved promotion of each tier that has one (in
// tier order). Kept as JSON ({banner, byTierId}) only where a course is cached as JSON.
struct PromotionContext {
    PromotionBanner banner;
    QList<TierPromotion> byTierId;

    const TierPromotion *forTier(const QString &tierKey) const;
    const TierPromotion *forTier(const QJsonValue &tierId) const;
    QJsonObject toJson() const;
    // None for null or anything but a context object.
    static std::optional<PromotionContext> fromJson(const QJsonValue &value);
};

// Steps 2–5 of `fetchCoursePromotionContext` over one course's tiers and its live rows; none without a
// live promotion that saves something.
std::optional<PromotionContext> promotionContextOf(
    const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows);
// The same as JSON, or null: the form a cached course holds.
QJsonValue promotionContextFrom(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now);
// The contexts of many courses from one read of their tiers and live rows (a page of the catalogue or
// of the home feed): course id → context, for the courses with a live offer.
QHash<QString, PromotionContext> promotionContextsByCourse(
    const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows);
// The courses (ids as text) with an active tier whose best live row saves something: the catalogue's
// offer flags.
QSet<QString> coursesWithLiveOffers(const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows);
QSet<QString> coursesWithLiveOffers(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now);
// `resolveBestPromoForCourse`: the default tier's entry, else the largest saving (the lower tier id
// among equals), else none.
std::optional<TierPromotion> resolveBestPromoForCourse(
    const PromotionContext &context, const QJsonValue &defaultTierId);
std::optional<TierPromotion> resolveBestPromoForCourse(const QJsonObject &byTierId, const QJsonValue &defaultTierId);
// The tier promotion of one tier in a context (JSON) or none.
std::optional<TierPromotion> tierPromotionOf(const QJsonValue &promotionContext, const QJsonValue &tierId);

// `calculatePricingInfo`: a tier's price texts, with or without its promotion.
struct PricingInfo {
    bool hasDiscount = false;
    qint64 discountPercentage = 0;
    QString formattedPrice;
    QString formattedOriginalPrice; // empty unless discounted
    QString formattedMonthlyPrice;
    QJsonObject toJson() const;
};
PricingInfo calculatePricingInfo(const PricingTier &tier, const TierPromotion *promotion);
PricingInfo calculatePricingInfo(const QJsonObject &tier, const std::optional<TierPromotion> &promotion = {});

// `formatPromoBadgeLabel`: "33% off", or "Save Rs. 1,00,000" grouped by lakhs.
QString formatPromoBadgeLabel(const QString &discountType, const QJsonValue &discountValue);

// `OrderSummary` of a tier purchase.
struct OrderSummary {
    Money basePrice;
    Money finalPrice;
    Money savingsAmount;
    QJsonValue promotionLabel; // the promotion's English title, or null
    QJsonValue appliedPromotionId; // null without a promotion
    QJsonValue appliedPromotionTierDiscountId;
    QJsonObject toJson() const;
};
// The order summary of one tier with its promotion (none: the base price). A promotion that has ended
// by `now` is left out.
OrderSummary orderSummaryOf(const PricingTier &tier, const TierPromotion *promotion, const QDateTime &now);
// `getPaymentOrderSummaryFromCourse`: from a course's `pricing_tiers` and `promotion_context`; none when
// the tier is not among them. A promotion that is no longer live at `now` is left out.
std::optional<OrderSummary> getPaymentOrderSummaryFromCourse(
    const QJsonObject &course, const QJsonValue &tierId, const QDateTime &now);

// Round half up of a non-negative fraction n / d (d > 0), as the interface's rounding of percentages.
qint64 roundHalfUp(qint64 numerator, qint64 denominator);

} // namespace korvana::courses
