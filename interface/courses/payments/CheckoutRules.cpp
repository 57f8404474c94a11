/*
 * Derives the checkout and course-page purchase views from pricing tiers, promotion contexts and
 * course JSON. Tiers are paired with their promotion from the context by tier key, priced, and
 * turned into PlanEntry records, whose toJson gives maps ready for QML. The tier with the longest
 * duration is marked most popular. The other functions build FAQ text in English or Nepali, a
 * benefit list with a default fallback, message and path strings, and the PurchaseButton state
 * chosen from the free, loading, enrolled and promotion cases.
 */
#include "CheckoutRules.h"

#include "CourseRecords.h"
#include "CourseStore.h"

#include <QUrlQuery>

namespace korvana::courses {

namespace {

// Returns the index of the longest duration, with ties going to the later tier because of >=.
// Fewer than two tiers give -1, so a lone tier is never marked. For example, durations 30, 90 and
// 90 give 2.
template<typename Days> int longestLastIndex(qsizetype count, Days days)
{
    if (count < 2)
        return -1;
    int best = -1;
    // Starting at -1 lets a duration of 0, which a missing duration_days reads as, still be
    // chosen.
    double longest = -1;
    for (int i = 0; i < int(count); ++i) {
        const double d = days(i);
        if (d >= longest) {
            longest = d;
            best = i;
        }
    }
    return best;
}

} // namespace

int mostPopularTierIndex(const QJsonArray &tiers)
{
    // The JSON overload and the parsed-tier overload share one rule, so both views mark the same
    // tier.
    return longestLastIndex(
        tiers.size(), [&](int i) { return tiers.at(i).toObject().value(QLatin1String("duration_days")).toDouble(); });
}

int mostPopularTierIndex(const QList<PricingTier> &tiers)
{
    return longestLastIndex(tiers.size(), [&](int i) { return double(tiers.at(i).durationDays); });
}

QString PlanEntry::monthlyText() const
{
    // The suffix is fixed English text, whatever the screen language.
    return monthlyPriceText + QStringLiteral(" / month");
}

QString PlanEntry::dealText() const
{
    // Without a badge there is no deal line at all, so the view can hide it when the string is
    // empty.
    return badgeText.isEmpty() ? QString() : QStringLiteral("Limited deal · ") + badgeText;
}

QJsonObject PlanEntry::toJson() const
{
    // Carries the derived monthlyText and dealText next to their raw parts, so QML does no
    // formatting of its own.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("label"), label },
        { QStringLiteral("monthlyText"), monthlyText() },
        { QStringLiteral("monthlyPriceText"), monthlyPriceText },
        { QStringLiteral("priceText"), priceText },
        { QStringLiteral("originalText"), originalText },
        { QStringLiteral("dealText"), dealText() },
        { QStringLiteral("badgeText"), badgeText },
        { QStringLiteral("mostPopular"), mostPopular },
    };
}

QList<PlanEntry> checkoutPlans(const QList<PricingTier> &tiers, const PromotionContext *context)
{
    QList<PlanEntry> out;
    out.reserve(tiers.size());
    // Computed once over all tiers, so at most one entry gets mostPopular.
    const int popular = mostPopularTierIndex(tiers);
    for (int i = 0; i < tiers.size(); ++i) {
        const PricingTier &tier = tiers.at(i);
        // Without a context, or with no promotion for this tier's key, the tier is priced at its
        // plain price.
        const TierPromotion *promo = context ? context->forTier(tier.key) : nullptr;
        PricingInfo info = calculatePricingInfo(tier, promo);
        PlanEntry e;
        e.id = tier.id;
        e.label = tier.label;
        e.monthlyPriceText = std::move(info.formattedMonthlyPrice);
        e.priceText = std::move(info.formattedPrice);
        // originalText stays empty for tiers where pricing reports no discount.
        if (info.hasDiscount)
            e.originalText = std::move(info.formattedOriginalPrice);
        // The badge depends only on whether a promotion was found, not on hasDiscount.
        if (promo)
            e.badgeText = formatPromoBadgeLabel(promo->discountType, promo->discountValue);
        e.mostPopular = i == popular;
        out.append(std::move(e));
    }
    return out;
}

