// The catalogue's rules (filter chips, titles, category chips, paging, badges), the checkout's (plans,
// questions, messages, the purchase button), payment records and their cards, proof preparation from
// real files, and the submission flow with its operations played by the test.
#include "CatalogueRules.h"
#include "CheckoutRules.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "PaymentHandler.h"
#include "PaymentRecords.h"
#include "ProofImage.h"
#include "PromotionCountdown.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvana;
using namespace korvana::courses;

// Registers both types with the meta-type system so filterChips_data can use them as data columns.
Q_DECLARE_METATYPE(FilterChip)
Q_DECLARE_METATYPE(CatalogueFilterState)

namespace {

// The fixed present: init sets the manual clock to it, and every offer window below is built
// relative to it.
const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);

// Builds a filter state with only the price and status filters set; the rest keeps its defaults.
CatalogueFilterState state(const QString &price, const QString &status)
{
    CatalogueFilterState s;
    s.priceFilter = price;
    s.statusFilter = status;
    return s;
}

// One pricing tier of course 7 with the given id, price, length in days and order, labelled "Plan
// <id>" in English, active and with no original price.
QJsonObject tier(int id, double price, int days, int order)
{
    return QJsonObject { { "id", id }, { "course_id", 7 },
        { "label", QJsonObject { { "en", QString("Plan %1").arg(id) } } }, { "price", price },
        { "original_price", QJsonValue::Null }, { "duration_days", days }, { "order", order }, { "is_active", true } };
}

// A live discount on one tier: promotion 70 + id, started an hour before kNow and ending
// endOffsetS seconds after it, so liveRow(1, …) yields promotion 71 and tier discount 1, the ids
// the submission test expects.
QJsonObject liveRow(int id, int tierId, const QString &type, double value, qint64 endOffsetS)
{
    const QJsonObject promo { { "id", 70 + id }, { "title", QJsonObject { { "en", "Flash Sale" } } },
        { "start_at", kNow.addSecs(-3600).toString(Qt::ISODate) },
        { "end_at", kNow.addSecs(endOffsetS).toString(Qt::ISODate) }, { "is_active", true },
        { "max_uses", QJsonValue::Null }, { "uses_count", 0 } };
    return QJsonObject { { "id", id }, { "promotion_id", 70 + id }, { "course_pricing_tier_id", tierId },
        { "discount_type", type }, { "discount_value", value }, { "promotions", promo } };
}

// A course as the store holds it: tiers of 90, 365 and 365 days, an offer on the first.
QJsonObject course(qint64 offerEndsInS = 3600)
{
    // Prices 749, 1869 and 2399; the 15% offer makes the first 749 × 0.85 = 636.65 with 112.35
    // off, the numbers checked across the checkout and submission tests.
    const QJsonArray tiers { tier(10, 749, 90, 0), tier(11, 1869, 365, 1), tier(12, 2399, 365, 2) };
    // promotionContextFrom is evaluated at kNow, so the default offer has one hour left, which the
    // purchase button shows as 01:00:00.
    return QJsonObject { { "id", 43 }, { "title", QJsonObject { { "en", "Primary Paper I: Foundations" } } },
        { "pricing_tiers", tiers }, { "default_pricing_tier", tiers.at(0) },
        { "promotion_context",
            promotionContextFrom(tiers, QJsonArray { liveRow(1, 10, "percentage", 15, offerEndsInS) }, kNow) } };
}

// Writes raw bytes under the test's directory and returns the full path, for files whose name and
// content disagree.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Fills with a half-transparent blue so the preparer's handling of alpha can be seen; the format
// is passed apart from the name so a file can claim the wrong type.
QString writeImage(const QTemporaryDir &dir, const QString &name, const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 200, 128));
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

// The submission's outside world, played by the test.
struct FakeBackend {
    // Counts uploads; the count also numbers the stored path, so the first upload is saved as
    // screenshots/u1_pmt_1001.jpg.
    int uploads = 0;
    // Arguments of every submit call, refused ones included, since each is stored before the
    // reply.
    QList<QJsonObject> submissions;
    QStringList refusals; // "code|hint" per coming submission; empty entry: accepted
    int reloads = 0;
    // What reloadCourse hands back; empty unless a test sets it.
    QJsonObject reloaded;
    // Receives "payment-history" each time the predicate the handler passes to invalidate returns
    // true.
    QStringList invalidated;

