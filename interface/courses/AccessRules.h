#pragma once

// Who may open what. Every feature decides access with these rules and no others; `now` defaults to
// the program's clock.

#include "CourseRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

namespace korvana::courses {

constexpr qint64 EXPIRING_SOON_WINDOW_MS = 604'800'000; // 7 days

QDateTime accessNow(); // Clock::instance().now()

// 1. Active, and either no expiry or an expiry later than now.
bool hasValidEnrollmentAccess(
    bool isActive, const std::optional<QDateTime> &expiryDate, const QDateTime &now = accessNow());
// 2. An expiry at or before now.
bool isEnrollmentExpired(const std::optional<QDateTime> &expiryDate, const QDateTime &now = accessNow());
// 3. now < expiry < now + window (both bounds exclusive).
bool isEnrollmentExpiringSoon(const std::optional<QDateTime> &expiryDate, qint64 windowMs = EXPIRING_SOON_WINDOW_MS,
    const QDateTime &now = accessNow());

// A reading of access that may still be loading.
struct AccessState {
    bool value = false;
    bool isLoading = false;
};

// 4a. `useEnrolled`: some enrollment row of the course passes rule 1 (false while the rows load).
AccessState enrolledFromRows(const QList<EnrollmentRecord> &rows, const QJsonValue &courseId, bool rowsLoading,
    const QDateTime &now = accessNow());
// 4b. `useIsEnrolled`: the enrolled-courses list holds the course.
bool isInEnrolledList(const QList<EnrolledCourse> &enrolled, const QJsonValue &courseId);
// The enrolled-courses list keeps the active rows passing rule 1 at the time of the read.
bool keepsEnrolledRow(const QJsonObject &row, const QDateTime &now = accessNow());
// 4c. `useEnrollmentStatus` as the practice set-up reads it: only the value true counts.
enum class EnrollmentStatus { Unknown, Loading, Enrolled, NotEnrolled };
bool enrollmentStatusCounts(EnrollmentStatus status);

// 5. `useIsAdmin`: the profile's role is "admin".
AccessState adminFromProfile(const std::optional<QJsonObject> &profile, bool profileLoading);

// 6. `useContentAccess`: admin or enrolled (4a); loading while either loads.
AccessState contentAccess(const AccessState &admin, const AccessState &enrolled);
// An item under content access: open with access or when the item is free; locked only once access is
// known (not loading) and does not hold.
bool isContentItemLocked(const AccessState &access, bool itemIsFree = false);

// 7. `useHasAnyActiveEnrollment`: some row passes rule 1, whatever its course.
AccessState anyActiveEnrollment(
    const QList<EnrollmentRecord> &rows, bool rowsLoading, const QDateTime &now = accessNow());

// 8. `useExamAccess`, first match wins: free → "free"; admin → "admin"; rule 7 → "enrolled"; else "locked".
struct ExamAccess {
    bool hasAccess = false;
    QString reason; // "free", "admin", "enrolled", "locked"
    bool isLoading = false;
};
ExamAccess examAccess(bool examIsFree, const AccessState &admin, const AccessState &anyEnrollment);

// 9. A practice set is open for an admin, an enrolled user (4a) or when the set is free.
bool isPracticeSetOpen(bool isAdmin, bool enrolled, bool setIsFree);

// 10. A free course shows no purchase button; its course screen shows the daily quota unless unlimited.
bool showsPurchaseButton(const CourseSummary &course);
bool showsDailyQuota(bool courseIsFree, bool quotaIsUnlimited);

// 11. A payment awaits verification: not enrolled, and the course is among the pending course payments.
bool hasPaymentAwaitingVerification(bool enrolled, const QJsonValue &courseId, const QSet<QString> &pendingCourseIds);

// 12. A hierarchy node is open exactly when the server's `is_accessible` is true.
bool isHierarchyNodeOpen(const QJsonObject &node);

// 13. A subjective question is locked when its delivered `is_free` is false; on a past paper's written
// questions also without content access.
bool isSubjectiveLocked(const QJsonValue &isFree, bool onPastPaper = false, bool hasContentAccess = true);

} // namespace korvana::courses
