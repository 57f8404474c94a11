/*
 * Computes course prices and promotions in exact integers: money in paisa, discount values in
 * ten-thousandths, times in milliseconds. JSON numbers and texts are read without floating-point
 * drift. Discount rows are filtered to live ones and matched to tiers by id text. For each tier
 * the row giving the lowest saving price is kept. The kept rows form a PromotionContext of
 * per-tier TierPromotions, plus a banner from the soonest-ending live promotion, and this context
 * round-trips through JSON inside the course detail. Display and checkout code read the context to
 * produce prices, percentages, labels and order summaries.
 */
#include "Pricing.h"

#include "CourseRecords.h"

#include <QLocale>

#include <algorithm>
#include <numeric>
#include <vector>
#include <cmath>

namespace korvana::courses {

namespace {

// A decimal text ("-12.3456", "5.025", "1e3" is not one) in units of 10^-scale, the digit after the
// last kept one rounding half up (away from zero for negatives, which never reach money here).
std::optional<qint64> parseDecimal(QString text, int scale)
{
    // Surrounding whitespace is allowed and one leading sign is accepted. After that only digits
    // and a single dot may appear; a second dot is refused as a non-digit.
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
    // A bare sign, "." or "-." has no digits and is refused, while ".5" and "5." are accepted.
    if (whole.isEmpty() && frac.isEmpty())
        return std::nullopt;
    // A whole part longer than 15 digits is refused before any value is built from it.
    if (whole.size() > 15)
        return std::nullopt;
    qint64 units = 0;
    for (QChar c : whole) {
        if (!c.isDigit())
            return std::nullopt;
        units = units * 10 + c.digitValue();
    }
    // Exactly `scale` fraction digits are taken, padded with zeros: "5.2" at scale 2 gives 520.
    for (int i = 0; i < scale; ++i) {
        const int digit = i < frac.size() ? frac.at(i).digitValue() : 0;
        if (digit < 0)
            return std::nullopt;
        units = units * 10 + digit;
    }
    // Digits past the kept ones must still be digits, although only the first of them affects
    // rounding.
    for (qsizetype i = scale; i < frac.size(); ++i) {
        if (!frac.at(i).isDigit())
            return std::nullopt;
    }
    // Rounding looks only at the first dropped digit. "5.025" at scale 2 reads 502 and the 5
    // raises it to 503; "5.0249" stays 502.
    if (frac.size() > scale && frac.at(scale).digitValue() >= 5)
        ++units;
    return negative ? -units : units;
}

QString shortestText(double v)
{
    // Gives the shortest fixed-notation text that reads back as the same double: 0.1 gives "0.1",
    // not its long binary expansion.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

std::optional<qint64> decimalUnits(const QJsonValue &value, int scale)
{
    if (value.isDouble()) {
        // Most amounts have no more decimals than kept: exact without going through text.
        static constexpr double kScales[] = { 1, 10, 100, 1000, 10000 };
        const double v = value.toDouble();
        const double scaled = v * kScales[scale];
        // For 12.34 at scale 2, the scaled value is about 1234 and rounds to 1234, and 1234 / 100
        // equals 12.34, so 1234 is returned. For 0.125, the scaled 12.5 is not near an integer, so
        // the text path gives 13.
        if (std::abs(scaled) < 1e15) {
            const double rounded = std::nearbyint(scaled);
            // Both tests must pass: the scaled value lies within a relative 1e-7 of an integer,
            // and dividing back restores exactly the original double.
            if (std::abs(scaled - rounded) < 1e-7 * std::max(1.0, std::abs(scaled)) && rounded / kScales[scale] == v)
                return qint64(rounded);
        }
        return parseDecimal(shortestText(v), scale);
    }
    // Strings are parsed as decimal text. Null, bool, missing and every other type give no value.
    if (value.isString())
        return parseDecimal(value.toString(), scale);
    return std::nullopt;
}

// `prefix` and the amount: the whole rupees grouped from the right, the first group of `first` digits and
// then groups of `rest`; decimals only when present. Written backwards into a buffer (texts for every
// tier of a page are made at once).
QString grouped(Money amount, int first, int rest, QLatin1String prefix = {})
{
    const qint64 p = amount.paisa();
    // Whole rupees and paisa are taken as magnitudes so the sign is written only once, at the
    // front.
    quint64 whole = p < 0 ? quint64(-(p / 100)) : quint64(p / 100);
    const int cents = int(p < 0 ? -(p % 100) : p % 100);
    char16_t buf[64];
    int pos = 64;
    // Trailing zero paisa are dropped: 50 paisa prints ".5", 5 paisa prints ".05" and 0 paisa
    // prints no decimal part.
    if (cents % 10 != 0)
        buf[--pos] = char16_t(u'0' + cents % 10);
    if (cents != 0) {
        buf[--pos] = char16_t(u'0' + cents / 10);
        buf[--pos] = u'.';
    }
    // The first comma comes after `first` digits and then every `rest` digits. 1234567 with 3 and
    // 2 gives "12,34,567"; with 3 and 3 it gives "1,234,567".
    int count = 0;
    int group = first;
    // The loop runs at least once, so a zero amount still prints "0".
    do {
        if (count == group) {
            buf[--pos] = u',';
            count = 0;
            group = rest;
        }
        buf[--pos] = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++count;
    } while (whole != 0);
    if (p < 0)
        buf[--pos] = u'-';
    QString out;
    out.reserve(prefix.size() + 64 - pos);
    // The prefix goes before the minus sign, as in "Rs. -1.5".
    out.append(prefix);
    out.append(reinterpret_cast<const QChar *>(buf + pos), 64 - pos);
    return out;
}

// Returns the value of `n` ASCII digits starting at `p`, or -1 if any character is not a digit.
// Callers check the positions before passing them in.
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
    // The fixed positions of date, T or space, and time are checked first. At least 20 characters
    // are needed, so a zone or a fraction must follow the seconds.
    if (n >= 20 && p[4] == QLatin1Char('-') && p[7] == QLatin1Char('-')
        && (p[10] == QLatin1Char('T') || p[10] == QLatin1Char(' ')) && p[13] == QLatin1Char(':')
        && p[16] == QLatin1Char(':')) {
        const int y = digits(p, 4), mo = digits(p + 5, 2), d = digits(p + 8, 2);
        const int h = digits(p + 11, 2), mi = digits(p + 14, 2), sec = digits(p + 17, 2);
        qsizetype i = 19;
        int ms = 0;
        // Fraction digits fill the hundreds, tens and units of milliseconds. Later digits are
        // consumed but add nothing, so ".123456" gives 123.
        if (i < n && p[i] == QLatin1Char('.')) {
            int scale = 100;
            for (++i; i < n && p[i].isDigit(); ++i) {
                ms += (p[i].unicode() - '0') * scale;
                scale /= 10;
            }
        }
        int offsetMin = 0;
        bool zone = false;
        // 'Z' counts as a zone only when it is the last character.
        if (i < n && p[i] == QLatin1Char('Z') && i + 1 == n) {
            zone = true;
        } else if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-'))) {
            // Offsets written "+HH", "+HH:MM" or "+HHMM" are understood. Any other length leaves
            // the zone unknown, and the text goes to the general reader.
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
        // Second 60 passes the range check. An impossible day such as February 30 fails the QDate
        // check and also falls through.
        if (zone && y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60
            && sec >= 0 && sec < 61) {
            const QDate date(y, mo, d);
            if (date.isValid()) {
                const qint64 days = date.toJulianDay() - 2440588; // 1970-01-01
                // For "1970-01-02T00:00:00+01:00": days is 1, giving 24 × 60 − 60 = 1380 minutes.
                // That is 82 800 000 ms, 23 hours after the epoch.
                return ((days * 24 + h) * 60 + mi - offsetMin) * 60'000LL + sec * 1000LL + ms;
            }
        }
    }
    // Every other form, and every text the fast path rejects, goes to parseTimestamp. If that also
    // fails, there is no value.
    const auto dt = parseTimestamp(value);
    return dt ? std::optional<qint64>(dt->toMSecsSinceEpoch()) : std::nullopt;
}

QString idKey(const QJsonValue &id)
{
    return idText(id);
}

Money tierPrice(const QJsonObject &tier)
{
    // A missing or unreadable price becomes a default Money instead of rejecting the tier.
    return Money::fromJson(tier.value(QLatin1String("price"))).value_or(Money());
}

} // namespace

Money Money::fromDouble(double rupees)
{
    // The double is read through its shortest text, so 0.1 + 0.2 (0.30000000000000004) becomes 30
    // paisa. Text that cannot be parsed gives 0.
    return Money(parseDecimal(shortestText(rupees), 2).value_or(0));
}

std::optional<Money> Money::fromJson(const QJsonValue &value)
{
    // Scale 2 makes the units paisa: 12.5 becomes 1250.
    const auto units = decimalUnits(value, 2);
    if (!units)
        return std::nullopt;
    return Money(*units);
}

QString Money::decimalText() const
{
    // A group size of 1000 is never reached, so the text has no separators: 1234567.5 rupees
    // prints "1234567.5".
    return grouped(*this, 1000, 1000);
}

QString groupThousands(Money amount)
{
    return grouped(amount, 3, 3);
}

QString groupLakhs(Money amount)
{
    // Uses Indian grouping: three digits, then pairs, as in "12,34,567".
    return grouped(amount, 3, 2);
}

QString formatPrice(Money amount)
{
    // Uses thousands grouping with the prefix: 99900 paisa gives "Rs. 999" and 123450 paisa gives
    // "Rs. 1,234.5".
    return grouped(amount, 3, 3, QLatin1String("Rs. "));
}

qint64 roundHalfUp(qint64 numerator, qint64 denominator)
{
    // A zero or negative denominator gives 0 and is never divided by.
    if (denominator <= 0)
        return 0;
    // For example, −250/100 gives −2 and −251/100 gives −3.
    if (numerator < 0)
        return -((-numerator * 2 + denominator - 1) / (2 * denominator)); // half toward +∞, as Math.round
    // Computes floor(n/d + 1/2) for non-negative numerators: 250/100 gives (500 + 100) / 200 = 3,
    // and 249/100 gives 2.
    return (numerator * 2 + denominator) / (2 * denominator);
}

DiscountRule DiscountRule::fromRow(const QJsonObject &row)
{
    DiscountRule r;
    // Any discount type other than "percentage" is treated as a fixed amount.
    r.percentage = row.value(QLatin1String("discount_type")).toString() == QLatin1String("percentage");
    // Values are kept at scale 4: 12.5% becomes 125000 and Rs. 50 becomes 500000. An unreadable
    // value becomes 0.
    r.value = decimalUnits(row.value(QLatin1String("discount_value")), 4).value_or(0);
    return r;
}

Money applyPromotionDiscount(Money price, const DiscountRule &rule)
{
    qint64 result = 0;
    if (rule.percentage) {
        // price × (1 − value/100), with value in ten-thousandths of a percent: × (10^6 − value) / 10^6.
        const qint64 numerator = price.paisa() * (1'000'000 - rule.value);
        // A percentage of 100 or more makes the numerator zero or negative, and the price becomes
        // 0.
        result = numerator <= 0 ? 0 : roundHalfUp(numerator, 1'000'000);
    } else {
        // price − value, value in ten-thousandths of a rupee = hundredths of a paisa.
        const qint64 hundredths = price.paisa() * 100 - rule.value;
        // For Rs. 50 off Rs. 999: 9 990 000 − 500 000 = 9 490 000 hundredths, which is 94900
        // paisa. An amount at or above the price gives 0.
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
    // The double price is read through its shortest text, so floating-point noise in the input
    // does not change the rounded result.
    return applyPromotionDiscount(Money::fromDouble(price), row).toDouble();
}

namespace {

// The liveness fields of a promotion record.
void readLiveness(const QJsonObject &p, PromotionRow &out)
{
    out.promotionActive = p.value(QLatin1String("is_active")).toBool(false);
    // An inactive promotion leaves its dates and use counts unset, and that alone makes liveAt
    // false.
    if (!out.promotionActive)
        return;
    out.startMs = timestampMs(p.value(QLatin1String("start_at")));
    out.endMs = timestampMs(p.value(QLatin1String("end_at")));
    const QJsonValue maxUses = p.value(QLatin1String("max_uses"));
    // A max_uses that is not a number means no limit. A missing uses_count reads as 0.
    if (maxUses.isDouble())
        out.maxUses = maxUses.toDouble();
    out.usesCount = p.value(QLatin1String("uses_count")).toDouble();
}

// The rest of a row once it is known to be wanted.
void readRule(PromotionRow &r)
{
    // The tier key is built with the same idKey as PricingTier keys, so rows and tiers are matched
    // by equal text.
    r.tierKey = idKey(r.row.value(QLatin1String("course_pricing_tier_id")));
    r.rule = DiscountRule::fromRow(r.row);
}

// Rows taken as live (already filtered by the caller).
QList<PromotionRow> rowsAsLive(const QJsonArray &rows)
{
    // Only the embedded promotion, its end time and the rule are read. The active flag, start time
    // and use counts stay unset, so these rows serve matching and the banner choice, not liveAt.
    QList<PromotionRow> out;
    out.reserve(rows.size());
    for (const QJsonValue &v : rows) {
        PromotionRow r;
        r.row = v.toObject();
        r.promotion = embeddedObject(r.row.value(QLatin1String("promotions")));
        r.endMs = timestampMs(r.promotion.value(QLatin1String("end_at")));
        readRule(r);
        out.append(std::move(r));
    }
    return out;
}

// Tiers and rows of one computation, by reference: a page is grouped by course without copying its rows.
using TierRefs = std::vector<const PricingTier *>;
using RowRefs = std::vector<const PromotionRow *>;

template<typename T> std::vector<const T *> refsOf(const QList<T> &list)
{
    // The pointers refer to elements of the list. They are valid only while that list lives
    // unchanged.
    std::vector<const T *> out;
    out.reserve(size_t(list.size()));
    for (const T &item : list)
        out.push_back(&item);
    return out;
}

// Position in `rows` of each tier's best row: the lowest price, the earlier among equals; only when that
// row has its promotion and saves more than nothing. -1 for the others. Keys are compared, not hashed:
// short id texts compare faster than they hash, and a page has only a few hundred.
std::vector<qsizetype> bestRowIndexes(const TierRefs &tiers, const RowRefs &rows)
{
    std::vector<qsizetype> out(tiers.size(), -1);
    if (rows.empty())
        return out;
    std::vector<Money> bestPrice(tiers.size());
    // The strict comparison keeps the earlier row when prices tie. Both branches visit each tier's
    // rows in increasing index.
    auto consider = [&](size_t t, size_t i) {
        const Money discounted = applyPromotionDiscount(tiers[t]->price, rows[i]->rule);
        if (out[t] < 0 || discounted < bestPrice[t]) {
            out[t] = qsizetype(i);
            bestPrice[t] = discounted;
        }
    };
    // Up to 8 tiers use a double loop. More tiers are sorted by key, and each row binary-searches
    // for its key. Every tier sharing that key is considered, and an empty key never matches.
    if (tiers.size() <= 8) {
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t t = 0; t < tiers.size(); ++t) {
                if (!tiers[t]->key.isEmpty() && tiers[t]->key == rows[i]->tierKey)
                    consider(t, i);
            }
        }
    } else {
        std::vector<size_t> byKey(tiers.size());
        std::iota(byKey.begin(), byKey.end(), size_t(0));
        std::stable_sort(byKey.begin(), byKey.end(), [&](size_t a, size_t b) { return tiers[a]->key < tiers[b]->key; });
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString &key = rows[i]->tierKey;
            if (key.isEmpty())
                continue;
            auto it = std::lower_bound(
                byKey.begin(), byKey.end(), key, [&](size_t t, const QString &k) { return tiers[t]->key < k; });
            for (; it != byKey.end() && tiers[*it]->key == key; ++it)
                consider(*it, i);
        }
    }
    for (size_t t = 0; t < tiers.size(); ++t) {
        const qsizetype best = out[t];
        // A winner is then dropped when its row has no embedded promotion, or when its price is
        // not below the tier price, as with a 0% rule.
        if (best >= 0 && (rows[size_t(best)]->promotion.isEmpty() || (tiers[t]->price - bestPrice[t]).paisa() <= 0))
            out[t] = -1;
    }
    return out;
}

