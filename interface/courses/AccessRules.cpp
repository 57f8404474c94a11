/*
 * Implements the access rules as functions of their inputs and a `now` taken from the program's
 * clock, so tests can move expiry with a manual clock. Every enrollment check goes through
 * hasValidEnrollmentAccess. The row-based readings return an AccessState whose value is false
 * while its data loads. contentAccess and examAccess then combine those readings.
 */
#include "AccessRules.h"

#include "Clock.h"

namespace korvana::courses {

QDateTime accessNow()
{
    return Clock::instance().now();
}

bool hasValidEnrollmentAccess(bool isActive, const std::optional<QDateTime> &expiryDate, const QDateTime &now)
{
    if (!isActive)
        return false;
    if (!expiryDate)
        return true;
    // An expiry exactly at now gives no access, matching isEnrollmentExpired, which counts
    // equality as expired.
    return *expiryDate > now;
}

bool isEnrollmentExpired(const std::optional<QDateTime> &expiryDate, const QDateTime &now)
{
    return expiryDate && *expiryDate <= now;
}

bool isEnrollmentExpiringSoon(const std::optional<QDateTime> &expiryDate, qint64 windowMs, const QDateTime &now)
{
    if (!expiryDate)
        return false;
    // With now at 1 Jan 00:00 and a 7-day window, an expiry of 5 Jan is soon, while one exactly at
    // 8 Jan 00:00 is not, because both bounds are exclusive.
    return now < *expiryDate && *expiryDate < now.addMSecs(windowMs);
}

AccessState enrolledFromRows(
    const QList<EnrollmentRecord> &rows, const QJsonValue &courseId, bool rowsLoading, const QDateTime &now)
{
    // While loading, the value is false even if the rows present would grant access.
    if (rowsLoading)
        return { false, true };
    // Both ids go through idText, so the course is matched by its text form.
    const QString wanted = idText(courseId);
    for (const EnrollmentRecord &r : rows) {
        if (idText(r.courseId()) == wanted && hasValidEnrollmentAccess(r.is_active, r.expiry_date, now))
            return { true, false };
    }
    return { false, false };
}

bool isInEnrolledList(const QList<EnrolledCourse> &enrolled, const QJsonValue &courseId)
{
    const QString wanted = idText(courseId);
    for (const EnrolledCourse &c : enrolled) {
        if (idText(c.id) == wanted)
            return true;
    }
    return false;
}

bool keepsEnrolledRow(const QJsonObject &row, const QDateTime &now)
{
    const QJsonValue active = row.value(QLatin1String("is_active"));
    // The read filters on is_active already; a row that does not say so counts as active.
    const bool isActive = active.isUndefined() || (active.isBool() && active.toBool());
    return hasValidEnrollmentAccess(isActive, parseTimestamp(row.value(QLatin1String("expiry_date"))), now);
}

bool enrollmentStatusCounts(EnrollmentStatus status)
{
    return status == EnrollmentStatus::Enrolled;
}

AccessState adminFromProfile(const std::optional<QJsonObject> &profile, bool profileLoading)
{
    if (profileLoading)
        return { false, true };
    // A missing profile or any role other than exactly "admin" gives false.
    return { profile && profile->value(QLatin1String("role")).toString() == QLatin1String("admin"), false };
}

AccessState contentAccess(const AccessState &admin, const AccessState &enrolled)
{
    // The value can already be true while the other reading is still loading.
    return { admin.value || enrolled.value, admin.isLoading || enrolled.isLoading };
}

bool isContentItemLocked(const AccessState &access, bool itemIsFree)
{
    // Nothing is locked while loading, e.g. {false, true} leaves the item open.
    return !access.isLoading && !access.value && !itemIsFree;
}

AccessState anyActiveEnrollment(const QList<EnrollmentRecord> &rows, bool rowsLoading, const QDateTime &now)
{
    if (rowsLoading)
        return { false, true };
    for (const EnrollmentRecord &r : rows) {
        if (hasValidEnrollmentAccess(r.is_active, r.expiry_date, now))
            return { true, false };
    }
    return { false, false };
}

ExamAccess examAccess(bool examIsFree, const AccessState &admin, const AccessState &anyEnrollment)
{
    ExamAccess a;
    // Loading is reported apart from the reason: a free exam has access with reason "free" even
    // while the other readings load.
    a.isLoading = admin.isLoading || anyEnrollment.isLoading;
    if (examIsFree) {
        a.hasAccess = true;
        a.reason = QStringLiteral("free");
    } else if (admin.value) {
        a.hasAccess = true;
        a.reason = QStringLiteral("admin");
    } else if (anyEnrollment.value) {
        a.hasAccess = true;
        a.reason = QStringLiteral("enrolled");
    } else {
        a.reason = QStringLiteral("locked");
    }
    return a;
}

bool isPracticeSetOpen(bool isAdmin, bool enrolled, bool setIsFree)
{
    return isAdmin || enrolled || setIsFree;
}

bool showsPurchaseButton(const CourseSummary &course)
{
    return !course.isFree();
}

bool showsDailyQuota(bool courseIsFree, bool quotaIsUnlimited)
{
    return courseIsFree && !quotaIsUnlimited;
}

bool hasPaymentAwaitingVerification(bool enrolled, const QJsonValue &courseId, const QSet<QString> &pendingCourseIds)
{
    return !enrolled && pendingCourseIds.contains(idText(courseId));
}

bool isHierarchyNodeOpen(const QJsonObject &node)
{
    const QJsonValue v = node.value(QLatin1String("is_accessible"));
    return v.isBool() && v.toBool();
}

bool isSubjectiveLocked(const QJsonValue &isFree, bool onPastPaper, bool hasContentAccess)
{
    // Only an explicit false locks by flag; a missing or non-bool is_free does not.
    const bool lockedByFlag = isFree.isBool() && !isFree.toBool();
    return lockedByFlag || (onPastPaper && !hasContentAccess);
}

} // namespace korvana::courses