    // Builds the operations the handler calls; the upload, submit, reload and invalidate lambdas
    // capture this, so the fake must outlive the handler that holds them.
    PaymentHandler::Operations ops()
    {
        PaymentHandler::Operations o;
        o.userId = []() { return QStringLiteral("u1"); };
        o.upload = [this](QString userId, QByteArray jpeg) -> QCoro::Task<QString> {
            ++uploads;
            const QString path = paymentScreenshotPath(userId, 1000 + uploads);
            co_await QCoro::sleepFor(std::chrono::milliseconds(5)); // answers come later, as over the network
            if (jpeg.isEmpty())
                throw BackendError(QStringLiteral("empty"));
            co_return path;
        };
        o.submit = [this](QJsonObject args) -> QCoro::Task<QJsonValue> {
            submissions << args;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Refusals are used up in order, one per call; once none remain, every call is
            // accepted with a pending status.
            const QString refusal = refusals.isEmpty() ? QString() : refusals.takeFirst();
            if (!refusal.isEmpty()) {
                // The part before "|" becomes the code and the rest the hint, always with status
                // 409: "PT409|price_changed" gives code PT409 and hint price_changed, "PT500|" an
                // empty hint.
                BackendError e(QStringLiteral("refused"), refusal.section('|', 0, 0), 409);
                e.hint = refusal.section('|', 1);
                throw e;
            }
            co_return QJsonValue(QJsonObject { { "status", "pending_verification" } });
        };
        o.reloadCourse = [this](QString) -> QCoro::Task<QJsonObject> {
            ++reloads;
            co_return reloaded;
        };
        o.invalidate = [this](std::function<bool()> open) {
            if (open())
                invalidated << "payment-history";
        };
        return o;
    }
};

// A ready-made proof that skips preparation; its bytes start with the same three bytes the real
// output is checked for, and a different source path marks a different picture.
PreparedProof proof(const QString &name = QStringLiteral("/tmp/proof.png"))
{
    PreparedProof p;
    p.sourcePath = name;
    p.jpeg = QByteArray("\xFF\xD8\xFF jpeg");
    p.size = QSize(10, 10);
    return p;
}

} // namespace

class TstCatalogueRules : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function: a fresh manual clock at kNow, and the reporter reset so
    // report and breadcrumb counts start from nothing.
    void init()
    {
        m_clock = std::make_unique<ManualClock>(kNow.toMSecsSinceEpoch());
        Clock::setInstance(m_clock.get());
        sentry::resetForTests();
    }
    void cleanup()
    {
        // Clears the shared clock before freeing it, so nothing reads a freed clock between tests.
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    void filterChips_data();
    void filterChips();
    void titlesChipsAndFilters();
    void paging_data();
    void paging();
    void badgePrecedence_data();
    void badgePrecedence();
    void cards();
    void plansAndMostPopular();
    void faqsAndMessages();
    void purchaseButton();
    void paymentCards();
    void proofPreparation_data();
    void proofPreparation();
    void submissionNotices();
    void submitOnceAndReuseTheUpload();
    void priceChangedReloads();
    void endedOfferIsRecomputed();
    void latePicksAreIgnored();

private:
    std::unique_ptr<ManualClock> m_clock;
};

// Each row: filters before, chip pressed, filters expected after and the chip then shown as
// active. Pressing the active chip turns it off; pressing another one replaces both filters.
void TstCatalogueRules::filterChips_data()
{
    QTest::addColumn<CatalogueFilterState>("before");
    QTest::addColumn<FilterChip>("pressed");
    QTest::addColumn<CatalogueFilterState>("after");
    QTest::addColumn<FilterChip>("active");
    QTest::newRow("Premium from All") << state("all", "all") << FilterChip::Premium << state("paid", "all")
                                      << FilterChip::Premium;
    QTest::newRow("Premium again returns to All")
        << state("paid", "all") << FilterChip::Premium << state("all", "all") << FilterChip::All;
    QTest::newRow("Free while Coming Soon")
        << state("all", "coming_soon") << FilterChip::Free << state("free", "all") << FilterChip::Free;
    QTest::newRow("Coming Soon while Free")
        << state("free", "all") << FilterChip::ComingSoon << state("all", "coming_soon") << FilterChip::ComingSoon;
    QTest::newRow("All while All") << state("all", "all") << FilterChip::All << state("all", "all") << FilterChip::All;
    QTest::newRow("All while Free") << state("free", "all") << FilterChip::All << state("all", "all")
                                    << FilterChip::All;
    // Both set (a state no press makes): "Coming Soon" shows, and pressing it clears both.
    QTest::newRow("Coming Soon wins the display")
        << state("paid", "coming_soon") << FilterChip::ComingSoon << state("all", "all") << FilterChip::All;
}

void TstCatalogueRules::filterChips()
{
    QFETCH(CatalogueFilterState, before);
    QFETCH(FilterChip, pressed);
    QFETCH(CatalogueFilterState, after);
    QFETCH(FilterChip, active);
    const CatalogueFilterState next = pressFilterChip(before, pressed);
    QCOMPARE(next.priceFilter, after.priceFilter);
    QCOMPARE(next.statusFilter, after.statusFilter);
    QCOMPARE(activeFilterChip(next), active);
}

