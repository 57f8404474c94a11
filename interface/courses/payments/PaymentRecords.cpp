/*
 * Turns payment rows from the backend into records ready for display. fromJson reads a row, using
 * defaults for missing money and currency; toJson adds derived texts such as the status badge,
 * formatted amount, date and proof URLs; paymentHistory runs each row through both. The remaining
 * helpers give status badges, count texts, distinct pending course ids, and the storage paths and
 * URLs of proof screenshots that the upload in the payment queries also uses.
 */
#include "PaymentRecords.h"

#include "CourseRecords.h"
#include "SupabaseClient.h"

#include <QLocale>
#include <QSet>
#include <QUrl>

namespace korvana::courses {

// An unknown status is shown as its raw text in a neutral tone, so "disputed" gives the label
// disputed.
PaymentStatusBadge paymentStatusBadge(const QString &status)
{
    static const QHash<QString, PaymentStatusBadge> badges {
        { QStringLiteral("pending_verification"), { QStringLiteral("Pending"), QStringLiteral("warning") } },
        { QStringLiteral("completed"), { QStringLiteral("Completed"), QStringLiteral("success") } },
        { QStringLiteral("failed"), { QStringLiteral("Failed"), QStringLiteral("error") } },
        { QStringLiteral("refunded"), { QStringLiteral("Refunded"), QStringLiteral("warning") } },
        { QStringLiteral("cancelled"), { QStringLiteral("Cancelled"), QStringLiteral("neutral") } },
        { QStringLiteral("rejected"), { QStringLiteral("Rejected"), QStringLiteral("error") } },
    };
    return badges.value(status, PaymentStatusBadge { status, QStringLiteral("neutral") });
}

// Every count except 1 takes the plural: 0 gives "0 payments found" and 1 gives "1 payment found".
QString paymentCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" payment") + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" found");
}

// Gives the currency, a space, then the amount as groupThousands formats it.
QString moneyText(const QString &currency, Money amount)
{
    return currency + QLatin1Char(' ') + groupThousands(amount);
}

// True when the row names a promotion, or when it has a positive discount even without one. A null
// or absent promotion with a zero or negative discount counts as no offer.
bool PaymentRecord::offerApplied() const
{
    return !(applied_promotion_id.isNull() || applied_promotion_id.isUndefined()) || discount_amount.paisa() > 0;
}

// A missing or unreadable amount or discount becomes a default Money. The currency keeps the
// record's own default unless the row has a non-empty one.
PaymentRecord PaymentRecord::fromJson(const QJsonObject &row)
{
    PaymentRecord p;
    p.id = row.value(QLatin1String("id"));
    p.status = row.value(QLatin1String("status")).toString();
    p.amount = Money::fromJson(row.value(QLatin1String("amount"))).value_or(Money());
    const QString currency = row.value(QLatin1String("currency")).toString();
    if (!currency.isEmpty())
        p.currency = currency;
    p.discount_amount = Money::fromJson(row.value(QLatin1String("discount_amount"))).value_or(Money());
    p.applied_promotion_id = row.value(QLatin1String("applied_promotion_id"));
    p.payment_screenshot_path = row.value(QLatin1String("payment_screenshot_path")).toString();
    p.verification_notes = row.value(QLatin1String("verification_notes")).toString();
    p.created_at = row.value(QLatin1String("created_at")).toString();
    p.course = embeddedObject(row.value(QLatin1String("course")));
    return p;
}

// Adds display fields beside the raw ones. An undefined promotion id is written as null so the key
// is always present, and the date is shown in local time as "MMM d, yyyy" in US English, or empty
// if the timestamp does not parse. Any nonzero discount gets a "… off" text, and notes are shown
// only for rejected payments that have them.
QJsonObject PaymentRecord::toJson() const
{
    const PaymentStatusBadge badge = paymentStatusBadge(status);
    const auto created = parseTimestamp(QJsonValue(created_at));
    const QString imagePath = course.value(QLatin1String("image_path")).toString();
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("status"), status },
        { QStringLiteral("amount"), amount.toJson() },
        { QStringLiteral("currency"), currency },
        { QStringLiteral("discount_amount"), discount_amount.toJson() },
        { QStringLiteral("applied_promotion_id"),
            applied_promotion_id.isUndefined() ? QJsonValue() : applied_promotion_id },
        { QStringLiteral("payment_screenshot_path"), payment_screenshot_path },
        { QStringLiteral("verification_notes"), verification_notes },
        { QStringLiteral("created_at"), created_at },
        { QStringLiteral("course"), course },
        { QStringLiteral("statusLabel"), badge.label },
        { QStringLiteral("statusTone"), badge.tone },
        { QStringLiteral("amountText"), moneyText(currency, amount) },
        { QStringLiteral("dateText"),
            created ? QLocale(QLocale::English, QLocale::UnitedStates)
                          .toString(created->toLocalTime().date(), QStringLiteral("MMM d, yyyy"))
                    : QString() },
        { QStringLiteral("screenshotUrl"), paymentProofUrl(payment_screenshot_path) },
        { QStringLiteral("screenshotPublicUrl"), paymentProofPublicUrl(payment_screenshot_path) },
        { QStringLiteral("courseImageUrl"), imagePath.isEmpty() ? QString() : getPublicImageUrl(imagePath) },
        { QStringLiteral("offerApplied"), offerApplied() },
        { QStringLiteral("discountText"),
            discount_amount.paisa() != 0 ? moneyText(currency, discount_amount) + QStringLiteral(" off") : QString() },
        { QStringLiteral("showNotes"), status == QLatin1String("rejected") && !verification_notes.isEmpty() },
    };
}

// Each row is read and then re-serialised, giving one display record per input row in the same
// order.
QJsonArray paymentHistory(const QJsonArray &rows)
{
    QJsonArray out;
    for (const QJsonValue &r : rows)
        out.append(PaymentRecord::fromJson(r.toObject()).toJson());
    return out;
}

// Ids are compared by their text form and empty ones are dropped. The first occurrence of each id
// keeps its place and its original JSON value.
QJsonArray pendingCourseIds(const QJsonArray &rows)
{
    QJsonArray out;
    QSet<QString> seen;
    for (const QJsonValue &r : rows) {
        const QJsonValue id = r.toObject().value(QLatin1String("course_id"));
        const QString key = idText(id);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        out.append(id);
    }
    return out;
}

namespace {

QString objectUrl(const QString &route, const QString &path)
{
    if (path.isEmpty())
        return {};
    QString encoded;
    for (const QString &segment : path.split(QLatin1Char('/')))
        encoded += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(segment));
    return supabase().url().toString(QUrl::StripTrailingSlash) + QStringLiteral("/storage/v1/object/") + route
        + QStringLiteral("/payment") + encoded;
}

} // namespace

QString paymentProofUrl(const QString &path)
{
    return objectUrl(QStringLiteral("authenticated"), path);
}

QString paymentProofPublicUrl(const QString &path)
{
    return objectUrl(QStringLiteral("public"), path);
}

// The millisecond stamp keeps successive uploads by the same user under distinct names, which
// matters because the upload never overwrites.
QString paymentScreenshotPath(const QString &userId, qint64 epochMs)
{
    return QStringLiteral("screenshots/%1_pmt_%2.jpg").arg(userId).arg(epochMs);
}

} // namespace korvana::courses
