#pragma once

#include "CourseRecords.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvana::courses {

// The settings screen's "Subscription" card.
struct SubscriptionSummary {
    QString title;
    QString subtitle;
    bool isLoading = false;
};
// `rows`/`pendingCount` absent: not loaded (or failed).
SubscriptionSummary subscriptionSummary(const std::optional<QList<EnrollmentRecord>> &rows,
    const std::optional<int> &pendingCount, bool loading, const QDateTime &now);

// The card opens "My Learning Access" when not loading and there is at least one enrollment row.
bool opensLearningAccess(bool loading, const std::optional<QList<EnrollmentRecord>> &rows);

// One row of "My Learning Access".
struct LearningAccessRow {
    QString caption; // "Verified Enrollment"
    QString title; // plain string, else English, else "Untitled Course"
    QString badge; // "Expiring Soon" or "Active"
    QString memberSince; // "March 5, 2026"
    QString fullAccessUntil; // empty without an expiry
};
QList<LearningAccessRow> learningAccessRows(const QList<EnrollmentRecord> &rows, const QDateTime &now);
QString learningAccessHeader(int count); // "You have access to <n> premium course(s)"
QString learningAccessEmptyText(bool loading);
// "March 5, 2026"
QString longEnglishDate(const QDateTime &dt);

} // namespace korvana::courses