void TstCatalogueRules::titlesChipsAndFilters()
{
    QCOMPARE(catalogueTitle(true), "My Learning");
    QCOMPARE(catalogueTitle(false), "Discover Courses");
    QCOMPARE(hiddenToggleLabel(false), "Admin: Show Hidden");
    QCOMPARE(hiddenToggleLabel(true), "Admin: Hidden Only");
    QCOMPARE(filterChipLabel(FilterChip::ComingSoon), "Coming Soon");

    // Three categories: one with a short code, one with an empty code and names in both languages,
    // one with only a Nepali name.
    const QJsonArray tree { QJsonObject { { "id", 1 }, { "short_code", "PSC" },
                                { "category_name", QJsonObject { { "en", "Public Service" } } } },
        QJsonObject { { "id", 5 }, { "short_code", "" },
            { "category_name", QJsonObject { { "en", "Banking" }, { "np", "बैंकिङ" } } } },
        QJsonObject { { "id", 11 }, { "category_name", QJsonObject { { "np", "प्रहरी" } } } } };
    // The label is the short code if non-empty, else the name in the asked language, else any
    // non-empty name: PSC, then Banking, then the only name there is.
    const QJsonArray en = categoryChips(tree, "en");
    QCOMPARE(en.size(), 3);
    QCOMPARE(en.at(0).toObject().value("label").toString(), "PSC");
    QCOMPARE(en.at(1).toObject().value("label").toString(), "Banking");
    QCOMPARE(en.at(2).toObject().value("label").toString(), "प्रहरी"); // any non-empty name as the last resort
    QCOMPARE(categoryChips(tree, "np").at(1).toObject().value("label").toString(), "बैंकिङ");

    // The admin's toggle reaches the grid only for admins.
    CatalogueFilterState s = state("paid", "all");
    s.showHidden = true;
    QVERIFY(catalogueFilters(QJsonValue::Null, s, true).includeHidden);
    QVERIFY(!catalogueFilters(QJsonValue::Null, s, false).includeHidden);
    // A category id of 5 becomes the first-level category, and the price filter carries over
    // unchanged.
    const CourseFilters f = catalogueFilters(5, s, false);
    QCOMPARE(f.level1CategoryId.toInt(), 5);
    QCOMPARE(f.filterPrice, "paid");
    // The page argument 1 gives p_offset 50, one page of 50 further on, matching the full-page
    // size in paging.
    const QJsonObject args = coursesRpcArgs(f, 1, "u1");
    QCOMPARE(args.value("p_category_id").toInt(), 5);
    // toBool(true) reads a missing key as true, so these comparisons with false also prove the
    // keys are present.
    QCOMPARE(args.value("p_is_free").toBool(true), false);
    QCOMPARE(args.value("p_offset").toInt(), 50);
    QCOMPARE(args.value("p_only_hidden").toBool(true), false);
}

void TstCatalogueRules::paging_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("morePages");
    // A full page means another request (which may come back empty); a short one ends the list.
    QTest::newRow("exactly 50") << 50 << true;
    QTest::newRow("49") << 49 << false;
    QTest::newRow("empty") << 0 << false;
}

void TstCatalogueRules::paging()
{
    QFETCH(int, pageSize);
    QFETCH(bool, morePages);
    QJsonArray page;
    for (int i = 0; i < pageSize; ++i)
        page.append(QJsonObject { { "id", i } });
    // nextCoursesPage takes the last page and all pages so far; with one full page the next page
    // number is 1.
    const QJsonValue next = nextCoursesPage(page, QJsonArray { page });
    // Null and undefined both mean no further page.
    QCOMPARE(!(next.isNull() || next.isUndefined()), morePages);
    if (morePages) {
        QCOMPARE(next.toInt(), 1);
        // The page after a full one came back empty: the list ends there.
        const QJsonValue after = nextCoursesPage(QJsonArray {}, QJsonArray { page, QJsonArray {} });
        QVERIFY(after.isNull() || after.isUndefined());
    }
    // Scrolling: within 400 units of the end, with a next page and nothing being fetched.
    QVERIFY(shouldLoadNextPage(1600, 600, 2600, true, false));
    QVERIFY(!shouldLoadNextPage(1599, 600, 2600, true, false));
    QVERIFY(!shouldLoadNextPage(2000, 600, 2600, false, false));
    QVERIFY(!shouldLoadNextPage(2000, 600, 2600, true, true));
}

void TstCatalogueRules::badgePrecedence_data()
{
    // Badge precedence: enrolled, then coming soon, then free against premium. The ribbon needs a
    // paid course that is neither enrolled nor coming soon and has its flag set.
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("soon");
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("ribbon");
    QTest::newRow("enrolled and coming soon") << true << true << false << true << "Enrolled" << false;
    QTest::newRow("coming soon") << false << true << false << true << "COMING SOON" << false;
    QTest::newRow("free with a live offer") << false << false << true << true << "FREE" << false;
    QTest::newRow("paid with an offer") << false << false << false << true << "PREMIUM" << true;
    QTest::newRow("paid without") << false << false << false << false << "PREMIUM" << false;
    QTest::newRow("enrolled, offer running") << true << false << false << true << "Enrolled" << false;
}

void TstCatalogueRules::badgePrecedence()
{
    QFETCH(bool, enrolled);
    QFETCH(bool, soon);
    QFETCH(bool, free);
    QFETCH(bool, flag);
    QFETCH(QString, badge);
    QFETCH(bool, ribbon);
    QCOMPARE(courseStatusBadge(enrolled, soon, free), badge);
    QCOMPARE(showOfferRibbon(free, enrolled, soon, flag), ribbon);
}

