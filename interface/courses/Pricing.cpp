#include "Pricing.h"

#include "CourseRecords.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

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
    if (value.isDouble()) {
        // Most amounts have no more decimals than kept: exact without going through text.
        static constexpr double kScales[] = { 1, 10, 100, 1000, 10000 };
        const double v = value.toDouble();
        const double scaled = v * kScales[scale];
        if (std::abs(scaled) < 1e15) {
            const double rounded = std::nearbyint(scaled);
            if (std::abs(scaled - rounded) < 1e-7 * std::max(1.0, std::abs(scaled)) && rounded / kScales[scale] == v)
                return qint64(rounded);
        }
        return parseDecimal(shortestText(v), scale);
    }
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

int digits(const QChar *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = p[i].unicode() - '0';
        if (d < 0 || d > 9)
            return -1;
        v = v * 10 + d;
    }
    return v;
}

// Milliseconds since the epoch of a service timestamp. The service's own forms ("2026-03-05T10:00:00Z",
// "…+00:00", "2026-03-05 10:00:00.123+00") are read directly, being read for every discount row of a
// page; anything else goes through the general reader.
std::optional<qint64> timestampMs(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    if (n >= 20 && p[4] == QLatin1Char('-') && p[7] == QLatin1Char('-')
        && (p[10] == QLatin1Char('T') || p[10] == QLatin1Char(' ')) && p[13] == QLatin1Char(':')
        && p[16] == QLatin1Char(':')) {
        const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), sec = digits(p + 17, 2);
        qsizetype i = 19;
        int ms = 0;
        if (i < n && p[i] == QLatin1Char('.')) {
            int scale = 100;
            for (++i; i < n && p[i].isDigit(); ++i) {
                ms += (p[i].unicode() - '0') * scale;
                scale /= 10;
            }
        }
        int offsetMin = 0;
        bool zone = false;
        if (i < n && p[i] == QLatin1Char('Z') && i + 1 == n) {
            zone = true;
        } else if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-'))) {
            const int sign = p[i] == QLatin1Char('-') ? -1 : 1;
            const qsizetype rest = n - i - 1;
            const int oh = rest >= 2 ? digits(p + i + 1, 2) : -1;
            int om = 0;
            if (rest == 5 && p[i + 3] == QLatin1Char(':'))
                om = digits(p + i + 4, 2);
            else if (rest == 4)
                om = digits(p + i + 3, 2);
            else if (rest != 2)
                om = -1;
            if (oh >= 0 && om >= 0) {
                zone = true;
                offsetMin = sign * (oh * 60 + om);
            }
        }
        if (zone && y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60
            && sec >= 0 && sec < 61) {
            const QDate date(y, mo, d);
            if (date.isValid()) {
                const qint64 days = date.toJulianDay() - 2440588; // 1970-01-01
                return ((days * 24 + h) * 60 + mi - offsetMin) * 60'000LL + sec * 1000LL + ms;
            }
        }
    }
    const auto dt = parseTimestamp(value);
    return dt ? std::optional<qint64>(dt->toMSecsSinceEpoch()) : std::nullopt;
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

namespace {

// A promotion's liveness fields, read once.
struct PromotionView {
    bool exists = false;
    bool active = false;
    std::optional<qint64> startMs;
    std::optional<qint64> endMs;
    std::optional<double> maxUses;
    double usesCount = 0;