qsizetype soonestEnding(const RowRefs &live)
{
    qsizetype best = -1;
    for (size_t i = 0; i < live.size(); ++i) {
        const PromotionRow &r = *live[i];
        // The row with the earliest end wins among rows that have both an embedded promotion and
        // an end time. On a tie the first such row wins; the result is -1 when there is none.
        if (r.promotion.isEmpty() || !r.endMs)
            continue;
        if (best < 0 || *r.endMs < *live[size_t(best)]->endMs)
            best = qsizetype(i);
    }
    return best;
}

TierPromotion resolved(const PricingTier &t, const PromotionRow &r)
{
    TierPromotion out;
    out.tierKey = t.key;
    out.tierDiscountId = r.row.value(QLatin1String("id"));
    out.promotionId = r.row.value(QLatin1String("promotion_id"));
    // The row's promotion_id is used, and the embedded promotion's id replaces it when it is
    // missing or null.
    if (out.promotionId.isUndefined() || out.promotionId.isNull())
        out.promotionId = r.promotion.value(QLatin1String("id"));
    out.discountType = r.row.value(QLatin1String("discount_type")).toString();
    out.discountValue = r.row.value(QLatin1String("discount_value"));
    out.basePrice = t.price;
    out.finalPrice = applyPromotionDiscount(t.price, r.rule);
    out.savingsAmount = out.basePrice - out.finalPrice;
    const QJsonValue title = r.promotion.value(QLatin1String("title"));
    // The title is kept only when it is an object; otherwise it becomes an empty object. endAt is
    // empty unless end_at is a string.
    out.promotionTitle = title.isObject() ? title : QJsonValue(QJsonObject());
    out.endAt = r.promotion.value(QLatin1String("end_at")).toString();
    return out;
}

