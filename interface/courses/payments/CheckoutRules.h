#pragma once

// The checkout's texts and choices: the plan list with "Most Popular", the questions and answers, the
// default benefits, the contact messages and the addresses the flow moves between; and the course
// screen's purchase button.

#include "Pricing.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace korvana::courses {

// The tier with the longest `duration_days` (the later one among equals), with at least two tiers; -1
// otherwise.
int mostPopularTierIndex(const QJsonArray &tiers);
int mostPopularTierIndex(const QList<PricingTier> &tiers);

// One tier's entry in the plan list.
struct PlanEntry {
    QJsonValue id;
    QJsonValue label; // localised text
    QString monthlyPriceText; // "Rs. 300"
    QString priceText;
    QString originalText; // empty unless struck through
    QString badgeText; // "20% off", empty without an offer
    bool mostPopular = false;

    QString monthlyText() const; // "Rs. 300 / month"
    QString dealText() const; // "Limited deal · 20% off", empty without an offer
    QJsonObject toJson() const;
};
QList<PlanEntry> checkoutPlans(const QList<PricingTier> &tiers, const PromotionContext *context);

// One entry per tier in order: id, label (localised text), monthlyText ("Rs. 300 / month"), priceText,
// originalText (empty unless struck through), dealText ("Limited deal · 20% off", empty without an
// offer), mostPopular; and the parts the screens compose in either language: monthlyPriceText ("Rs. 300"),
// badgeText ("20% off", empty without an offer).
QJsonArray checkoutPlanEntries(const QJsonArray &tiers, const QJsonValue &promotionContext);

// `CHECKOUT_FAQS`: {question, answer} in the language ("en" or "np"; English otherwise), the first answer
// naming the support WhatsApp number.
QJsonArray checkoutFaqs(const QString &language, const QString &whatsAppNumber);
// Shown when a course has no benefits of its own.
QStringList defaultCheckoutBenefits();
// The course's `benefits` in English (a list of localised texts, or one text with a line per benefit).
QStringList checkoutBenefits(const QJsonValue &benefits);

// "I wanna buy <title> course".
QString checkoutWhatsAppMessage(const QString &courseTitle);
// "I've paid NPR 636.65 for <title>".
QString paymentNotifyMessage(const QString &currency, const QString &amount, const QString &courseTitle);

// "/courses/<id>/payment-upload?tierId=<tier id>".
QString paymentUploadPath(const QString &courseId, const QJsonValue &tierId);

// `BuyNowFab`: what the course screen's purchase button shows.
struct PurchaseButton {
    bool visible = false; // nothing for a free course or an enrolled user
    bool placeholder = false; // enrollment still loading
    bool hasPromotion = false;
    QJsonValue promotionTitle; // the tag (localised text)
    QString heading; // "Access Offer" / "Enroll Now"
    QString caption; // "Ends In" / "View access details"
    QString countdownEnd; // the promotion's end
    QString priceText; // the default tier's price, or "Free" without one
    QString target; // "/courses/<id>/checkout"
    QJsonObject toJson() const;
};
PurchaseButton purchaseButton(const QJsonObject &course, bool isFree, bool enrolled, bool enrollmentLoading);

} // namespace korvana::courses
