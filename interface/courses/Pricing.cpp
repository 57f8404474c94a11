#include "Pricing.h"

#include "CourseRecords.h"

#include <QLocale>

#include <algorithm>

namespace korvana::courses {

namespace {

// A decimal text ("-12.3456", "5.025", "1e3" is not one) in units of 10^-scale, the digit after the
// last kept one rounding half up (away from zero for negatives, which never reach money here).
std::optional<qint64> parseDecimal(QString text, int scale)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')) {
        negative = text.front() == QLatin1Char('-');
        text.remove(0, 1);
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    if (whole.size() > 15)
        return std::nullopt;
    qint64 units = 0;
    for (QChar c : whole) {
        if (!c.isDigit())
            return std::nullopt;
        units = units * 10 + c.digitValue();
    }
    for (int i = 0; i < scale; ++i) {
        const int digit = i < frac.size() ? frac.at(i).digitValue() : 0;
        if (digit < 0)
            return std::nullopt;
        units = units * 10 + digit;
    }
    for (qsizetype i = scale; i < frac.size(); ++i) {
        if (!frac.at(i).isDigit())
            return std::nullopt;
    }
    if (frac.size() > scale && frac.at(scale).digitValue() >= 5)
        ++units;
    return negative ? -units : units;
}

QString shortestText(double v)
{
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

std::optional<qint64> decimalUnits(const QJsonValue &value, int scale)
{
    if (value.isDouble())
        return parseDecimal(shortestText(value.toDouble()), scale);
    if (value.isString())
        return parseDecimal(value.toString(), scale);
    return std::nullopt;
}

// "1234567" grouped: first group of `first` digits from the right, then groups of `rest`.
QString groupDigits(const QString &digits, int first, int rest)
{
    QString out;
    int n = int(digits.size());
    int group = first;
    int count = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (count == group) {
            out.prepend(QLatin1Char(','));
            count = 0;
            group = rest;
        }
        out.prepend(digits.at(i));
        ++count;
    }
    return out;
}

QString grouped(Money amount, int first, int rest)
{
    const qint64 p = amount.paisa();
    const qint64 abs = p < 0 ? -p : p;
    QString text = groupDigits(QString::number(abs / 100), first, rest);
    const qint64 cents = abs % 100;
    if (cents % 10 != 0)
        text += QLatin1Char('.') + QString::number(cents).rightJustified(2, QLatin1Char('0'));
    else if (cents != 0)
        text += QLatin1Char('.') + QString::number(cents / 10);
    return p < 0 ? QLatin1Char('-') + text : text;
}

QString idKey(const QJsonValue &id)
{
    return idText(id);
}

Money tierPrice(const QJsonObject &tier)
{
    return Money::fromJson(tier.value(QLatin1String("price"))).value_or(Money());
}

} // namespace

Money Money::fromDouble(double rupees)
{
    return Money(parseDecimal(shortestText(rupees), 2).value_or(0));
}

std::optional<Money> Money::fromJson(const QJsonValue &value)
{
    const auto units = decimalUnits(value, 2);
    if (!units)
        return std::nullopt;
    return Money(*units);
}

QString Money::decimalText() const
{
    return grouped(*this, 1000, 1000);
}

QString groupThousands(Money amount)
{
    return grouped(amount, 3, 3);
}

QString groupLakhs(Money amount)
{
    return grouped(amount, 3, 2);
}

QString formatPrice(Money amount)
{
    return QStringLiteral("Rs. ") + groupThousands(amount);
}

qint64 roundHalfUp(qint64 numerator, qint64 denominator)
{
    if (denominator <= 0)
        return 0;
    if (numerator < 0)
        return -((-numerator * 2 + denominator - 1) / (2 * denominator)); // half toward +∞, as Math.round
    return (numerator * 2 + denominator) / (2 * denominator);
}

DiscountRule DiscountRule::fromRow(const QJsonObject &row)
{
    DiscountRule r;
    r.percentage = row.value(QLatin1String("discount_type")).toString() == QLatin1String("percentage");
    r.value = decimalUnits(row.value(QLatin1String("discount_value")), 4).value_or(0);
    return r;
}

Money applyPromotionDiscount(Money price, const DiscountRule &rule)
{
    qint64 result = 0;
    if (rule.percentage) {
        // price × (1 − value/100), with value in ten-thousandths of a percent: × (10^6 − value) / 10^6.
        const qint64 numerator = price.paisa() * (1'000'000 - rule.value);
        result = numerator <= 0 ? 0 : roundHalfUp(numerator, 1'000'000);
    } else {
        // price − value, value in ten-thousandths of a rupee = hundredths of a paisa.
        const qint64 hundredths = price.paisa() * 100 - rule.value;
        result = hundredths <= 0 ? 0 : roundHalfUp(hundredths, 100);
    }
    return Money::fromPaisa(std::max<qint64>(0, result));
}