// Integer ids in number order, as a script object lists them; anything else after, as text.
bool tierKeyLess(const QString &a, const QString &b)
{
    // Sorts "2" before "10", "10" before "abc", and "abc" before "abd".
    bool aNumber = false;
    bool bNumber = false;
    const qlonglong an = a.toLongLong(&aNumber);
    const qlonglong bn = b.toLongLong(&bNumber);
    if (aNumber && bNumber)
        return an < bn;
    if (aNumber != bNumber)
        return aNumber;
    return a < b;
}

} // namespace

PricingTier PricingTier::fromJson(const QJsonObject &row)
{
    PricingTier t;
    t.id = row.value(QLatin1String("id"));
    t.key = idKey(t.id);
    t.courseKey = idKey(row.value(QLatin1String("course_id")));
    t.label = row.value(QLatin1String("label"));
    t.price = tierPrice(row);
    t.originalPrice = Money::fromJson(row.value(QLatin1String("original_price")));
    // A fractional day count is truncated. Missing fields give 0, false, or no original price.
    t.durationDays = qint64(row.value(QLatin1String("duration_days")).toDouble());
    t.isActive = row.value(QLatin1String("is_active")).toBool(false);
    return t;
}

QList<PricingTier> PricingTier::listFromJson(const QJsonArray &rows)
{
    QList<PricingTier> out;
    out.reserve(rows.size());
    for (const QJsonValue &v : rows)
        out.append(fromJson(v.toObject()));
    return out;
}