void TstCatalogueRules::cards()
{
    // Course 2 has no is_free and a price; course 3 has a plain-string title; course 4 has an
    // empty English title and a zero price with no is_free column.
    const QJsonArray courses {
        QJsonObject { { "id", 1 }, { "title", QJsonObject { { "en", "Free one" }, { "np", "निःशुल्क" } } },
            { "sub_title", QJsonObject { { "en", "Sub" } } }, { "is_free", true }, { "image_path", "courses/a.png" } },
        QJsonObject {
            { "id", 2 }, { "title", QJsonObject { { "en", "Paid, offer" } } }, { "is_free", false }, { "price", 749 } },
        QJsonObject {
            { "id", 3 }, { "title", "Enrolled, announced" }, { "is_free", false }, { "is_coming_soon", true } },
        QJsonObject { { "id", 4 }, { "title", QJsonObject { { "en", "" }, { "np", "नेपाली मात्र" } } }, { "price", 0 } },
    };
    const QJsonArray enrolled { QJsonObject { { "id", 3 } } };
    // Flags are keyed by course id as text; every course has one, so only the badge rules decide
    // the ribbon.
    const QJsonObject flags { { "1", true }, { "2", true }, { "3", true }, { "4", true } };
    // With "np", course 1 takes its Nepali title and, having no Nepali subtitle, the English one.
    const QJsonArray cards = catalogueCards(courses, enrolled, flags, "np");
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards.at(0).toObject().value("statusBadge").toString(), "FREE");
    QCOMPARE(cards.at(0).toObject().value("showOffer").toBool(), false);
    QCOMPARE(cards.at(0).toObject().value("title").toString(), "निःशुल्क");
    QCOMPARE(cards.at(0).toObject().value("subtitle").toString(), "Sub");
    QVERIFY(cards.at(0).toObject().value("imageUrl").toString().endsWith("/kor-vana/courses/a.png"));
    QCOMPARE(cards.at(1).toObject().value("statusBadge").toString(), "PREMIUM");
    QCOMPARE(cards.at(1).toObject().value("showOffer").toBool(), true);
    // Course 3 is in the enrolled list, so it shows Enrolled and no ribbon despite being coming
    // soon and flagged.
    QCOMPARE(cards.at(2).toObject().value("statusBadge").toString(), "Enrolled");
    QCOMPARE(cards.at(2).toObject().value("showOffer").toBool(), false);
    // No is_free column: free by a zero price.
    QCOMPARE(cards.at(3).toObject().value("statusBadge").toString(), "FREE");
    // An empty English title falls back to the Nepali one.
    QCOMPARE(catalogueCards(courses, {}, flags, "en").at(3).toObject().value("title").toString(), "नेपाली मात्र");
}

void TstCatalogueRules::plansAndMostPopular()
{
    const QJsonObject c = course();
    // The plan list is built from the course's tiers and its promotion context, one entry per
    // tier.
    const QJsonArray plans = checkoutPlanEntries(c.value("pricing_tiers").toArray(), c.value("promotion_context"));
    QCOMPARE(plans.size(), 3);
    // The later of the two 365-day plans.
    QCOMPARE(plans.at(0).toObject().value("mostPopular").toBool(), false);
    QCOMPARE(plans.at(1).toObject().value("mostPopular").toBool(), false);
    QCOMPARE(plans.at(2).toObject().value("mostPopular").toBool(), true);
    const QJsonObject offer = plans.at(0).toObject();
    // 749 less 15% is 636.65, and over 90 days the monthly figure is 212. The 1869 plan's 154 fits
    // a 30-day month rounded to the rupee: 1869 ÷ (365 ÷ 30) ≈ 153.6.
    QCOMPARE(offer.value("priceText").toString(), "Rs. 636.65");
    QCOMPARE(offer.value("originalText").toString(), "Rs. 749");
    QCOMPARE(offer.value("monthlyText").toString(), "Rs. 212 / month");
    QCOMPARE(offer.value("dealText").toString(), "Limited deal · 15% off");
    // The parts a Nepali screen composes around.
    QCOMPARE(offer.value("monthlyPriceText").toString(), "Rs. 212");
    QCOMPARE(offer.value("badgeText").toString(), "15% off");
    // Plans without an offer get empty badge and deal texts.
    QCOMPARE(plans.at(1).toObject().value("badgeText").toString(), "");
    QCOMPARE(plans.at(1).toObject().value("monthlyText").toString(), "Rs. 154 / month");
    QCOMPARE(plans.at(1).toObject().value("dealText").toString(), "");
    // One tier gets no Most Popular mark even at 365 days; with a 90-day tier beside it, the
    // 365-day tier at index 0 gets it.
    QCOMPARE(mostPopularTierIndex(QJsonArray { tier(1, 10, 365, 0) }), -1);
    QCOMPARE(mostPopularTierIndex(QJsonArray { tier(1, 10, 365, 0), tier(2, 10, 90, 1) }), 0);
}

