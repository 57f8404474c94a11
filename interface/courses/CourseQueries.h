#pragma once

// The course queries with their cache keys and freshness, the vote toggle and the access refresh.

#include "CourseRecords.h"
#include "PostgrestBuilder.h"
#include "Pricing.h"
#include "QueryClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QCoroTask>

namespace korvana::courses {

class EnrollmentStatusCache;

constexpr int COURSES_PAGE_SIZE = 50;
constexpr qint64 CATEGORY_TREE_STALE_MS = 1'800'000;
constexpr qint64 CATEGORY_TREE_GC_MS = 3'600'000;
constexpr qint64 PROMOTION_FLAGS_STALE_MS = 300'000;

struct CourseFilters {
    QJsonValue level1CategoryId;
    QJsonValue level2CategoryId;
    QString filterPrice = QStringLiteral("all"); // "all", "free", "paid"
    QString filterStatus = QStringLiteral("all"); // "all", "coming_soon", "available"
    bool includeHidden = false;
    QJsonObject toJson() const;
};

// The arguments of get_courses_v2 for one page; `userId` empty leaves p_user_id out.
QJsonObject coursesRpcArgs(const CourseFilters &filters, int pageIndex, const QString &userId);
// After a full page the next page index is the number of pages loaded; a shorter page ends the list.
QJsonValue nextCoursesPage(const QJsonValue &lastPage, const QJsonArray &allPages);
// `useGetCourses`: ["courses", filters], paged, pages of CourseSummary.
QueryOptions coursesQuery(const CourseFilters &filters);
// `useGetAllComingSoonCourses`: ["courses", "coming-soon"].
QueryOptions comingSoonCoursesQuery();
// `useGetCourseNotices`: ["courses", "notices", courseId]; no row (PGRST116) or no id → [].
QueryOptions courseNoticesQuery(const QString &courseId);
// `useGetCourseStats`: ["course-stats", courseId].
QueryOptions courseStatsQuery(const QString &courseId);
// `useGetEnrolledCourses`: ["enrolled-courses"], active rows passing rule 1 at the time of the read.
QueryOptions enrolledCoursesQuery();
// `useGetEnrollmentDetails`: ["enrollment-details"], newest first.
QueryOptions enrollmentDetailsQuery();
// `useGetCategoryHierarchy`: ["category-hierarchy"], fresh 30 min, kept 60 min.
QueryOptions categoryHierarchyQuery();

// The promotion flags' key part: distinct non-empty ids, sorted, joined with ",".
QString promotionFlagsKeyPart(const QJsonArray &courseIds);
// ["course-promotion-flags-batch", "<ids>"], fresh 5 min, disabled for an empty set.
QueryOptions promotionFlagsQuery(const QJsonArray &courseIds);

// The live discount rows (with their promotions) of these pricing tiers.
PostgrestBuilder promotionDiscountsCall(const QJsonArray &tierIds);
// Course id → whether one of its active tiers gets a best live discount with a saving above zero.
QJsonObject promotionFlags(
    const QJsonArray &courseIds, const QJsonArray &tiers, const QJsonArray &discountRows, const QDateTime &now);
// The same from tiers and live rows already read (a page read once for its flags and its prices).
QJsonObject promotionFlags(
    const QJsonArray &courseIds, const QList<PricingTier> &tiers, const QList<PromotionRow> &liveRows);
QCoro::Task<QJsonObject> fetchCoursePromotionFlagsForCourseIds(QJsonArray courseIds);

// `refreshEnrollmentAccessQueries`: empties the status cache, then invalidates the access families.
void refreshEnrollmentAccessQueries(QueryClient &client, EnrollmentStatusCache &cache);

// `useToggleCourseVote`: optimistic flip in the cached coming-soon list, rolled back on failure; every
// "courses" query invalidated when settled. Throws BackendError ("User not authenticated" without a user).
QCoro::Task<void> toggleCourseVote(QJsonValue courseId, bool hasVoted);
// The optimistic change itself.
QJsonValue flipVote(const QJsonValue &comingSoon, const QJsonValue &courseId, bool hasVoted);

} // namespace korvana::courses
