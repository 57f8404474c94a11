#pragma once

// Payment records as the history and the pending queries read them, with the texts their cards show.

#include "Pricing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvana::courses {

// The badge of a payment status: "Pending" (warning), "Completed" (success), "Failed" (error),
// "Refunded" (warning), "Cancelled" (neutral), "Rejected" (error); any other status as it is (neutral).
struct PaymentStatusBadge {
    QString label;
    QString tone; // "warning", "success", "error", "neutral"
};
PaymentStatusBadge paymentStatusBadge(const QString &status);

// "1 payment found", "3 payments found".
QString paymentCountText(qsizetype count);

// "NPR 636.65": the currency, a blank and the amount grouped by thousands.
QString moneyText(const QString &currency, Money amount);

// `PaymentRecord` (table `payments`) with the embedded course.
struct PaymentRecord {
    QJsonValue id;
    QString status;
    Money amount;
    QString currency = QStringLiteral("NPR");
    Money discount_amount;
    QJsonValue applied_promotion_id;
    QString payment_screenshot_path;
    QString verification_notes;
    QString created_at;
    QJsonObject course; // id, title, image_path

    bool offerApplied() const; // a promotion id, or a discount above 0
    static PaymentRecord fromJson(const QJsonObject &row);
    // The record plus what its card shows: statusLabel, statusTone, amountText, dateText ("Mar 5, 2026"),
    // screenshotUrl (the service's authenticated read), screenshotPublicUrl, courseImageUrl, offerApplied,
    // discountText ("NPR 112.35 off", empty for no discount), showNotes.
    QJsonObject toJson() const;
};

// The history rows, normalised.
QJsonArray paymentHistory(const QJsonArray &rows);
// Distinct course ids of pending rows, in first-seen order.
QJsonArray pendingCourseIds(const QJsonArray &rows);

// Where a proof is read: the storage's authenticated object route (proofs are private), and the public
// address a hosted bucket may serve instead.
QString paymentProofUrl(const QString &path);
QString paymentProofPublicUrl(const QString &path);
// "screenshots/<user id>_pmt_<ms>.jpg".
QString paymentScreenshotPath(const QString &userId, qint64 epochMs);

} // namespace korvana::courses