void TstCatalogueRules::faqsAndMessages()
{
    // Seven entries; the contact number passed in is written into the first answer in both
    // languages.
    const QJsonArray en = checkoutFaqs("en", "+977 9800000000");
    QCOMPARE(en.size(), 7);
    QCOMPARE(en.at(0).toObject().value("answer").toString(),
        "Usually within 1 hour after payment. For urgent access, WhatsApp us at +977 9800000000.");
    const QJsonArray np = checkoutFaqs("np", "+977 9800000000");
    QCOMPARE(np.at(6).toObject().value("question").toString(), "के शुल्क फिर्ता (refundable) योग्य छ?");
    QVERIFY(np.at(0).toObject().value("answer").toString().contains("+977 9800000000"));
    // An unknown language falls back to the English entries.
    QCOMPARE(checkoutFaqs("fr", "1").at(1).toObject().value("question").toString(), "Is the syllabus official?");

    QCOMPARE(checkoutWhatsAppMessage("Kharidar"), "I wanna buy Kharidar course");
    QCOMPARE(paymentNotifyMessage("NPR", "636.65", "Kharidar"), "I've paid NPR 636.65 for Kharidar");
    QCOMPARE(paymentUploadPath("43", 10), "/courses/43/payment-upload?tierId=10");
    // 63665 paisa formats as 636.65; spaces and the colon in the title are percent-encoded.
    QCOMPARE(paymentSuccessPath(Money::fromPaisa(63665), "Primary Paper I: Foundations"),
        "/payments/success?amount=636.65&courseTitle=Primary%20Paper%20I%3A%20Foundations&currency=NPR");
    // Null gives the default list; an array yields one line per entry in whichever language it
    // has; a single object is split at its line breaks.
    QCOMPARE(checkoutBenefits(QJsonValue::Null), defaultCheckoutBenefits());
    QCOMPARE(checkoutBenefits(QJsonArray { QJsonObject { { "en", "Notes" } }, QJsonObject { { "np", "प्रश्न" } } }),
        QStringList({ "Notes", "प्रश्न" }));
    QCOMPARE(
        checkoutBenefits(QJsonObject { { "en", "Full access\nUpdates" } }), QStringList({ "Full access", "Updates" }));
}

void TstCatalogueRules::purchaseButton()
{
    const QJsonObject c = course();
    // The flags after the course are read as free, enrolled and loading; free or enrolled hides
    // the button, loading shows a placeholder.
    QVERIFY(!courses::purchaseButton(c, true, false, false).visible); // free
    QVERIFY(!courses::purchaseButton(c, false, true, false).visible); // enrolled
    const PurchaseButton loading = courses::purchaseButton(c, false, false, true);
    QVERIFY(loading.visible && loading.placeholder);
    const PurchaseButton offer = courses::purchaseButton(c, false, false, false);
    QVERIFY(offer.hasPromotion);
    QCOMPARE(offer.heading, "Access Offer");
    QCOMPARE(offer.caption, "Ends In");
    QCOMPARE(offer.promotionTitle.toObject().value("en").toString(), "Flash Sale");
    QCOMPARE(offer.target, "/courses/43/checkout");
    // The countdown ends at the offer's end, one hour after kNow, and reads 01:00:00 at kNow.
    QCOMPARE(countdownAt(offer.countdownEnd, kNow.toMSecsSinceEpoch()).text, "01:00:00");

    QJsonObject plain = c;
    // Without a promotion context the button falls back to enrolling at the default tier's price;
    // without that tier as well it reads Free.
    plain.insert("promotion_context", QJsonValue::Null);
    const PurchaseButton enroll = courses::purchaseButton(plain, false, false, false);
    QVERIFY(!enroll.hasPromotion);
    QCOMPARE(enroll.heading, "Enroll Now");
    QCOMPARE(enroll.caption, "View access details");
    QCOMPARE(enroll.priceText, "Rs. 749");
    plain.insert("default_pricing_tier", QJsonValue::Null);
    QCOMPARE(courses::purchaseButton(plain, false, false, false).priceText, "Free");
}