Money applyPromotionDiscount(Money price, const QJsonObject &row)
{
    return applyPromotionDiscount(price, DiscountRule::fromRow(row));
}

double applyPromotionDiscount(double price, const QJsonObject &row)
{
    return applyPromotionDiscount(Money::fromDouble(price), row).toDouble();
}

bool isPromotionRowActive(const QJsonObject &p, const QDateTime &now)
{
    if (p.isEmpty() || !p.value(QLatin1String("is_active")).toBool(false))
        return false;
    const auto start = parseTimestamp(p.value(QLatin1String("start_at")));
    const auto end = parseTimestamp(p.value(QLatin1String("end_at")));
    if (!start || !end || *start > now || now > *end)
        return false;
    const QJsonValue max = p.value(QLatin1String("max_uses"));
    if (max.isDouble() && p.value(QLatin1String("uses_count")).toDouble() >= max.toDouble())
        return false;
    return true;
}

QJsonArray filterValidPromotionRows(const QJsonArray &rows, const QDateTime &now)
{
    QJsonArray out;
    for (const QJsonValue &v : rows) {
        const QJsonObject promo = embeddedObject(v.toObject().value(QLatin1String("promotions")));
        if (isPromotionRowActive(promo, now))
            out.append(v);
    }
    return out;
}

QHash<QString, QJsonObject> mapBestTierDiscountRows(const QJsonArray &tiers, const QJsonArray &liveRows)
{
    QHash<QString, QJsonObject> out;
    for (const QJsonValue &tv : tiers) {
        const QJsonObject tier = tv.toObject();
        const QString tierId = idKey(tier.value(QLatin1String("id")));
        if (tierId.isEmpty())
            continue;
        const Money price = tierPrice(tier);
        std::optional<QJsonObject> best;
        Money bestPrice;
        for (const QJsonValue &rv : liveRows) {
            const QJsonObject row = rv.toObject();
            if (idKey(row.value(QLatin1String("course_pricing_tier_id"))) != tierId)
                continue;
            const Money discounted = applyPromotionDiscount(price, row);
            if (!best || discounted < bestPrice) {
                best = row;
                bestPrice = discounted;
            }
        }
        if (!best || embeddedObject(best->value(QLatin1String("promotions"))).isEmpty())
            continue;
        if ((price - bestPrice).paisa() <= 0)
            continue;
        out.insert(tierId, *best);
    }
    return out;
}

QJsonObject selectSoonestEndingBannerPromotion(const QJsonArray &liveRows)
{
    QJsonObject best;
    std::optional<QDateTime> bestEnd;
    for (const QJsonValue &rv : liveRows) {
        const QJsonObject promo = embeddedObject(rv.toObject().value(QLatin1String("promotions")));
        const auto end = parseTimestamp(promo.value(QLatin1String("end_at")));
        if (promo.isEmpty() || !end)
            continue;
        if (!bestEnd || *end < *bestEnd) {
            best = promo;
            bestEnd = end;
        }
    }
    return best;
}

QJsonObject TierPromotion::toJson() const
{
    return QJsonObject {
        { QStringLiteral("tierDiscountId"), tierDiscountId },
        { QStringLiteral("promotionId"), promotionId },
        { QStringLiteral("discountType"), discountType },
        { QStringLiteral("discountValue"), discountValue },
        { QStringLiteral("basePrice"), basePrice.toJson() },
        { QStringLiteral("finalPrice"), finalPrice.toJson() },
        { QStringLiteral("savingsAmount"), savingsAmount.toJson() },
        { QStringLiteral("promotionTitle"), promotionTitle },
        { QStringLiteral("endAt"), endAt },
    };
}

TierPromotion TierPromotion::fromJson(const QJsonObject &o)
{
    TierPromotion t;
    t.tierDiscountId = o.value(QLatin1String("tierDiscountId"));
    t.promotionId = o.value(QLatin1String("promotionId"));
    t.discountType = o.value(QLatin1String("discountType")).toString();
    t.discountValue = o.value(QLatin1String("discountValue"));
    t.basePrice = Money::fromJson(o.value(QLatin1String("basePrice"))).value_or(Money());
    t.finalPrice = Money::fromJson(o.value(QLatin1String("finalPrice"))).value_or(Money());
    t.savingsAmount = Money::fromJson(o.value(QLatin1String("savingsAmount"))).value_or(Money());
    t.promotionTitle = o.value(QLatin1String("promotionTitle"));
    t.endAt = o.value(QLatin1String("endAt")).toString();
    return t;
}

