/*
 * Builds the texts of the settings screen's subscription card and of the learning-access list from
 * enrollment rows. Each function is pure and takes the current time as an argument, so access
 * validity and the expiring-soon badge are judged against the now the caller passes. Access itself
 * is decided by hasValidEnrollmentAccess; these functions only count, filter and label.
 */
#include "SubscriptionSummary.h"

#include "AccessRules.h"

#include <QLocale>

namespace korvana::courses {

SubscriptionSummary subscriptionSummary(const std::optional<QList<EnrollmentRecord>> &rows,
    const std::optional<int> &pendingCount, bool loading, const QDateTime &now)
{
    // Loading wins over any data already present. Otherwise a missing rows list or a missing
    // pending count falls back to the free-access card.
    if (loading)
        return { QStringLiteral("Loading..."), QStringLiteral("Checking subscription..."), true };
    if (!rows || !pendingCount)
        return { QStringLiteral("Free Access"), QStringLiteral("Enroll in a course to get started"), false };
    int n = 0;
    for (const EnrollmentRecord &r : *rows) {
        if (hasValidEnrollmentAccess(r.is_active, r.expiry_date, now))
            ++n;
    }
    const int p = *pendingCount;
    // Active enrollments outrank pending payments. For example, 2 active and 1 pending gives
    // Premium with "2 Active, 1 Pending", while 0 active and 3 pending gives "3 Pending Payments".
    if (n > 0) {
        QString subtitle = QStringLiteral("%1 Active").arg(n);
        if (p > 0)
            subtitle += QStringLiteral(", %1 Pending").arg(p);
        return { QStringLiteral("Premium"), subtitle, false };
    }
    if (p > 0)
        return { QStringLiteral("Pending Verification"),
            QString::number(p) + QStringLiteral(" Pending ")
                + (p == 1 ? QStringLiteral("Payment") : QStringLiteral("Payments")),
            false };
    return { QStringLiteral("Free Access"), QStringLiteral("Enroll in a course to get started"), false };
}

bool opensLearningAccess(bool loading, const std::optional<QList<EnrollmentRecord>> &rows)
{
    // Any row opens the list, even one whose access has lapsed.
    return !loading && rows && !rows->isEmpty();
}

QString longEnglishDate(const QDateTime &dt)
{
    // The locale is fixed to US English whatever the system locale is. The date is taken after
    // conversion to local time, so a timestamp near midnight UTC can show as the neighbouring day.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(dt.toLocalTime().date(), QStringLiteral("MMMM d, yyyy"));
}

QList<LearningAccessRow> learningAccessRows(const QList<EnrollmentRecord> &rows, const QDateTime &now)
{
    QList<LearningAccessRow> out;
    for (const EnrollmentRecord &r : rows) {
        if (!r.is_active || !hasValidEnrollmentAccess(r.is_active, r.expiry_date, now))
            continue;
        LearningAccessRow row;
        row.caption = QStringLiteral("Verified Enrollment");
        const QJsonValue title = r.course.value(QLatin1String("title"));
        row.title = title.isString() ? title.toString() : title.toObject().value(QLatin1String("en")).toString();
        if (row.title.isEmpty())
            row.title = QStringLiteral("Untitled Course");
        row.badge = isEnrollmentExpiringSoon(r.expiry_date, EXPIRING_SOON_WINDOW_MS, now)
            ? QStringLiteral("Expiring Soon")
            : QStringLiteral("Active");
        if (r.enrollment_date)
            row.memberSince = longEnglishDate(*r.enrollment_date);
        if (r.expiry_date)
            row.fullAccessUntil = longEnglishDate(*r.expiry_date);
        out << row;
    }
    return out;
}

QString learningAccessHeader(int count)
{
    return QStringLiteral("You have access to %1 premium course%2")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString learningAccessEmptyText(bool loading)
{
    return loading ? QStringLiteral("Loading enrollments...") : QStringLiteral("No active enrollments found.");
}

} // namespace korvana::courses