void TstCatalogueRules::paymentCards()
{
    const QStringList statuses { "pending_verification", "completed", "failed", "refunded", "cancelled", "rejected",
        "on_hold" };
    // An unknown status such as on_hold keeps its raw text and gets the neutral tone.
    const QStringList labels { "Pending", "Completed", "Failed", "Refunded", "Cancelled", "Rejected", "on_hold" };
    const QStringList tones { "warning", "success", "error", "warning", "neutral", "error", "neutral" };
    for (int i = 0; i < statuses.size(); ++i) {
        QCOMPARE(paymentStatusBadge(statuses[i]).label, labels[i]);
        QCOMPARE(paymentStatusBadge(statuses[i]).tone, tones[i]);
    }
    // Only a count of 1 takes the singular.
    QCOMPARE(paymentCountText(1), "1 payment found");
    QCOMPARE(paymentCountText(0), "0 payments found");
    QCOMPARE(paymentCountText(12), "12 payments found");

    // The two rows cover both value shapes: numbers against numeric strings for amount and
    // discount, two timestamp layouts, the course as a one-item array or null, and a screenshot
    // path present or empty.
    const QJsonArray history = paymentHistory(QJsonArray {
        QJsonObject { { "id", 1 }, { "status", "rejected" }, { "amount", 1234567.5 }, { "currency", "NPR" },
            { "created_at", "2026-03-05T06:00:00+00:00" }, { "payment_screenshot_path", "screenshots/u1_pmt_1.jpg" },
            { "discount_amount", 0 }, { "applied_promotion_id", QJsonValue::Null },
            { "verification_notes", "Blurred." },
            { "course",
                QJsonArray { QJsonObject { { "id", 5 }, { "title", "T" }, { "image_path", "courses/a.png" } } } } },
        QJsonObject { { "id", 2 }, { "status", "completed" }, { "amount", "636.65" }, { "currency", "NPR" },
            { "created_at", "2026-01-10 09:00:00+00" }, { "payment_screenshot_path", "" },
            { "discount_amount", "112.35" }, { "applied_promotion_id", 6 }, { "verification_notes", "Checked." },
            { "course", QJsonValue::Null } },
    });
    const QJsonObject rejected = history.at(0).toObject();
    // Amounts keep their fraction and get thousands separators: 1234567.5 becomes 1,234,567.5.
    QCOMPARE(rejected.value("amountText").toString(), "NPR 1,234,567.5");
    QCOMPARE(rejected.value("statusLabel").toString(), "Rejected");
    QVERIFY(rejected.value("showNotes").toBool());
    QVERIFY(!rejected.value("offerApplied").toBool());
    // One stored path gives two addresses, under the authenticated and the public object routes of
    // the payment bucket.
    QVERIFY(rejected.value("screenshotUrl")
                .toString()
                .endsWith("/storage/v1/object/authenticated/payment/screenshots/u1_pmt_1.jpg"));
    QVERIFY(rejected.value("screenshotPublicUrl")
                .toString()
                .endsWith("/storage/v1/object/public/payment/screenshots/u1_pmt_1.jpg"));
    QVERIFY(rejected.value("courseImageUrl").toString().endsWith("/kor-vana/courses/a.png"));
    QCOMPARE(rejected.value("course").toObject().value("id").toInt(), 5);
    // The second row has a promotion id and a discount of 112.35, so it shows the offer line.
    const QJsonObject offer = history.at(1).toObject();
    QVERIFY(offer.value("offerApplied").toBool());
    QCOMPARE(offer.value("discountText").toString(), "NPR 112.35 off");
    QVERIFY(!offer.value("showNotes").toBool()); // notes show only on rejected payments
    QCOMPARE(offer.value("screenshotUrl").toString(), "");
    // Ids are deduplicated across number and text forms: 5, 9 and "5" give [5, 9].
    QCOMPARE(pendingCourseIds(QJsonArray { QJsonObject { { "course_id", 5 } }, QJsonObject { { "course_id", 9 } },
                 QJsonObject { { "course_id", "5" } } }),
        (QJsonArray { 5, 9 }));
    // The path is built from the user id and the number given, as a .jpg under screenshots/.
    QCOMPARE(paymentScreenshotPath("u1", 1767225600001), "screenshots/u1_pmt_1767225600001.jpg");
}

void TstCatalogueRules::proofPreparation_data()
{
    // Each row names the kind of file to build, the expected error (empty on success) and the
    // width of the result.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("width");
    // 2160 pixels wide is scaled down to PROOF_MAX_WIDTH; the 300-pixel JPEG is already under it
    // and keeps its width.
    QTest::newRow("a wide PNG is scaled and re-encoded") << "wide-png"
                                                         << "" << PROOF_MAX_WIDTH;
    QTest::newRow("a small JPEG keeps its size") << "small-jpeg"
                                                 << "" << 300;
    QTest::newRow("text named .png") << "text"
                                     << "Choose a JPG or PNG image." << 0;
    // The content is a BMP under a .png name, so the type is judged by the bytes, not the
    // extension.
    QTest::newRow("a bitmap named .png") << "gif"
                                         << "Choose a JPG or PNG image." << 0;
    QTest::newRow("over 20 MB") << "large"
                                << "The image is larger than 20 MB. Choose a smaller screenshot." << 0;
    QTest::newRow("a truncated PNG") << "broken"
                                     << "The image could not be read. Choose another screenshot." << 0;
    QTest::newRow("missing file") << "missing"
                                  << "The file could not be opened. Choose another screenshot." << 0;
}

