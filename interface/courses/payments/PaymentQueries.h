#pragma once

// The pricing and payment reads and writes: tiers, the promotion context, the checkout and payment
// course, the proof upload, the submission, the history and the pending-payment queries.

#include "QueryClient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <QCoroTask>

namespace korvana::courses {

// Active, not deleted tiers of a course in ascending `order`.
QCoro::Task<QJsonArray> fetchActiveTiers(QString courseId);
// `fetchCoursePromotionContext`: the context of these tiers now, or null (no tiers, no live offer, or a
// failed read, which is logged as "fetchCoursePromotionContext:").
QCoro::Task<QJsonValue> fetchCoursePromotionContext(QJsonArray tiers);

// The checkout's data: {course: {id, title, benefits}, pricing_tiers, promotion_context}. Throws
// BackendError with "Missing course ID", "Course not found", the error's message or "Failed to load
// checkout data".
QCoro::Task<QJsonObject> fetchCheckoutData(QString courseId);
// The payment course (id, title, pricing_tiers, default_pricing_tier, promotion_context), read only when
// the course store holds none: ["course-metadata-payment", courseId].
QueryOptions paymentCourseQuery(const QString &courseId);

// `uploadPaymentScreenshot`: stores the JPEG bytes at "screenshots/<user id>_pmt_<ms>.jpg" in "payment"
// (no overwrite) and returns the stored path. A failure is logged as "Supabase Upload Error:" and thrown.
QCoro::Task<QString> uploadPaymentScreenshot(QString userId, QByteArray jpeg);
// `handle_pmt_submission_v2` with the order's values; throws the service's error.
QCoro::Task<QJsonValue> submitPayment(QJsonObject args);

// `useGetPaymentHistory`: ["payment-history"], the user's rows newest first, normalised.
QueryOptions paymentHistoryQuery();
// `useGetPendingCoursePayments`: ["pending-course-payments"], distinct course ids.
QueryOptions pendingCoursePaymentsQuery();
// `useGetPendingPaymentsCount`: ["pending-payments-count"], an exact count without rows.
QueryOptions pendingPaymentsCountQuery();

} // namespace korvana::courses