bool PromotionRow::liveAt(qint64 at) const
{
    // Both the start and the end time are required, and both bounds are inclusive. The use limit
    // counts as reached once uses_count equals max_uses.
    return !promotion.isEmpty() && promotionActive && startMs && endMs && *startMs <= at && at <= *endMs
        && !(maxUses && usesCount >= *maxUses);
}

PromotionRow PromotionRow::fromJson(const QJsonObject &row)
{
    PromotionRow r;
    r.row = row;
    r.promotion = embeddedObject(row.value(QLatin1String("promotions")));
    // Reads every field whether or not the row is live, unlike liveFromJson.
    readLiveness(r.promotion, r);
    readRule(r);
    return r;
}

QList<PromotionRow> PromotionRow::liveFromJson(const QJsonArray &rows, const QDateTime &now)
{
    // Applies the same conditions as liveAt, in order of cost. Kept rows stay in input order,
    // which the earlier-row tie rules depend on.
    const qint64 at = now.toMSecsSinceEpoch();
    QList<PromotionRow> out;
    out.reserve(rows.size());
    for (const QJsonValue &v : rows) {
        PromotionRow r;
        r.row = v.toObject();
        r.promotion = embeddedObject(r.row.value(QLatin1String("promotions")));
        // Cheapest tests first: most rows of a page fail before their dates are read.
        if (r.promotion.isEmpty())
            continue;
        r.promotionActive = r.promotion.value(QLatin1String("is_active")).toBool(false);
        if (!r.promotionActive)
            continue;
        const QJsonValue maxUses = r.promotion.value(QLatin1String("max_uses"));
        if (maxUses.isDouble())
            r.maxUses = maxUses.toDouble();
        r.usesCount = r.promotion.value(QLatin1String("uses_count")).toDouble();
        if (r.maxUses && r.usesCount >= *r.maxUses)
            continue;
        r.startMs = timestampMs(r.promotion.value(QLatin1String("start_at")));
        if (!r.startMs || *r.startMs > at)
            continue;
        r.endMs = timestampMs(r.promotion.value(QLatin1String("end_at")));
        if (!r.endMs || at > *r.endMs)
            continue;
        readRule(r);
        out.append(std::move(r));
    }
    return out;
}