void TstCatalogueRules::proofPreparation()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(int, width);
    QTemporaryDir dir;
    QString path;
    if (kind == "wide-png")
        path = writeImage(dir, "shot.png", QSize(2160, 3840), "PNG");
    else if (kind == "small-jpeg")
        path = writeImage(dir, "shot.jpg", QSize(300, 500), "JPG");
    else if (kind == "text")
        path = writeFile(dir, "notes.png", "these are not the pixels you are looking for");
    else if (kind == "gif")
        path = writeImage(dir, "anim.png", QSize(20, 20), "BMP"); // named .png, another format inside
    else if (kind == "large") {
        // A small valid PNG with PROOF_MAX_FILE_BYTES zero bytes appended, so the file is over the
        // limit by the PNG's own size while its start still reads as PNG.
        path = writeImage(dir, "huge.png", QSize(20, 20), "PNG");
        QFile f(path);
        f.open(QIODevice::Append);
        f.write(QByteArray(PROOF_MAX_FILE_BYTES, '\0'));
    } else if (kind == "broken") {
        // The first 60 bytes of a valid 400 × 400 PNG: the start passes the type check, but the
        // picture cannot be decoded.
        const QString full = writeImage(dir, "full.png", QSize(400, 400), "PNG");
        QFile f(full);
        f.open(QIODevice::ReadOnly);
        path = writeFile(dir, "broken.png", f.read(60));
    } else
        path = dir.filePath("nothing.png");

    const PreparedProof p = prepareProof(path);
    QCOMPARE(p.error, error);
    if (!error.isEmpty()) {
        QVERIFY(!p.ok());
        return;
    }
    QVERIFY(p.ok());
    // The output is JPEG bytes for both inputs, the PNG included.
    QVERIFY(p.jpeg.startsWith("\xFF\xD8\xFF"));
    QImage decoded = QImage::fromData(p.jpeg, "JPG");
    QCOMPARE(decoded.width(), width);
    QCOMPARE(p.size.width(), width);
    // A transparent picture lies on white: the half-transparent blue comes out light.
    if (kind == "wide-png")
        QVERIFY(qRed(decoded.pixel(5, 5)) > 100);
}

void TstCatalogueRules::submissionNotices()
{
    FakeBackend fake;
    // A null parent and the fake's operations; submit() returns a task that run() waits on, unlike
    // submitPayment() in the later tests.
    PaymentHandler h(nullptr, fake.ops());
    QSignalSpy notices(&h, &PaymentHandler::notice);
    auto run = [&h]() { QCoro::waitFor(h.submit()); };

    // Each run fixes the previous problem and so reaches the next notice: no picture, then a
    // course not yet loaded, then tier 99, which the course lacks.
    run(); // nothing chosen
    QCOMPARE(notices.last().at(0).toString(), "Missing Details");
    QCOMPARE(notices.last().at(1).toString(), "Please select a screenshot to proceed.");

    QVERIFY(h.acceptPick(h.beginPick(), proof()));
    h.setTierId(10);
    h.setCourse("43", QJsonObject {}, false);
    run();
    QCOMPARE(notices.last().at(0).toString(), "Could not load course");
    QCOMPARE(notices.last().at(1).toString(), "Please wait for the course to finish loading, then try again.");

    h.setCourse("43", course(), true);
    h.setTierId(99);
    run();
    QCOMPARE(notices.last().at(0).toString(), "Pricing unavailable");
    QCOMPARE(notices.last().at(1).toString(), "Could not resolve this tier. Go back and open payment again.");
    // None of the three refusals reaches the upload or the submission.
    QCOMPARE(fake.uploads, 0);
    QVERIFY(fake.submissions.isEmpty());

    // A refused picture is announced and not kept.
    PreparedProof bad;
    bad.error = "Choose a JPG or PNG image.";
    // A proof carrying an error is refused, and its text becomes the notice body.
    QVERIFY(!h.acceptPick(h.beginPick(), bad));
    QCOMPARE(notices.last().at(1).toString(), "Choose a JPG or PNG image.");
}

void TstCatalogueRules::submitOnceAndReuseTheUpload()
{
    FakeBackend fake;
    fake.refusals << "PT500|"; // the first call fails for another reason
    PaymentHandler h(nullptr, fake.ops());
    QSignalSpy notices(&h, &PaymentHandler::notice);
    QSignalSpy done(&h, &PaymentHandler::submitted);
    h.setCourse("43", course(), true);
    h.setTierId(10);
    QVERIFY(h.acceptPick(h.beginPick(), proof()));

    // Two presses in a row: one submission.
    h.submitPayment();
    QVERIFY(h.submitting());
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    QCOMPARE(fake.submissions.size(), 1);
    QCOMPARE(notices.last().at(0).toString(), "Submission Failed");
    QCOMPARE(notices.last().at(1).toString(), "An error occurred while uploading. Please try again.");
    QVERIFY(h.hasImage()); // the picture stays for another try
    // The failure is reported once, tagged submit-failed, and the breadcrumb records course, tier
    // and the offer price 636.65.
    QCOMPARE(sentry::reports().size(), 1);
    QCOMPARE(sentry::reports().first().context.tags.value("action").toString(), "submit-failed");
    QVERIFY(sentry::breadcrumbs().last().message.startsWith("Payment submit: course=43 tier=10 amount=636.65"));

    // The retry reuses the stored picture.
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    QCOMPARE(fake.uploads, 1);
    QCOMPARE(fake.submissions.size(), 2);
    const QJsonObject args = fake.submissions.last();
    // 1001 is the first upload's number from the fake; promotion 71 and tier discount 1 come from
    // liveRow(1, …).
    QCOMPARE(args.value("p_screenshot_path").toString(), "screenshots/u1_pmt_1001.jpg");
    QCOMPARE(args.value("p_amount").toDouble(), 636.65);
    QCOMPARE(args.value("p_discount_amount").toDouble(), 112.35);
    QCOMPARE(args.value("p_applied_promotion_id").toInt(), 71);
    QCOMPARE(args.value("p_applied_promotion_tier_discount_id").toInt(), 1);
    QCOMPARE(done.size(), 1);
    // Success sends the success page path and asks for the payment history to be refreshed.
    QCOMPARE(done.first().at(0).toString(),
        "/payments/success?amount=636.65&courseTitle=Primary%20Paper%20I%3A%20Foundations&currency=NPR");
    QCOMPARE(fake.invalidated, QStringList { "payment-history" });

    // A new picture is uploaded anew.
    QVERIFY(h.acceptPick(h.beginPick(), proof("/tmp/other.png")));
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    QCOMPARE(fake.uploads, 2);
}

