// Payments against the local service: the service judges what a payment is worth (same rounding as the
// client's price rules), refuses every forged or stale part with its own message and writes nothing
// then, keeps proofs private and unchangeable, and staff verification grants or extends the course.
#include "LocalService.h"
#include "Pricing.h"
#include "ServiceClient.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace korvana;
using namespace korvana::courses;
using namespace korvana::test;

namespace {

const QString kGita = LocalService::enrolledStudentId();

QByteArray jpeg(int width = 64)
{
    QImage image(width, width / 2, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 40);
    return bytes;
}

QString proofPath(const QString &userId, const QString &tag)
{
    return QStringLiteral("screenshots/%1_pmt_%2.jpg").arg(userId, tag);
}

QList<QPair<QByteArray, QByteArray>> jpegHeaders(bool upsert = false)
{
    return { { "Content-Type", "image/jpeg" }, { "cache-control", "3600" }, { "x-upsert", upsert ? "true" : "false" } };
}

} // namespace

class TstPaymentService : public QObject {
    Q_OBJECT

    LocalService m_service;

    std::unique_ptr<ServiceClient> as(const QString &id, const QString &email)
    {
        auto c = std::make_unique<ServiceClient>(m_service);
        if (!id.isEmpty())
            c->setToken(m_service.accessToken(id, email));
        return c;
    }
    std::unique_ptr<ServiceClient> sita() { return as(LocalService::studentId(), LocalService::studentEmail()); }
    std::unique_ptr<ServiceClient> gita() { return as(kGita, LocalService::enrolledStudentEmail()); }
    std::unique_ptr<ServiceClient> admin() { return as(LocalService::adminId(), LocalService::adminEmail()); }

    QString sql(const QString &statement)
    {
        QString error;
        const QByteArray out = m_service.sql(statement, &error);
        if (!error.isEmpty())
            qWarning() << statement << error;
        return QString::fromUtf8(out).trimmed();
    }
    qint64 tierId(int courseId, int order)
    {
        return sql(QStringLiteral("SELECT id FROM public.course_pricing_tiers WHERE course_id = %1 AND \"order\" = %2 "
                                  "AND deleted_at IS NULL")
                       .arg(courseId)
                       .arg(order))
            .toLongLong();
    }
    qint64 discountId(int promotionId, qint64 tier)
    {
        return sql(QStringLiteral("SELECT id FROM public.promotion_tier_discounts WHERE promotion_id = %1 "
                                  "AND course_pricing_tier_id = %2")
                       .arg(promotionId)
                       .arg(tier))
            .toLongLong();
    }
    int paymentCount() { return sql(QStringLiteral("SELECT count(*) FROM public.payments")).toInt(); }

    // The course as the checkout reads it (tiers and discount rows through REST), and the order summary
    // the client's rules give for one tier.
    OrderSummary clientSummary(ServiceClient &c, int courseId, qint64 tier)
    {
        const QJsonArray tiers
            = c.get(QStringLiteral("/rest/v1/course_pricing_tiers?select=*&course_id=eq.%1&deleted_at=is.null"
                                   "&is_active=eq.true&order=order.asc")
                        .arg(courseId))
                  .array();
        QStringList ids;
        for (const auto &t : tiers)
            ids << QString::number(t.toObject().value("id").toInteger());
        const QJsonArray rows
            = c.get(QStringLiteral("/rest/v1/promotion_tier_discounts?select=id,promotion_id,course_pricing_tier_id,"
                                   "discount_type,discount_value,deleted_at,promotions(id,title,description,"
                                   "image_path,start_at,end_at,is_active,max_uses,uses_count)"
                                   "&deleted_at=is.null&course_pricing_tier_id=in.(%1)")
                        .arg(ids.join(',')))
                  .array();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QJsonObject course { { "pricing_tiers", tiers },
            { "promotion_context", promotionContextFrom(tiers, rows, now) } };
        const auto summary = getPaymentOrderSummaryFromCourse(course, tier, now);
        return summary.value_or(OrderSummary {});
    }