bool isPromotionRowActive(const QJsonObject &p, const QDateTime &now)
{
    // `p` is the promotion record itself, not a tier-discount row.
    PromotionRow r;
    r.promotion = p;
    readLiveness(p, r);
    return r.liveAt(now.toMSecsSinceEpoch());
}

QJsonArray filterValidPromotionRows(const QJsonArray &rows, const QDateTime &now)
{
    QJsonArray out;
    for (const PromotionRow &r : PromotionRow::liveFromJson(rows, now))
        out.append(r.row);
    return out;
}

QHash<QString, QJsonObject> mapBestTierDiscountRows(const QJsonArray &tiers, const QJsonArray &liveRows)
{
    const QList<PricingTier> typed = PricingTier::listFromJson(tiers);
    const QList<PromotionRow> live = rowsAsLive(liveRows);
    const std::vector<qsizetype> best = bestRowIndexes(refsOf(typed), refsOf(live));
    QHash<QString, QJsonObject> out;
    for (qsizetype t = 0; t < typed.size(); ++t) {
        // Keys are tier keys and values the chosen raw rows. A tier with no saving row, or with an
        // empty key, is absent.
        if (best[size_t(t)] >= 0 && !typed.at(t).key.isEmpty())
            out.insert(typed.at(t).key, live.at(best[size_t(t)]).row);
    }
    return out;
}

QJsonObject selectSoonestEndingBannerPromotion(const QJsonArray &liveRows)
{
    const QList<PromotionRow> live = rowsAsLive(liveRows);
    const qsizetype i = soonestEnding(refsOf(live));
    // Returns the embedded promotion object of the chosen row, or an empty object when no row has
    // a promotion and an end time.
    return i < 0 ? QJsonObject() : live.at(i).promotion;
}

QJsonObject TierPromotion::toJson() const
{
    // tierKey is not written here: it becomes the key under byTierId in PromotionContext::toJson,
    // and fromJson leaves it for the caller to set.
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
    // Unreadable amounts become a default Money rather than failing the whole entry.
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
    for (const PricingTier &t : PricingTier::listFromJson(tiers)) {
        const auto it = bestRows.constFind(t.key);
        if (it == bestRows.constEnd() || t.key.isEmpty())
            continue;
        // The chosen row is read again as a live row, on the assumption that the caller passed
        // rows that are already live.
        const QList<PromotionRow> one = rowsAsLive(QJsonArray { *it });
        out.insert(t.key, resolved(t, one.first()));
    }
    return out;
}