QJsonArray checkoutPlanEntries(const QJsonArray &tiers, const QJsonValue &promotionContext)
{
    // When fromJson yields nothing, checkoutPlans gets a null context and every tier is priced
    // without promotion.
    const auto context = PromotionContext::fromJson(promotionContext);
    QJsonArray out;
    for (const PlanEntry &e : checkoutPlans(PricingTier::listFromJson(tiers), context ? &*context : nullptr))
        out.append(e.toJson());
    return out;
}

QJsonArray checkoutFaqs(const QString &language, const QString &whatsAppNumber)
{
    struct Faq {
        QString qEn, qNp, aEn, aNp;
    };
    const QList<Faq> faqs {
        { QStringLiteral("How long does verification take?"), QStringLiteral("प्रमाणीकरण हुन कति समय लाग्छ?"),
            QStringLiteral("Usually within 1 hour after payment. For urgent access, WhatsApp us at ") + whatsAppNumber
                + QStringLiteral("."),
            QStringLiteral("सामान्यतया भुक्तानीको १ घण्टाभित्र। तुरुन्त पहुँचका लागि ") + whatsAppNumber
                + QStringLiteral(" मा WhatsApp गर्नुहोस्।") },
        { QStringLiteral("Is the syllabus official?"), QStringLiteral("के पाठ्यक्रम आधिकारिक हो?"),
            QStringLiteral("Yes, the course covers the official syllabus completely."),
            QStringLiteral("हो, कोर्सले आधिकारिक पाठ्यक्रम पूर्ण रूपमा समेट्छ।") },
        { QStringLiteral("Is the content verified and up-to-date?"), QStringLiteral("के सामग्री प्रमाणित र अद्यावधिक छ?"),
            QStringLiteral("Yes, all content is verified by experts and stays up-to-date."),
            QStringLiteral("हो, सबै सामग्री विज्ञहरूबाट प्रमाणित छ र अद्यावधिक रहन्छ।") },
        { QStringLiteral("What does this payment unlock?"), QStringLiteral("यो भुक्तानीले के अनलक गर्छ?"),
            QStringLiteral("It unlocks all notes, MCQs, and all resources attached to this course."),
            QStringLiteral("यसले यो कोर्सका सबै नोट, बहुवैकल्पिक प्रश्न र सबै सामग्री खोल्छ।") },
        { QStringLiteral("Will the content be updated?"), QStringLiteral("के सामग्री अद्यावधिक हुनेछ?"),
            QStringLiteral("Yes, we regularly update the content to match new requirements."),
            QStringLiteral("हो, नयाँ आवश्यकताअनुसार हामी नियमित रूपमा सामग्री अद्यावधिक गर्छौं।") },
        { QStringLiteral("Is there an offline feature?"), QStringLiteral("के अफलाइन सुविधा उपलब्ध छ?"),
            QStringLiteral("Not currently, but offline features will be coming soon."),
            QStringLiteral("अहिले छैन, तर अफलाइन सुविधा छिट्टै आउँदैछ।") },
        { QStringLiteral("Is the fee refundable?"), QStringLiteral("के शुल्क फिर्ता (refundable) योग्य छ?"),
            QStringLiteral("The fee is non-refundable. However, we provide free sample questions and notes for every "
                           "chapter, including the first topic, so you can explore the content before purchasing."),
            QStringLiteral("शुल्क फिर्ता हुँदैन। तर किन्नुअघि सामग्री हेर्न सकियोस् भनेर पहिलो विषयसहित हरेक अध्यायका "
                           "नमुना प्रश्न र नोट निःशुल्क दिइन्छ।") },
    };
    // Only the exact code "np" selects Nepali; any other language value gets English.
    const bool np = language == QLatin1String("np");
    QJsonArray out;
    for (const Faq &f : faqs)
        out.append(QJsonObject {
            { QStringLiteral("question"), np ? f.qNp : f.qEn }, { QStringLiteral("answer"), np ? f.aNp : f.aEn } });
    return out;
}

QStringList defaultCheckoutBenefits()
{
    return { QStringLiteral("Official Syllabus Covered"), QStringLiteral("Verified Content"),
        QStringLiteral("Unlimited Practice"), QStringLiteral("Full Access"), QStringLiteral("Up-to-date Material"),
        QStringLiteral("Complete Notes"), QStringLiteral("Practice Questions"), QStringLiteral("Technical Support") };
}