void TstCatalogueRules::priceChangedReloads()
{
    FakeBackend fake;
    // A 409 with hint price_changed: the handler reloads the course instead of reporting a
    // failure.
    fake.refusals << "PT409|price_changed";
    // The service's view: the offer is gone.
    const QJsonObject c = course();
    fake.reloaded
        = QJsonObject { { "pricing_tiers", c.value("pricing_tiers") }, { "promotion_context", QJsonValue::Null } };
    PaymentHandler h(nullptr, fake.ops());
    QSignalSpy notices(&h, &PaymentHandler::notice);
    QSignalSpy done(&h, &PaymentHandler::submitted);
    h.setCourse("43", c, true);
    h.setTierId(10);
    QVERIFY(h.acceptPick(h.beginPick(), proof()));
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    QCOMPARE(fake.reloads, 1);
    QCOMPARE(notices.last().at(0).toString(), "Price changed");
    QCOMPARE(
        notices.last().at(1).toString(), "The price of this plan has changed. Check the new total and submit again.");
    // With the reloaded context lacking the offer, the summary is back to the full 749 (74900
    // paisa).
    QCOMPARE(h.orderSummary()->finalPrice.paisa(), 74900);
    QVERIFY(sentry::reports().isEmpty());
    QVERIFY(done.isEmpty());
    // The second submission pays 749 with no promotion and reuses the first upload.
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    QCOMPARE(fake.submissions.last().value("p_amount").toDouble(), 749.0);
    QVERIFY(fake.submissions.last().value("p_applied_promotion_id").isNull());
    QCOMPARE(fake.uploads, 1);
    QCOMPARE(done.size(), 1);
}

void TstCatalogueRules::endedOfferIsRecomputed()
{
    FakeBackend fake;
    PaymentHandler h(nullptr, fake.ops());
    // An offer ending 60 s after kNow; the summary still shows 636.65 before the clock moves.
    h.setCourse("43", course(60), true);
    h.setTierId(10);
    QVERIFY(h.acceptPick(h.beginPick(), proof()));
    QCOMPARE(h.orderSummary()->finalPrice.paisa(), 63665);
    // 61 000 ms takes the clock 1 s past the offer's end.
    m_clock->advance(61'000); // the offer ends while the screen is open
    h.submitPayment();
    QTRY_VERIFY(!h.submitting());
    // The submission is priced anew when sent: 749, nothing off, no tier discount.
    QCOMPARE(fake.submissions.size(), 1);
    QCOMPARE(fake.submissions.first().value("p_amount").toDouble(), 749.0);
    QCOMPARE(fake.submissions.first().value("p_discount_amount").toDouble(), 0.0);
    QVERIFY(fake.submissions.first().value("p_applied_promotion_tier_discount_id").isNull());
}

void TstCatalogueRules::latePicksAreIgnored()
{
    FakeBackend fake;
    PaymentHandler h(nullptr, fake.ops());
    // beginPick numbers each pick; only the newest may be accepted, and removing the image or
    // closing the screen voids a pick still pending.
    const int first = h.beginPick();
    const int second = h.beginPick();
    QVERIFY(!h.acceptPick(first, proof("/tmp/first.png"))); // older than the newest pick
    QVERIFY(h.acceptPick(second, proof("/tmp/second.png")));
    QVERIFY(h.imageSource().endsWith("second.png"));
    const int third = h.beginPick();
    h.removeImage();
    QVERIFY(!h.acceptPick(third, proof("/tmp/third.png"))); // removed meanwhile
    QVERIFY(!h.hasImage());
    const int fourth = h.beginPick();
    h.close();
    QVERIFY(!h.acceptPick(fourth, proof("/tmp/fourth.png"))); // screen closed

    // The preparer answers on this thread, with the pick's number.
    QTemporaryDir dir;
    ProofPreparer preparer;
    QSignalSpy prepared(&preparer, &ProofPreparer::prepared);
    // The preparer returns the pick number at once and later emits it with the result;
    // QTRY_COMPARE spins the event loop until the signal arrives.
    const int pick = preparer.prepare(writeImage(dir, "a.png", QSize(40, 40), "PNG"));
    QTRY_COMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().at(0).toInt(), pick);
    QVERIFY(prepared.first().at(1).value<PreparedProof>().ok());
}

// QTEST_MAIN builds a full application object, where the GUI-less tests get only a core one.
QTEST_MAIN(TstCatalogueRules)
#include "tst_catalogue_rules.moc"