    static QJsonObject submission(int courseId, qint64 tier, const QString &path, const OrderSummary &s)
    {
        return QJsonObject { { "p_course_id", courseId }, { "p_pricing_tier_id", tier }, { "p_screenshot_path", path },
            { "p_amount", s.finalPrice.toJson() }, { "p_discount_amount", s.savingsAmount.toJson() },
            { "p_applied_promotion_id", s.appliedPromotionId },
            { "p_applied_promotion_tier_discount_id", s.appliedPromotionTierDiscountId } };
    }

    QString upload(ServiceClient &c, const QString &userId, const QString &tag)
    {
        const QString path = proofPath(userId, tag);
        const HttpReply r = c.post(QStringLiteral("/storage/v1/object/payment/") + path, jpeg(), jpegHeaders());
        if (r.status != 200)
            qWarning() << "upload" << r.status << r.body;
        return r.status == 200 ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
    }

    void roundingAgreesWithTheClient_data();
    void roundingAgreesWithTheClient();
    void cataloguePagesAndHiddenCourses();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void oneSubmissionPerProofAndCourse();
    void halfAPaisaAsTheClientRoundsIt();
    void paymentsAndProofsArePrivate();
    void proofUploadRules_data();
    void proofUploadRules();
    void verificationGrantsAndExtends();
    void hiddenCourseSellsToThoseItIsOpenTo();
};

void TstPaymentService::roundingAgreesWithTheClient_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    for (const auto &[price, type, value] :
        std::initializer_list<std::tuple<const char *, const char *, const char *>> { { "1000", "percentage", "10" },
            { "1000", "fixed", "100" }, { "999", "percentage", "33" }, { "1000", "fixed", "1200" },
            { "1000", "fixed", "0" }, { "10.05", "percentage", "50" }, { "10.05", "percentage", "50.01" },
            { "99.99", "percentage", "12.5" }, { "999.99", "percentage", "33" }, { "749", "percentage", "15" },
            { "2499", "percentage", "100" }, { "0.30", "fixed", "0.10" }, { "1869", "percentage", "33.33" },
            { "12345678.91", "percentage", "7.77" } })
        QTest::addRow("%s %s %s", price, type, value) << price << type << value;
}

void TstPaymentService::roundingAgreesWithTheClient()
{
    QFETCH(QString, price);
    QFETCH(QString, type);
    QFETCH(QString, value);
    const QString server
        = sql(QStringLiteral("SELECT public.promotion_discounted_price(%1::numeric, '%2', %3::numeric)")
                  .arg(price, type, value));
    const Money client = applyPromotionDiscount(*Money::fromJson(QJsonValue(price)),
        QJsonObject { { "discount_type", type }, { "discount_value", value.toDouble() } });
    QCOMPARE(Money::fromJson(QJsonValue(server))->paisa(), client.paisa());
}

void TstPaymentService::cataloguePagesAndHiddenCourses()
{
    // "All" takes three pages of 50; the fourth request answers nothing.
    auto anon = as({}, {});
    QList<qsizetype> sizes;
    for (int page = 0; page < 4; ++page)
        sizes << anon->rpc("get_courses_v2", { { "p_offset", page * 50 }, { "p_limit", 50 } }).array().size();
    QCOMPARE(sizes, (QList<qsizetype> { 50, 50, 21, 0 }));
    QVERIFY(sql("SELECT count(*) FROM public.course").toInt() >= 120);

    // A student asking for hidden courses directly, even naming the admin, gets none.
    for (const QJsonObject &args : { QJsonObject { { "p_only_hidden", true } },
             QJsonObject { { "p_only_hidden", true }, { "p_user_id", LocalService::adminId() } },
             QJsonObject { { "p_include_hidden", true }, { "p_limit", 200 } } }) {
        const HttpReply r = sita()->rpc("get_courses_v2", args);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.object().value("code").toString(), "42501");
    }
    const QJsonArray hidden = admin()->rpc("get_courses_v2", { { "p_only_hidden", true } }).array();
    QCOMPARE(hidden.size(), 4);
    // Whether the caller voted is the caller's, whatever p_user_id says.
    const QJsonArray soon
        = sita()
              ->rpc("get_courses_v2", { { "p_is_coming_soon", true }, { "p_user_id", LocalService::adminId() } })
              .array();
    QSet<qint64> voted;
    for (const auto &c : soon)
        if (c.toObject().value("user_has_voted").toBool())
            voted << c.toObject().value("id").toInteger();
    QCOMPARE(voted, (QSet<qint64> { 4, 22 }));
}