const TierPromotion *PromotionContext::forTier(const QString &tierKey) const
{
    // An empty key matches nothing. Otherwise the list is scanned in order and the first entry
    // with that key is returned.
    if (tierKey.isEmpty())
        return nullptr;
    for (const TierPromotion &t : byTierId) {
        if (t.tierKey == tierKey)
            return &t;
    }
    return nullptr;
}

const TierPromotion *PromotionContext::forTier(const QJsonValue &tierId) const
{
    return forTier(idKey(tierId));
}

QJsonObject PromotionContext::toJson() const
{
    QJsonObject tiers;
    for (const TierPromotion &t : byTierId)
        tiers.insert(t.tierKey, t.toJson());
    // An empty imageUrl is written as null rather than as an empty string.
    return QJsonObject {
        { QStringLiteral("banner"),
            QJsonObject {
                { QStringLiteral("id"), banner.id },
                { QStringLiteral("title"), banner.title },
                { QStringLiteral("description"), banner.description },
                { QStringLiteral("imageUrl"),
                    banner.imageUrl.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(banner.imageUrl) },
                { QStringLiteral("endAt"), banner.endAt },
            } },
        { QStringLiteral("byTierId"), tiers },
    };
}

std::optional<PromotionContext> PromotionContext::fromJson(const QJsonValue &value)
{
    // Anything but an object gives no context. A missing banner leaves its fields undefined.
    // Entries under byTierId that are not objects are skipped, and the others come back in
    // QJsonObject's sorted key order.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    PromotionContext c;
    const QJsonObject banner = o.value(QLatin1String("banner")).toObject();
    c.banner.id = banner.value(QLatin1String("id"));
    c.banner.title = banner.value(QLatin1String("title"));
    c.banner.description = banner.value(QLatin1String("description"));
    c.banner.imageUrl = banner.value(QLatin1String("imageUrl")).toString();
    c.banner.endAt = banner.value(QLatin1String("endAt"));
    const QJsonObject tiers = o.value(QLatin1String("byTierId")).toObject();
    for (auto it = tiers.constBegin(); it != tiers.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        TierPromotion t = TierPromotion::fromJson(it.value().toObject());
        t.tierKey = it.key();
        c.byTierId.append(std::move(t));
    }
    return c;
}

namespace {

std::optional<PromotionContext> contextOf(const TierRefs &tiers, const RowRefs &liveRows)
{
    if (liveRows.empty())
        return std::nullopt;
    const std::vector<qsizetype> best = bestRowIndexes(tiers, liveRows);
    PromotionContext c;
    for (size_t t = 0; t < tiers.size(); ++t) {
        // Each tier key gets one entry, taken from the first tier that has that key.
        if (best[t] >= 0 && !tiers[t]->key.isEmpty() && !c.forTier(tiers[t]->key))
            c.byTierId.append(resolved(*tiers[t], *liveRows[size_t(best[t])]));
    }
    // A context needs at least one saving tier and a live row with an end time for the banner.
    // Missing either, the result is none.
    if (c.byTierId.isEmpty())
        return std::nullopt;
    const qsizetype bannerIndex = soonestEnding(liveRows);
    if (bannerIndex < 0)
        return std::nullopt;
    const QJsonObject &banner = liveRows[size_t(bannerIndex)]->promotion;
    c.banner.id = banner.value(QLatin1String("id"));
    c.banner.title = banner.value(QLatin1String("title"));
    c.banner.description = banner.value(QLatin1String("description"));
    const QString imagePath = banner.value(QLatin1String("image_path")).toString();
    // imageUrl is filled only when image_path is present; it is built by getPublicImageUrl.
    if (!imagePath.isEmpty())
        c.banner.imageUrl = getPublicImageUrl(imagePath);
    c.banner.endAt = banner.value(QLatin1String("end_at"));
    return c;
}

} // namespace

std::optional<PromotionContext> promotionContextOf(const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows)
{
    return contextOf(refsOf(tiers), refsOf(liveRows));
}

QJsonValue promotionContextFrom(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    const auto context
        = promotionContextOf(PricingTier::listFromJson(tiers), PromotionRow::liveFromJson(discountRows, now));
    // Gives null when no tier has a live row that saves money.
    return context ? QJsonValue(context->toJson()) : QJsonValue(QJsonValue::Null);
}