    explicit PromotionView(const QJsonObject &p)
    {
        exists = !p.isEmpty();
        QJsonValue start, end;
        // One pass over the keys: looking each up by name costs a search per key.
        for (auto it = p.constBegin(); it != p.constEnd(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("is_active"))
                active = it.value().toBool(false);
            else if (key == QLatin1String("start_at"))
                start = it.value();
            else if (key == QLatin1String("end_at"))
                end = it.value();
            else if (key == QLatin1String("max_uses") && it.value().isDouble())
                maxUses = it.value().toDouble();
            else if (key == QLatin1String("uses_count"))
                usesCount = it.value().toDouble();
        }
        if (active) {
            startMs = timestampMs(start);
            endMs = timestampMs(end);
        }
    }
    bool liveAt(qint64 at) const
    {
        return exists && active && startMs && endMs && *startMs <= at && at <= *endMs
            && !(maxUses && usesCount >= *maxUses);
    }
};

// A discount row read once: what choosing the best row of a tier needs.
struct RowView {
    QJsonObject row;
    QJsonObject promotion;
    QString tierId;
    DiscountRule rule;
    std::optional<qint64> endMs;
};

// The live rows among `rows` at `at`, in row order.
QList<RowView> liveRowViews(const QJsonArray &rows, qint64 at)
{
    QList<RowView> out;
    out.reserve(rows.size());
    for (const QJsonValue &v : rows) {
        RowView r;
        r.row = v.toObject();
        r.promotion = embeddedObject(r.row.value(QLatin1String("promotions")));
        const PromotionView p(r.promotion);
        if (!p.liveAt(at))
            continue;
        r.tierId = idKey(r.row.value(QLatin1String("course_pricing_tier_id")));
        r.rule = DiscountRule::fromRow(r.row);
        r.endMs = p.endMs;
        out.append(std::move(r));
    }
    return out;
}

// Rows taken as live (already filtered by the caller).
QList<RowView> rowViews(const QJsonArray &rows)
{
    QList<RowView> out;
    out.reserve(rows.size());
    for (const QJsonValue &v : rows) {
        RowView r;
        r.row = v.toObject();
        r.promotion = embeddedObject(r.row.value(QLatin1String("promotions")));
        r.tierId = idKey(r.row.value(QLatin1String("course_pricing_tier_id")));
        r.rule = DiscountRule::fromRow(r.row);
        r.endMs = timestampMs(r.promotion.value(QLatin1String("end_at")));
        out.append(std::move(r));
    }
    return out;
}

struct TierView {
    QJsonObject tier;
    QString id;
    QString courseId;
    Money price;
};

QList<TierView> tierViews(const QJsonArray &tiers, bool activeOnly)
{
    QList<TierView> out;
    out.reserve(tiers.size());
    for (const QJsonValue &v : tiers) {
        TierView t;
        t.tier = v.toObject();
        if (activeOnly && !t.tier.value(QLatin1String("is_active")).toBool(false))
            continue;
        t.id = idKey(t.tier.value(QLatin1String("id")));
        if (t.id.isEmpty())
            continue;
        t.courseId = idKey(t.tier.value(QLatin1String("course_id")));
        t.price = tierPrice(t.tier);
        out.append(std::move(t));
    }
    return out;
}

// Tier id → index of its best row in `live`: the lowest price, the earlier among equals; only when that
// row has its promotion and saves more than nothing.
QHash<QString, qsizetype> bestRows(const QList<TierView> &tiers, const QList<RowView> &live)
{
    QHash<QString, QList<qsizetype>> byTier;
    for (qsizetype i = 0; i < live.size(); ++i)
        byTier[live.at(i).tierId].append(i);
    QHash<QString, qsizetype> out;
    for (const TierView &t : tiers) {
        const auto it = byTier.constFind(t.id);
        if (it == byTier.constEnd())
            continue;
        qsizetype best = -1;
        Money bestPrice;
        for (qsizetype i : *it) {
            const Money discounted = applyPromotionDiscount(t.price, live.at(i).rule);
            if (best < 0 || discounted < bestPrice) {
                best = i;
                bestPrice = discounted;
            }
        }
        if (best < 0 || live.at(best).promotion.isEmpty() || (t.price - bestPrice).paisa() <= 0)
            continue;
        out.insert(t.id, best);
    }
    return out;
}

qsizetype soonestEnding(const QList<RowView> &live)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < live.size(); ++i) {
        const RowView &r = live.at(i);
        if (r.promotion.isEmpty() || !r.endMs)
            continue;
        if (best < 0 || *r.endMs < *live.at(best).endMs)
            best = i;
    }
    return best;
}

TierPromotion resolved(const TierView &t, const RowView &r)
{
    TierPromotion out;
    out.tierDiscountId = r.row.value(QLatin1String("id"));
    out.promotionId = r.row.value(QLatin1String("promotion_id"));
    if (out.promotionId.isUndefined() || out.promotionId.isNull())
        out.promotionId = r.promotion.value(QLatin1String("id"));
    out.discountType = r.row.value(QLatin1String("discount_type")).toString();
    out.discountValue = r.row.value(QLatin1String("discount_value"));
    out.basePrice = t.price;
    out.finalPrice = applyPromotionDiscount(t.price, r.rule);
    out.savingsAmount = out.basePrice - out.finalPrice;
    const QJsonValue title = r.promotion.value(QLatin1String("title"));
    out.promotionTitle = title.isObject() ? title : QJsonValue(QJsonObject());
    out.endAt = r.promotion.value(QLatin1String("end_at")).toString();
    return out;
}