void TstPaymentService::refusalsWriteNothing_data()
{
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    auto c = sita();
    const QString proof = upload(*c, LocalService::studentId(), QStringLiteral("refusals"));
    QVERIFY(!proof.isEmpty());
    const qint64 tier43 = tierId(43, 0);
    const OrderSummary offer = clientSummary(*c, 43, tier43);
    QVERIFY(!offer.appliedPromotionId.isNull()); // the flash sale is live
    const QJsonObject good = submission(43, tier43, proof, offer);
    auto with = [&good](std::initializer_list<std::pair<const char *, QJsonValue>> changes) {
        QJsonObject o = good;
        for (const auto &[k, v] : changes)
            o.insert(QString::fromLatin1(k), v);
        return o;
    };
    QTest::newRow("forged amount") << with({ { "p_amount", offer.finalPrice.toDouble() - 1 } }) << 409
                                   << "The price of this plan has changed";
    QTest::newRow("a paisa less") << with({ { "p_amount", offer.finalPrice.toDouble() - 0.01 } }) << 409
                                  << "The price of this plan has changed";
    QTest::newRow("forged discount") << with({ { "p_discount_amount", offer.savingsAmount.toDouble() + 100 } }) << 409
                                     << "The price of this plan has changed";
    QTest::newRow("offer dropped, offer price kept") << with({ { "p_applied_promotion_id", QJsonValue::Null },
        { "p_applied_promotion_tier_discount_id", QJsonValue::Null } })
                                                     << 409 << "The price of this plan has changed";
    QTest::newRow("another course's tier")
        << with({ { "p_pricing_tier_id", tierId(44, 0) } }) << 422 << "This plan does not belong to the course";
    const qint64 inactive = sql("SELECT id FROM public.course_pricing_tiers WHERE course_id = 2 AND NOT is_active "
                                "ORDER BY id LIMIT 1")
                                .toLongLong();
    QTest::newRow("inactive tier") << with({ { "p_course_id", 2 }, { "p_pricing_tier_id", inactive },
        { "p_applied_promotion_id", QJsonValue::Null }, { "p_applied_promotion_tier_discount_id", QJsonValue::Null },
        { "p_amount", 1499 }, { "p_discount_amount", 0 } })
                                   << 422 << "This plan is no longer on sale";
    const qint64 withdrawn = sql("SELECT id FROM public.course_pricing_tiers WHERE course_id = 6 "
                                 "AND deleted_at IS NOT NULL")
                                 .toLongLong();
    QTest::newRow("deleted tier") << with({ { "p_course_id", 6 }, { "p_pricing_tier_id", withdrawn },
        { "p_applied_promotion_id", QJsonValue::Null }, { "p_applied_promotion_tier_discount_id", QJsonValue::Null },
        { "p_amount", 2999 }, { "p_discount_amount", 0 } })
                                  << 422 << "This plan is no longer on sale";
    const qint64 tier9 = tierId(9, 0);
    QTest::newRow("expired promotion") << with({ { "p_course_id", 9 }, { "p_pricing_tier_id", tier9 },
        { "p_applied_promotion_id", 3 }, { "p_applied_promotion_tier_discount_id", discountId(3, tier9) },
        { "p_amount", 1049.3 }, { "p_discount_amount", 449.7 } })
                                       << 410 << "This offer has ended or is no longer available";
    const qint64 tier18 = tierId(18, 0);
    QTest::newRow("used-up promotion") << with({ { "p_course_id", 18 }, { "p_pricing_tier_id", tier18 },
        { "p_applied_promotion_id", 4 }, { "p_applied_promotion_tier_discount_id", discountId(4, tier18) },
        { "p_amount", 899.5 }, { "p_discount_amount", 899.5 } })
                                       << 410 << "This offer has ended or is no longer available";
    QTest::newRow("promotion starting later")
        << with({ { "p_applied_promotion_id", 7 }, { "p_applied_promotion_tier_discount_id", discountId(7, tier43) },
               { "p_amount", 524.3 }, { "p_discount_amount", 224.7 } })
        << 410 << "This offer has ended or is no longer available";
    QTest::newRow("another tier's discount row") << with(
        { { "p_applied_promotion_id", 6 }, { "p_applied_promotion_tier_discount_id", discountId(6, tierId(44, 0)) } })
                                                 << 422 << "This offer does not apply to the chosen plan";
    QTest::newRow("row of another promotion")
        << with({ { "p_applied_promotion_id", 1 } }) << 422 << "This offer does not apply to the chosen plan";
    QTest::newRow("another user's proof")
        << with({ { "p_screenshot_path", proofPath(kGita, QStringLiteral("1767225600002")) } }) << 422
        << "The payment proof must be your own upload";
    QTest::newRow("a proof in a sub-folder")
        << with({ { "p_screenshot_path", proofPath(LocalService::studentId(), QStringLiteral("x/y")) } }) << 422
        << "The payment proof must be your own upload";
    QTest::newRow("missing proof") << with(
        { { "p_screenshot_path", proofPath(LocalService::studentId(), QStringLiteral("never-uploaded")) } })
                                   << 422 << "The payment proof was not found";
    QTest::newRow("a free course") << with({ { "p_course_id", 3 } }) << 422
                                   << "This course is free: there is nothing to pay";
    QTest::newRow("unknown course") << with({ { "p_course_id", 99999 } }) << 404 << "Course not found";
    QTest::newRow("deleted course") << with({ { "p_course_id", 42 } }) << 404 << "Course not found";
    // Courses Sita cannot see are as unknown to her as a missing one, whatever the plan and amount.
    const auto plainAt = [&](int course, double price) {
        return with({ { "p_course_id", course }, { "p_pricing_tier_id", tierId(course, 0) },
            { "p_applied_promotion_id", QJsonValue::Null },
            { "p_applied_promotion_tier_discount_id", QJsonValue::Null }, { "p_amount", price },
            { "p_discount_amount", 0 } });
    };
    QTest::newRow("hidden course") << plainAt(39, 1999) << 404 << "Course not found";
    QTest::newRow("course in a hidden category") << plainAt(40, 1499) << 404 << "Course not found";
    QTest::newRow("hidden course, another course's plan")
        << with({ { "p_course_id", 39 } }) << 404 << "Course not found";
}