QHash<QString, PromotionContext> promotionContextsByCourse(
    const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows)
{
    QHash<QString, PromotionContext> out;
    if (liveRows.isEmpty())
        return out;
    // Tiers in course order (tier order kept within a course), and in id order to find a row's course.
    TierRefs byCourse = refsOf(tiers);
    std::stable_sort(byCourse.begin(), byCourse.end(),
        [](const PricingTier *a, const PricingTier *b) { return a->courseKey < b->courseKey; });
    TierRefs byKey = refsOf(tiers);
    std::stable_sort(
        byKey.begin(), byKey.end(), [](const PricingTier *a, const PricingTier *b) { return a->key < b->key; });
    // Each live row with its course, grouped by course in row order.
    std::vector<std::pair<const QString *, const PromotionRow *>> rows;
    rows.reserve(size_t(liveRows.size()));
    for (const PromotionRow &r : liveRows) {
        // Each row takes the course of the first tier, in input order, whose key equals its tier
        // key. Rows whose key matches no tier, or is empty, are dropped.
        const auto it = std::lower_bound(
            byKey.begin(), byKey.end(), r.tierKey, [](const PricingTier *t, const QString &k) { return t->key < k; });
        if (it != byKey.end() && (*it)->key == r.tierKey && !r.tierKey.isEmpty())
            rows.emplace_back(&(*it)->courseKey, &r);
    }
    // The stable sort keeps row order within each course, so bestRowIndexes still prefers the
    // earlier row on ties.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return *a.first < *b.first; });
    RowRefs courseRows;
    TierRefs courseTiers;
    for (size_t i = 0; i < rows.size();) {
        const QString &course = *rows[i].first;
        courseRows.clear();
        for (; i < rows.size() && *rows[i].first == course; ++i)
            courseRows.push_back(rows[i].second);
        // equal_range calls the comparator both as (course, tier) and as (tier, course). The if
        // constexpr picks the right comparison for each order.
        const auto range = std::equal_range(byCourse.begin(), byCourse.end(), course, [](const auto &a, const auto &b) {
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, QString>)
                return a < b->courseKey;
            else
                return a->courseKey < b;
        });
        courseTiers.assign(range.first, range.second);
        auto context = contextOf(courseTiers, courseRows);
        // A course appears only when contextOf finds both a saving tier and a banner row.
        if (context)
            out.insert(course, std::move(*context));
    }
    return out;
}

QSet<QString> coursesWithLiveOffers(const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows)
{
    TierRefs active;
    active.reserve(size_t(tiers.size()));
    for (const PricingTier &t : tiers) {
        // Only active tiers with a key count. Unlike contextOf, no banner row is needed, just a
        // row that saves money.
        if (t.isActive && !t.key.isEmpty())
            active.push_back(&t);
    }
    const std::vector<qsizetype> best = bestRowIndexes(active, refsOf(liveRows));
    QSet<QString> out;
    for (size_t t = 0; t < active.size(); ++t) {
        if (best[t] >= 0)
            out.insert(active[t]->courseKey);
    }
    return out;
}

QSet<QString> coursesWithLiveOffers(const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now)
{
    return coursesWithLiveOffers(PricingTier::listFromJson(tiers), PromotionRow::liveFromJson(discountRows, now));
}

std::optional<TierPromotion> resolveBestPromoForCourse(const PromotionContext &context, const QJsonValue &defaultTierId)
{
    // The default tier's promotion wins whenever it has one.
    if (const TierPromotion *t = context.forTier(defaultTierId))
        return *t;
    const TierPromotion *best = nullptr;
    for (const TierPromotion &t : context.byTierId) {
        // Otherwise the largest saving wins. On equal savings the smaller key by tierKeyLess wins,
        // so tier "2" beats tier "10".
        if (!best || t.savingsAmount > best->savingsAmount
            || (t.savingsAmount == best->savingsAmount && tierKeyLess(t.tierKey, best->tierKey)))
            best = &t;
    }
    return best ? std::optional<TierPromotion>(*best) : std::nullopt;
}

std::optional<TierPromotion> resolveBestPromoForCourse(const QJsonObject &byTierId, const QJsonValue &defaultTierId)
{
    const auto context = PromotionContext::fromJson(QJsonObject { { QStringLiteral("byTierId"), byTierId } });
    // fromJson always returns a context for an object argument, so the dereference holds.
    return resolveBestPromoForCourse(*context, defaultTierId);
}

std::optional<TierPromotion> tierPromotionOf(const QJsonValue &promotionContext, const QJsonValue &tierId)
{
    const QJsonValue entry
        = promotionContext.toObject().value(QLatin1String("byTierId")).toObject().value(idKey(tierId));
    if (!entry.isObject())
        return std::nullopt;
    TierPromotion t = TierPromotion::fromJson(entry.toObject());
    t.tierKey = idKey(tierId);
    return t;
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
    // Zero or negative days show the full price instead of a monthly one.
    if (days <= 0)
        return formatPrice(price);
    // Rs. 999 over 365 days gives 99900 × 30 = 2 997 000. Divided by 36500 that is 82.1, shown as
    // "Rs. 82".
    const qint64 rupees = roundHalfUp(price.paisa() * 30, days * 100);
    return formatPrice(Money::fromPaisa(rupees * 100));
}

} // namespace