QJsonValue contextOf(const QList<TierView> &tiers, const QList<RowView> &live)
{
    if (live.isEmpty())
        return QJsonValue::Null;
    const QHash<QString, qsizetype> best = bestRows(tiers, live);
    if (best.isEmpty())
        return QJsonValue::Null;
    const qsizetype bannerIndex = soonestEnding(live);
    if (bannerIndex < 0)
        return QJsonValue::Null;
    const QJsonObject banner = live.at(bannerIndex).promotion;
    QJsonObject byTierId;
    for (const TierView &t : tiers) {
        const auto it = best.constFind(t.id);
        if (it != best.constEnd())
            byTierId.insert(t.id, resolved(t, live.at(*it)).toJson());
    }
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

} // namespace

bool isPromotionRowActive(const QJsonObject &p, const QDateTime &now)
{
    return PromotionView(p).liveAt(now.toMSecsSinceEpoch());
}

QJsonArray filterValidPromotionRows(const QJsonArray &rows, const QDateTime &now)
{
    QJsonArray out;
    for (const RowView &r : liveRowViews(rows, now.toMSecsSinceEpoch()))
        out.append(r.row);
    return out;
}

QHash<QString, QJsonObject> mapBestTierDiscountRows(const QJsonArray &tiers, const QJsonArray &liveRows)
{
    const QList<RowView> live = rowViews(liveRows);
    QHash<QString, QJsonObject> out;
    const QHash<QString, qsizetype> best = bestRows(tierViews(tiers, false), live);
    for (auto it = best.constBegin(); it != best.constEnd(); ++it)
        out.insert(it.key(), live.at(it.value()).row);
    return out;
}

QJsonObject selectSoonestEndingBannerPromotion(const QJsonArray &liveRows)
{
    const QList<RowView> live = rowViews(liveRows);
    const qsizetype i = soonestEnding(live);
    return i < 0 ? QJsonObject() : live.at(i).promotion;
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
    for (const TierView &t : tierViews(tiers, false)) {
        const auto it = bestRows.constFind(t.id);
        if (it == bestRows.constEnd())
            continue;
        const QList<RowView> one = rowViews(QJsonArray { *it });
        out.insert(t.id, resolved(t, one.first()));
    }
    return out;
}

QJsonValue promotionContextFrom(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    return contextOf(tierViews(tiers, false), liveRowViews(discountRows, now.toMSecsSinceEpoch()));
}

QHash<QString, QJsonValue> promotionContextsByCourse(
    const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    const QList<TierView> allTiers = tierViews(tiers, false);
    const QList<RowView> live = liveRowViews(discountRows, now.toMSecsSinceEpoch());
    QHash<QString, QString> courseOfTier;
    QHash<QString, QList<TierView>> tiersByCourse;
    for (const TierView &t : allTiers) {
        courseOfTier.insert(t.id, t.courseId);
        tiersByCourse[t.courseId].append(t);
    }
    QHash<QString, QList<RowView>> liveByCourse;
    for (const RowView &r : live)
        liveByCourse[courseOfTier.value(r.tierId)].append(r);
    QHash<QString, QJsonValue> out;
    for (auto it = tiersByCourse.constBegin(); it != tiersByCourse.constEnd(); ++it) {
        const QJsonValue context = contextOf(*it, liveByCourse.value(it.key()));
        if (!context.isNull())
            out.insert(it.key(), context);
    }
    return out;
}

QSet<QString> coursesWithLiveOffers(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    const QList<TierView> active = tierViews(tiers, true);
    const QHash<QString, qsizetype> best = bestRows(active, liveRowViews(discountRows, now.toMSecsSinceEpoch()));
    QSet<QString> out;
    for (const TierView &t : active) {
        if (best.contains(t.id))
            out.insert(t.courseId);
    }
    return out;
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