void TstPaymentService::refusalsWriteNothing()
{
    QFETCH(QJsonObject, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const int before = paymentCount();
    const HttpReply r = sita()->rpc("handle_pmt_submission_v2", args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.object().value("message").toString().startsWith(message), r.body.constData());
    QCOMPARE(paymentCount(), before);
    if (r.object().value("message").toString().startsWith("The price"))
        QCOMPARE(r.object().value("hint").toString(), "price_changed");
    // The proof stays where it was, ready for another try.
    QCOMPARE(sql("SELECT count(*) FROM storage.objects WHERE name = '"
                 + proofPath(LocalService::studentId(), "refusals") + "'"),
        "1");
}

void TstPaymentService::oneSubmissionPerProofAndCourse()
{
    auto c = sita();
    const QString proof = proofPath(LocalService::studentId(), QStringLiteral("refusals"));
    const qint64 tier43 = tierId(43, 0);
    const OrderSummary offer = clientSummary(*c, 43, tier43);
    QCOMPARE(offer.finalPrice.paisa(), 63665); // 749 less 15 %
    const int before = paymentCount();
    HttpReply r = c->rpc("handle_pmt_submission_v2", submission(43, tier43, proof, offer));
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(r.object().value("status").toString(), "pending_verification");
    // The same call again (a double submit), and another proof for the same course.
    r = c->rpc("handle_pmt_submission_v2", submission(43, tier43, proof, offer));
    QCOMPARE(r.status, 409);
    QCOMPARE(r.object().value("message").toString(), "This payment proof was already submitted");
    const QString second = upload(*c, LocalService::studentId(), QStringLiteral("second"));
    r = c->rpc("handle_pmt_submission_v2", submission(43, tier43, second, offer));
    QCOMPARE(r.status, 409);
    QCOMPARE(r.object().value("message").toString(), "A payment for this course is already awaiting verification");
    QCOMPARE(paymentCount(), before + 1);

    const QJsonArray mine = c->get("/rest/v1/payments?select=status,amount,currency,discount_amount,"
                                   "applied_promotion_id,payment_screenshot_path,course:course_id(id,title,image_path)")
                                .array();
    QCOMPARE(mine.size(), 1);
    const QJsonObject row = mine.at(0).toObject();
    QCOMPARE(row.value("amount").toDouble(), 636.65);
    QCOMPARE(row.value("discount_amount").toDouble(), 112.35);
    QCOMPARE(row.value("applied_promotion_id").toInt(), 6);
    QCOMPARE(row.value("currency").toString(), "NPR");
    QCOMPARE(row.value("course").toObject().value("id").toInt(), 43);

    // Without a promotion the base price is accepted.
    const OrderSummary plain = clientSummary(*c, 45, tierId(45, 0));
    QVERIFY(plain.appliedPromotionId.isNull());
    r = c->rpc("handle_pmt_submission_v2", submission(45, tierId(45, 0), second, plain));
    QVERIFY2(r.status == 200, r.body.constData());
}

void TstPaymentService::hiddenCourseSellsToThoseItIsOpenTo()
{
    // Gita holds the hidden batch: she reads its plans like any course's and renews at the plan's price.
    auto g = gita();
    const qint64 tier = tierId(39, 0);
    const OrderSummary s = clientSummary(*g, 39, tier);
    QCOMPARE(s.finalPrice.paisa(), 199900);
    const int before = paymentCount();
    HttpReply r = g->rpc("handle_pmt_submission_v2", submission(39, tier, upload(*g, kGita, "hidden-batch"), s));
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(paymentCount(), before + 1);
    // Sita cannot read the course or its plans, so her checkout has nothing to sell.
    auto c = sita();
    QCOMPARE(c->get(QStringLiteral("/rest/v1/course_pricing_tiers?select=id&course_id=eq.39")).array().size(), 0);
    QCOMPARE(c->get(QStringLiteral("/rest/v1/course?select=id&id=eq.39")).array().size(), 0);
    // An admin may record one for any course.
    auto a = admin();
    r = a->rpc("handle_pmt_submission_v2",
        submission(
            40, tierId(40, 0), upload(*a, LocalService::adminId(), "draft"), clientSummary(*a, 40, tierId(40, 0))));
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(paymentCount(), before + 2);
}

void TstPaymentService::halfAPaisaAsTheClientRoundsIt()
{
    // A plan at Rs. 10.05 with a live half-price offer: 5.025 is 5.03 on both sides.
    sql("INSERT INTO public.course_pricing_tiers (id, course_id, label, price, duration_days, \"order\") "
        "VALUES (9001, 50, '{\"en\": \"Trial\"}', 10.05, 7, 5);"
        "INSERT INTO public.promotion_tier_discounts (id, promotion_id, course_pricing_tier_id, discount_type, "
        "discount_value) VALUES (9001, 1, 9001, 'percentage', 50)");
    auto bina = as(LocalService::passwordStudentId(), LocalService::passwordStudentEmail());
    const OrderSummary s = clientSummary(*bina, 50, 9001);
    QCOMPARE(s.finalPrice.paisa(), 503);
    QCOMPARE(s.savingsAmount.paisa(), 502);
    const QString proof = upload(*bina, LocalService::passwordStudentId(), QStringLiteral("half"));
    QJsonObject args = submission(50, 9001, proof, s);
    args.insert("p_amount", 5.02);
    args.insert("p_discount_amount", 5.03);
    QCOMPARE(bina->rpc("handle_pmt_submission_v2", args).status, 409);
    const HttpReply r = bina->rpc("handle_pmt_submission_v2", submission(50, 9001, proof, s));
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(r.object().value("amount").toDouble(), 5.03);
}

void TstPaymentService::paymentsAndProofsArePrivate()
{
    // Each sees their own rows; staff see everyone's; signed-out callers nothing.
    const QString users = "/rest/v1/payments?select=user_id";
    for (const auto &row : sita()->get(users).array())
        QCOMPARE(row.toObject().value("user_id").toString(), LocalService::studentId());
    QCOMPARE(gita()->get(users).array().size(), 6);
    QVERIFY(admin()->get(users).array().size() >= 9);
    QCOMPARE(as({}, {})->get(users).status, 401);
    QCOMPARE(sita()->get("/rest/v1/payments?select=id&user_id=eq." + kGita).array().size(), 0);

    // No client writes a payment row, not even its own.
    const int before = paymentCount();
    const QByteArray forged = QJsonDocument(
        QJsonObject { { "user_id", LocalService::studentId() }, { "course_id", 1 }, { "duration_days", 365 },
            { "amount", 1 }, { "status", "completed" },
            { "payment_screenshot_path",
                "x.jpg" } }).toJson();
    HttpReply r = sita()->post("/rest/v1/payments", forged);
    QCOMPARE(r.status, 403);
    r = sita()->send(
        "PATCH", "/rest/v1/payments?user_id=eq." + LocalService::studentId(), R"({"status": "completed"})");
    QCOMPARE(r.status, 403);
    r = gita()->send("DELETE", "/rest/v1/payments?user_id=eq." + kGita);
    QCOMPARE(r.status, 403);
    QCOMPARE(paymentCount(), before);
    QCOMPARE(sql("SELECT count(*) FROM public.payments WHERE status = 'completed' AND user_id = '"
                 + LocalService::studentId() + "'"),
        "0");

    // Proofs: the owner and staff read them through the authenticated route; nobody else, and never
    // through the public one.
    const QString gitaProof = "/storage/v1/object/authenticated/payment/" + proofPath(kGita, "1767225600003");
    QCOMPARE(gita()->get(gitaProof).status, 200);
    QVERIFY(gita()->get(gitaProof).body.startsWith("\xFF\xD8\xFF"));
    QCOMPARE(admin()->get(gitaProof).status, 200);
    QCOMPARE(sita()->get(gitaProof).status, 404);
    QCOMPARE(as({}, {})->get(gitaProof).status, 404);
    QCOMPARE(as({}, {})->get("/storage/v1/object/public/payment/" + proofPath(kGita, "1767225600003")).status, 404);
    // The payment QR is public.
    const HttpReply qr = as({}, {})->get("/storage/v1/object/public/kor-vana/payment/qr_detail.jpeg");
    QCOMPARE(qr.status, 200);
    QVERIFY(QImage::fromData(qr.body).width() > 100);
}

void TstPaymentService::proofUploadRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("upsert");
    QTest::addColumn<int>("status");
    const QString own = proofPath(LocalService::studentId(), "rules");
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray pngBytes;
    QBuffer b(&pngBytes);
    b.open(QIODevice::WriteOnly);
    png.save(&b, "PNG");
    QTest::newRow("a JPEG proof") << own << jpeg() << QByteArray("image/jpeg") << false << 200;
    QTest::newRow("again under the same name") << own << jpeg(32) << QByteArray("image/jpeg") << false << 409;
    QTest::newRow("overwrite asked for") << own << jpeg(32) << QByteArray("image/jpeg") << true << 403;
    QTest::newRow("a PNG") << proofPath(LocalService::studentId(), "png") << pngBytes << QByteArray("image/png")
                           << false << 415;
    QTest::newRow("text called a JPEG") << proofPath(LocalService::studentId(), "text")
                                        << QByteArray("not an image at all") << QByteArray("image/jpeg") << false
                                        << 415;
    QTest::newRow("PNG bytes called a JPEG")
        << proofPath(LocalService::studentId(), "disguised") << pngBytes << QByteArray("image/jpeg") << false << 415;
    QTest::newRow("over the size limit") << proofPath(LocalService::studentId(), "large")
                                         << QByteArray("\xFF\xD8\xFF") + QByteArray(5 * 1024 * 1024, 'x')
                                         << QByteArray("image/jpeg") << false << 413;
    QTest::newRow("another user's name") << proofPath(kGita, "mine-now") << jpeg() << QByteArray("image/jpeg") << false
                                         << 403;
}