QHash<QString, TierPromotion> buildResolvedTierPromotions(
    const QJsonArray &tiers, const QHash<QString, QJsonObject> &bestRows)
{
    QHash<QString, TierPromotion> out;
    for (const QJsonValue &tv : tiers) {
        const QJsonObject tier = tv.toObject();
        const QString tierId = idKey(tier.value(QLatin1String("id")));
        const auto it = bestRows.constFind(tierId);
        if (it == bestRows.constEnd())
            continue;
        const QJsonObject &row = *it;
        const QJsonObject promo = embeddedObject(row.value(QLatin1String("promotions")));
        TierPromotion t;
        t.tierDiscountId = row.value(QLatin1String("id"));
        t.promotionId = row.value(QLatin1String("promotion_id"));
        if (t.promotionId.isUndefined() || t.promotionId.isNull())
            t.promotionId = promo.value(QLatin1String("id"));
        t.discountType = row.value(QLatin1String("discount_type")).toString();
        t.discountValue = row.value(QLatin1String("discount_value"));
        t.basePrice = tierPrice(tier);
        t.finalPrice = applyPromotionDiscount(t.basePrice, row);
        t.savingsAmount = t.basePrice - t.finalPrice;
        const QJsonValue title = promo.value(QLatin1String("title"));
        t.promotionTitle = title.isObject() ? title : QJsonValue(QJsonObject());
        t.endAt = promo.value(QLatin1String("end_at")).toString();
        out.insert(tierId, t);
    }
    return out;
}

QJsonValue promotionContextFrom(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    const QJsonArray live = filterValidPromotionRows(discountRows, now);
    if (live.isEmpty())
        return QJsonValue::Null;
    const QHash<QString, QJsonObject> best = mapBestTierDiscountRows(tiers, live);
    if (best.isEmpty())
        return QJsonValue::Null;
    const QJsonObject banner = selectSoonestEndingBannerPromotion(live);
    if (banner.isEmpty())
        return QJsonValue::Null;
    QJsonObject byTierId;
    const auto resolved = buildResolvedTierPromotions(tiers, best);
    for (auto it = resolved.constBegin(); it != resolved.constEnd(); ++it)
        byTierId.insert(it.key(), it->toJson());
    const QString imagePath = banner.value(QLatin1String("image_path")).toString();
    return QJsonObject {
        { QStringLiteral("banner"),
            QJsonObject {
                { QStringLiteral("id"), banner.value(QLatin1String("id")) },
                { QStringLiteral("title"), banner.value(QLatin1String("title")) },
                { QStringLiteral("description"), banner.value(QLatin1String("description")) },
                { QStringLiteral("imageUrl"),
                    imagePath.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(getPublicImageUrl(imagePath)) },
                { QStringLiteral("endAt"), banner.value(QLatin1String("end_at")) },
            } },
        { QStringLiteral("byTierId"), byTierId },
    };
}

std::optional<TierPromotion> resolveBestPromoForCourse(const QJsonObject &byTierId, const QJsonValue &defaultTierId)
{
    const QString defaultKey = idKey(defaultTierId);
    if (!defaultKey.isEmpty() && byTierId.value(defaultKey).isObject())
        return TierPromotion::fromJson(byTierId.value(defaultKey).toObject());
    std::optional<TierPromotion> best;
    for (auto it = byTierId.constBegin(); it != byTierId.constEnd(); ++it) {
        const TierPromotion t = TierPromotion::fromJson(it.value().toObject());
        if (!best || t.savingsAmount > best->savingsAmount)
            best = t;
    }
    return best;
}

std::optional<TierPromotion> tierPromotionOf(const QJsonValue &promotionContext, const QJsonValue &tierId)
{
    const QJsonValue entry
        = promotionContext.toObject().value(QLatin1String("byTierId")).toObject().value(idKey(tierId));
    if (!entry.isObject())
        return std::nullopt;
    return TierPromotion::fromJson(entry.toObject());
}

QJsonObject PricingInfo::toJson() const
{
    return QJsonObject {
        { QStringLiteral("hasDiscount"), hasDiscount },
        { QStringLiteral("discountPercentage"), double(discountPercentage) },
        { QStringLiteral("formattedPrice"), formattedPrice },
        { QStringLiteral("formattedOriginalPrice"), formattedOriginalPrice },
        { QStringLiteral("formattedMonthlyPrice"), formattedMonthlyPrice },
    };
}