QStringList checkoutBenefits(const QJsonValue &benefits)
{
    auto english = [](const QJsonValue &v) {
        if (v.isObject()) {
            const QString en = v.toObject().value(QLatin1String("en")).toString();
            return en.isEmpty() ? v.toObject().value(QLatin1String("np")).toString() : en;
        }
        return v.toString();
    };
    QStringList out;
    if (benefits.isArray()) {
        for (const QJsonValue &b : benefits.toArray()) {
            // Object items give their "en" text, or "np" when "en" is empty, and plain strings are
            // taken as they are. Items that are blank after trimming are dropped.
            const QString text = english(b).trimmed();
            if (!text.isEmpty())
                out << text;
        }
    } else {
        // A value that is not an array is read as one text with one benefit per line; for example,
        // "A\n\n  B " gives "A" and "B".
        for (const QString &line : english(benefits).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.trimmed().isEmpty())
                out << line.trimmed();
    }
    // Input that yields no benefits, such as null or an empty array, falls back to the default
    // list.
    return out.isEmpty() ? defaultCheckoutBenefits() : out;
}

QString checkoutWhatsAppMessage(const QString &courseTitle)
{
    return QStringLiteral("I wanna buy ") + courseTitle + QStringLiteral(" course");
}

QString paymentNotifyMessage(const QString &currency, const QString &amount, const QString &courseTitle)
{
    return QStringLiteral("I've paid ") + currency + QLatin1Char(' ') + amount + QStringLiteral(" for ") + courseTitle;
}

QString paymentUploadPath(const QString &courseId, const QJsonValue &tierId)
{
    // idText turns the JSON tier id into text for the query parameter.
    return QStringLiteral("/courses/%1/payment-upload?tierId=%2").arg(courseId, idText(tierId));
}

QJsonObject PurchaseButton::toJson() const
{
    return QJsonObject {
        { QStringLiteral("visible"), visible },
        { QStringLiteral("placeholder"), placeholder },
        { QStringLiteral("hasPromotion"), hasPromotion },
        { QStringLiteral("promotionTitle"), promotionTitle },
        { QStringLiteral("heading"), heading },
        { QStringLiteral("caption"), caption },
        { QStringLiteral("countdownEnd"), countdownEnd },
        { QStringLiteral("priceText"), priceText },
        { QStringLiteral("target"), target },
    };
}

PurchaseButton purchaseButton(const QJsonObject &course, bool isFree, bool enrolled, bool enrollmentLoading)
{
    // The default-constructed button is what free and enrolled courses get. Free is checked first,
    // so a free course never shows a placeholder, and loading is checked before enrolled, so a
    // placeholder shows while enrollment is still unknown.
    PurchaseButton b;
    if (isFree)
        return b;
    if (enrollmentLoading) {
        b.visible = true;
        b.placeholder = true;
        return b;
    }
    if (enrolled)
        return b;
    b.visible = true;
    b.target = QStringLiteral("/courses/%1/checkout").arg(idText(course.value(QLatin1String("id"))));
    const QJsonValue defaultTier = course.value(QLatin1String("default_pricing_tier"));
    const auto context = PromotionContext::fromJson(course.value(QLatin1String("promotion_context")));
    // The best promotion is resolved against the default tier's id; without a promotion context
    // there is none.
    const auto promo = context ? resolveBestPromoForCourse(*context, defaultTier.toObject().value(QLatin1String("id")))
                               : std::nullopt;
    // A promotion replaces the price with a countdown to its end, so priceText stays empty in that
    // case.
    if (promo) {
        b.hasPromotion = true;
        b.promotionTitle = promo->promotionTitle;
        b.heading = QStringLiteral("Access Offer");
        b.caption = QStringLiteral("Ends In");
        b.countdownEnd = promo->endAt;
        return b;
    }
    b.heading = QStringLiteral("Enroll Now");
    b.caption = QStringLiteral("View access details");
    // Without a default tier object the price reads "Free". A price that Money::fromJson cannot
    // read is formatted from a default Money.
    b.priceText = defaultTier.isObject()
        ? formatPrice(Money::fromJson(defaultTier.toObject().value(QLatin1String("price"))).value_or(Money()))
        : QStringLiteral("Free");
    return b;
}

} // namespace korvana::courses