void TstPaymentService::proofUploadRules()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(bool, upsert);
    QFETCH(int, status);
    auto c = sita();
    const QString own = proofPath(LocalService::studentId(), "rules");
    const QByteArray kept = c->get("/storage/v1/object/authenticated/payment/" + own).body;
    QList<QPair<QByteArray, QByteArray>> headers = jpegHeaders(upsert);
    headers[0].second = type;
    const HttpReply r = c->post("/storage/v1/object/payment/" + path, body, headers);
    QVERIFY2(r.status == status, r.body.constData());
    if (status != 200) {
        // Nothing stored, and a stored proof unchanged.
        if (path == own)
            QCOMPARE(c->get("/storage/v1/object/authenticated/payment/" + own).body, kept);
        else
            QCOMPARE(sql("SELECT count(*) FROM storage.objects WHERE name = '" + path + "'"), "0");
    }
}

void TstPaymentService::verificationGrantsAndExtends()
{
    const qint64 sitaPayment
        = sql("SELECT id FROM public.payments WHERE user_id = '" + LocalService::studentId() + "' AND course_id = 43")
              .toLongLong();
    QVERIFY(sitaPayment > 0);
    // Only staff verify.
    HttpReply r = sita()->rpc("verify_payment", { { "p_payment_id", sitaPayment }, { "p_status", "completed" } });
    QCOMPARE(r.status, 403);
    QCOMPARE(
        sql("SELECT status FROM public.payments WHERE id = " + QString::number(sitaPayment)), "pending_verification");

    const int usesBefore = sql("SELECT uses_count FROM public.promotions WHERE id = 6").toInt();
    QVERIFY(!sita()->rpc("is_user_enrolled_in_course", { { "p_course_id", 43 } }).json().toBool());
    r = admin()->rpc(
        "verify_payment", { { "p_payment_id", sitaPayment }, { "p_status", "completed" }, { "p_notes", "Checked." } });
    QVERIFY2(r.status == 200, r.body.constData());
    QVERIFY(sita()->rpc("is_user_enrolled_in_course", { { "p_course_id", 43 } }).json().toBool());
    // 90 days from now, and one use of the flash sale counted.
    QCOMPARE(sql("SELECT round(extract(epoch FROM expiry_date - now()) / 86400) FROM public.course_enrollment "
                 "WHERE user_id = '"
                 + LocalService::studentId() + "' AND course_id = 43"),
        "90");
    QCOMPARE(sql("SELECT uses_count FROM public.promotions WHERE id = 6").toInt(), usesBefore + 1);
    // A verified payment stays as it is.
    r = admin()->rpc("verify_payment", { { "p_payment_id", sitaPayment }, { "p_status", "rejected" } });
    QCOMPARE(r.status, 409);
    QCOMPARE(sql("SELECT status FROM public.payments WHERE id = " + QString::number(sitaPayment)), "completed");

    // A renewal of a course still valid extends it from its expiry.
    auto g = gita();
    const QString before = sql("SELECT expiry_date FROM public.course_enrollment WHERE user_id = '" + kGita
        + "' AND course_id = 1 AND deleted_at IS NULL");
    const QString proof = upload(*g, kGita, "renewal");
    const qint64 tier1 = tierId(1, 0);
    const OrderSummary s = clientSummary(*g, 1, tier1);
    QCOMPARE(s.appliedPromotionId.toInt(), 1); // the Dashain offer
    r = g->rpc("handle_pmt_submission_v2", submission(1, tier1, proof, s));
    QVERIFY2(r.status == 200, r.body.constData());
    r = admin()->rpc(
        "verify_payment", { { "p_payment_id", r.object().value("id").toInteger() }, { "p_status", "completed" } });
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(sql("SELECT expiry_date - '" + before + "'::timestamptz FROM public.course_enrollment WHERE user_id = '"
                 + kGita + "' AND course_id = 1 AND deleted_at IS NULL"),
        "90 days");

    // A rejection keeps the notes and grants nothing.
    const qint64 binaPayment
        = sql("SELECT id FROM public.payments WHERE user_id = '" + LocalService::passwordStudentId() + "'")
              .toLongLong();
    r = admin()->rpc("verify_payment",
        { { "p_payment_id", binaPayment }, { "p_status", "rejected" }, { "p_notes", "The amount is not visible." } });
    QVERIFY2(r.status == 200, r.body.constData());
    QCOMPARE(sql("SELECT status || '|' || verification_notes FROM public.payments WHERE id = "
                 + QString::number(binaPayment)),
        "rejected|The amount is not visible.");
    QCOMPARE(sql("SELECT count(*) FROM public.course_enrollment WHERE user_id = '" + LocalService::passwordStudentId()
                 + "' AND course_id = 50"),
        "0");
    r = admin()->rpc("verify_payment", { { "p_payment_id", binaPayment }, { "p_status", "pending_verification" } });
    QCOMPARE(r.status, 422);
}

QTEST_GUILESS_MAIN(TstPaymentService)
#include "tst_payment_service.moc"