PricingInfo calculatePricingInfo(const PricingTier &tier, const TierPromotion *promotion)
{
    PricingInfo info;
    if (promotion) {
        info.hasDiscount = true;
        // A percentage is shown rounded: 12.5 becomes 125000 ÷ 10000, which is 13.
        if (promotion->discountType == QLatin1String("percentage")) {
            const qint64 value = decimalUnits(promotion->discountValue, 4).value_or(0);
            info.discountPercentage = roundHalfUp(value, 10'000);
        } else if (promotion->basePrice.paisa() > 0) {
            // An amount is shown as savings over base: Rs. 50 off Rs. 999 gives 5000 × 100 ÷ 99900
            // = 5.0, shown as 5. A zero base price leaves the percentage unset.
            info.discountPercentage = roundHalfUp(promotion->savingsAmount.paisa() * 100, promotion->basePrice.paisa());
        }
        info.formattedPrice = formatPrice(promotion->finalPrice);
        info.formattedOriginalPrice = formatPrice(promotion->basePrice);
        info.formattedMonthlyPrice = monthlyPrice(promotion->finalPrice, tier.durationDays);
        return info;
    }
    const auto &original = tier.originalPrice;
    // Without a promotion, a discount is shown only when original_price exceeds price. Original
    // 1499 against 999 gives 50000 × 100 ÷ 149900 = 33.4, shown as 33.
    info.hasDiscount = original && *original > tier.price;
    if (info.hasDiscount && original->paisa() > 0)
        info.discountPercentage = roundHalfUp((*original - tier.price).paisa() * 100, original->paisa());
    info.formattedPrice = formatPrice(tier.price);
    if (info.hasDiscount)
        info.formattedOriginalPrice = formatPrice(*original);
    info.formattedMonthlyPrice = monthlyPrice(tier.price, tier.durationDays);
    return info;
}

PricingInfo calculatePricingInfo(const QJsonObject &tier, const std::optional<TierPromotion> &promotion)
{
    return calculatePricingInfo(PricingTier::fromJson(tier), promotion ? &*promotion : nullptr);
}

QString formatPromoBadgeLabel(const QString &discountType, const QJsonValue &discountValue)
{
    // A percentage of 12.5 becomes "13% off".
    if (discountType == QLatin1String("percentage"))
        return QString::number(roundHalfUp(decimalUnits(discountValue, 4).value_or(0), 10'000))
            + QStringLiteral("% off");
    // An amount is read at scale 2 and uses lakh grouping: 100000 becomes "Save Rs. 1,00,000".
    return grouped(Money::fromJson(discountValue).value_or(Money()), 3, 2, QLatin1String("Save Rs. "));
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

OrderSummary orderSummaryOf(const PricingTier &tier, const TierPromotion *promo, const QDateTime &now)
{
    OrderSummary s;
    s.basePrice = tier.price;
    s.finalPrice = s.basePrice;
    s.promotionLabel = QJsonValue::Null;
    s.appliedPromotionId = QJsonValue::Null;
    s.appliedPromotionTierDiscountId = QJsonValue::Null;
    // An end time that cannot be parsed means the promotion is not applied at all.
    const auto end = promo ? parseTimestamp(QJsonValue(promo->endAt)) : std::nullopt;
    // A promotion that has ended since the context was read no longer applies.
    if (promo && end && now <= *end) {
        DiscountRule rule;
        rule.percentage = promo->discountType == QLatin1String("percentage");
        rule.value = decimalUnits(promo->discountValue, 4).value_or(0);
        s.finalPrice = applyPromotionDiscount(s.basePrice, rule);
        s.savingsAmount = s.basePrice - s.finalPrice;
        const QJsonValue title = promo->promotionTitle;
        // An object title gives its "en" field, and a string title is used as it is. An empty
        // result becomes null.
        const QString en = title.isObject() ? title.toObject().value(QLatin1String("en")).toString() : title.toString();
        s.promotionLabel = en.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(en);
        s.appliedPromotionId = promo->promotionId;
        s.appliedPromotionTierDiscountId = promo->tierDiscountId;
    }
    return s;
}

std::optional<OrderSummary> getPaymentOrderSummaryFromCourse(
    const QJsonObject &course, const QJsonValue &tierId, const QDateTime &now)
{
    const QString key = idKey(tierId);
    if (key.isEmpty())
        return std::nullopt;
    // The first tier whose id text equals the requested key is used. The course's stored
    // promotion_context is parsed only then, and no matching tier gives none.
    for (const QJsonValue &tv : course.value(QLatin1String("pricing_tiers")).toArray()) {
        const QJsonObject row = tv.toObject();
        if (idKey(row.value(QLatin1String("id"))) != key)
            continue;
        const auto context = PromotionContext::fromJson(course.value(QLatin1String("promotion_context")));
        return orderSummaryOf(PricingTier::fromJson(row), context ? context->forTier(key) : nullptr, now);
    }
    return std::nullopt;
}

} // namespace korvana::courses