namespace {

// round(price ÷ (days ÷ 30)) in whole rupees: price × 30 ÷ days.
QString monthlyPrice(Money price, qint64 days)
{
    if (days <= 0)
        return formatPrice(price);
    const qint64 rupees = roundHalfUp(price.paisa() * 30, days * 100);
    return formatPrice(Money::fromPaisa(rupees * 100));
}

} // namespace

PricingInfo calculatePricingInfo(const QJsonObject &tier, const std::optional<TierPromotion> &promotion)
{
    PricingInfo info;
    const qint64 days = qint64(tier.value(QLatin1String("duration_days")).toDouble());
    if (promotion) {
        info.hasDiscount = true;
        if (promotion->discountType == QLatin1String("percentage")) {
            const qint64 value = decimalUnits(promotion->discountValue, 4).value_or(0);
            info.discountPercentage = roundHalfUp(value, 10'000);
        } else if (promotion->basePrice.paisa() > 0) {
            info.discountPercentage = roundHalfUp(promotion->savingsAmount.paisa() * 100, promotion->basePrice.paisa());
        }
        info.formattedPrice = formatPrice(promotion->finalPrice);
        info.formattedOriginalPrice = formatPrice(promotion->basePrice);
        info.formattedMonthlyPrice = monthlyPrice(promotion->finalPrice, days);
        return info;
    }
    const Money price = tierPrice(tier);
    const auto original = Money::fromJson(tier.value(QLatin1String("original_price")));
    info.hasDiscount = original && *original > price;
    if (info.hasDiscount && original->paisa() > 0)
        info.discountPercentage = roundHalfUp((*original - price).paisa() * 100, original->paisa());
    info.formattedPrice = formatPrice(price);
    if (info.hasDiscount)
        info.formattedOriginalPrice = formatPrice(*original);
    info.formattedMonthlyPrice = monthlyPrice(price, days);
    return info;
}

QString formatPromoBadgeLabel(const QString &discountType, const QJsonValue &discountValue)
{
    if (discountType == QLatin1String("percentage"))
        return QString::number(roundHalfUp(decimalUnits(discountValue, 4).value_or(0), 10'000))
            + QStringLiteral("% off");
    return QStringLiteral("Save Rs. ") + groupLakhs(Money::fromJson(discountValue).value_or(Money()));
}

QJsonObject OrderSummary::toJson() const
{
    return QJsonObject {
        { QStringLiteral("basePrice"), basePrice.toJson() },
        { QStringLiteral("finalPrice"), finalPrice.toJson() },
        { QStringLiteral("savingsAmount"), savingsAmount.toJson() },
        { QStringLiteral("promotionLabel"), promotionLabel },
        { QStringLiteral("appliedPromotionId"), appliedPromotionId },
        { QStringLiteral("appliedPromotionTierDiscountId"), appliedPromotionTierDiscountId },
    };
}

std::optional<OrderSummary> getPaymentOrderSummaryFromCourse(
    const QJsonObject &course, const QJsonValue &tierId, const QDateTime &now)
{
    const QString key = idKey(tierId);
    if (key.isEmpty())
        return std::nullopt;
    for (const QJsonValue &tv : course.value(QLatin1String("pricing_tiers")).toArray()) {
        const QJsonObject tier = tv.toObject();
        if (idKey(tier.value(QLatin1String("id"))) != key)
            continue;
        OrderSummary s;
        s.basePrice = tierPrice(tier);
        s.finalPrice = s.basePrice;
        s.promotionLabel = QJsonValue::Null;
        s.appliedPromotionId = QJsonValue::Null;
        s.appliedPromotionTierDiscountId = QJsonValue::Null;
        const auto promo = tierPromotionOf(course.value(QLatin1String("promotion_context")), tierId);
        const auto end = promo ? parseTimestamp(QJsonValue(promo->endAt)) : std::nullopt;
        // A promotion that has ended since the context was read no longer applies.
        if (promo && end && now <= *end) {
            s.finalPrice = applyPromotionDiscount(s.basePrice,
                QJsonObject { { QStringLiteral("discount_type"), promo->discountType },
                    { QStringLiteral("discount_value"), promo->discountValue } });
            s.savingsAmount = s.basePrice - s.finalPrice;
            const QJsonValue title = promo->promotionTitle;
            const QString en
                = title.isObject() ? title.toObject().value(QLatin1String("en")).toString() : title.toString();
            s.promotionLabel = en.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(en);
            s.appliedPromotionId = promo->promotionId;
            s.appliedPromotionTierDiscountId = promo->tierDiscountId;
        }
        return s;
    }
    return std::nullopt;
}

} // namespace korvana::courses
