// The payment flow through the real backend client against the local service: the checkout's data with
// its live offer, a PNG proof prepared and uploaded, the submission, the history and pending queries,
// the private thumbnail read with the session's token, and staff verification seen by the client.
#include "BackendHarness.h"
#include "CheckoutRules.h"
#include "PaymentHandler.h"
#include "PaymentQueries.h"
#include "PaymentRecords.h"
#include "ProofImage.h"

#include <QImage>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace korvana;
using namespace korvana::courses;
using namespace korvana::test;

// The slots run in declaration order. initTestCase signs the password student in once, and every
// later read and the submission use that session. submitAndFollow expects exactly one history row
// and one pending payment after its single submission, so it counts on the student having no
// payments at the start.
class TstPaymentClient : public QObject {
    Q_OBJECT
    BackendHarness m_h;
    // Holds the receipt PNG written in submitAndFollow; QTemporaryDir removes it with the test
    // object.
    QTemporaryDir m_dir;

    // Runs the query's coroutine to completion with QCoro::waitFor, which spins an event loop
    // until the task finishes, and hands back its JSON value.
    QJsonValue fetch(const QueryOptions &o) { return QCoro::waitFor(o.fn()); }
    // The checkout read's failure message ("" when it succeeds).
    static QCoro::Task<QString> failureOf(QString courseId)
    {
        // Only BackendError is caught and turned into its message; any other exception leaves the
        // task. A read that succeeds falls through to the empty string.
        try {
            co_await fetchCheckoutData(courseId);
        } catch (const BackendError &e) {
            co_return e.message;
        }
        co_return QString();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_h.start(&error), qPrintable(error));
        // The one sign-in of the run; the session it opens is the one whose access token the
        // thumbnail request reads later.
        const AuthResult r = QCoro::waitFor(m_h.client->auth().signInWithPassword(
            LocalService::passwordStudentEmail(), m_h.service.passwordStudentPassword()));
        QVERIFY2(!r.error, qPrintable(r.error ? r.error->toString() : QString()));
    }

    void checkoutData()
    {
        const QJsonObject data = QCoro::waitFor(fetchCheckoutData(QStringLiteral("43")));
        QCOMPARE(data.value("course").toObject().value("title").toObject().value("en").toString(),
            "Primary Paper I: Foundations");
        // checkoutPlanEntries merges the raw tiers with the live promotion into display rows. The
        // first row's "Rs. 636.65" is the 15% deal applied to that plan.
        const QJsonArray plans
            = checkoutPlanEntries(data.value("pricing_tiers").toArray(), data.value("promotion_context"));
        QCOMPARE(plans.size(), 3);
        QCOMPARE(plans.at(0).toObject().value("priceText").toString(), "Rs. 636.65");
        QCOMPARE(plans.at(0).toObject().value("dealText").toString(), "Limited deal · 15% off");
        QVERIFY(plans.at(2).toObject().value("mostPopular").toBool());
        const QJsonObject banner = data.value("promotion_context").toObject().value("banner").toObject();
        QCOMPARE(banner.value("title").toObject().value("en").toString(), "Flash Sale");

        // Each pair is a course id and the exact failure message expected: an empty id fails
        // before any lookup text, and an unknown id reads as not found.
        for (const auto &[id, message] : { std::pair { QString(), QString("Missing course ID") },
                 std::pair { QString("99999"), QString("Course not found") } }) {
            QCOMPARE(QCoro::waitFor(failureOf(id)), message);
        }
        // A course without a live offer: no context; a free course: no tiers.
        QVERIFY(QCoro::waitFor(fetchCheckoutData(QStringLiteral("45"))).value("promotion_context").isNull());
        QVERIFY(QCoro::waitFor(fetchCheckoutData(QStringLiteral("3"))).value("pricing_tiers").toArray().isEmpty());
    }

    void submitAndFollow()
    {
        // The payment course as the screen reads it when the store holds none.
        const QJsonObject course = fetch(paymentCourseQuery(QStringLiteral("43"))).toObject();
        // The plan submitted is the course's default tier, the same one whose discounted price the
        // summary check below expects.
        const qint64 tierId = course.value("default_pricing_tier").toObject().value("id").toInteger();
        PaymentHandler handler;
        // Both spies are made before setCourse, so any notice or submission the handler emits from
        // then on is recorded.
        QSignalSpy notices(&handler, &PaymentHandler::notice);
        QSignalSpy done(&handler, &PaymentHandler::submitted);
        handler.setCourse(QStringLiteral("43"), course, true);
        handler.setTierId(tierId);
        // 63665 paisa is Rs. 636.65, the same figure the checkout showed for the first plan, so
        // the summary already carries the 15% offer.
        QCOMPARE(handler.orderSummary()->finalPrice.paisa(), 63665);

        // 1600 pixels is wider than PROOF_MAX_WIDTH, so the stored image matching that width shows
        // the proof was scaled down on the way.
        QImage shot(1600, 900, QImage::Format_RGB32);
        shot.fill(QColor(233, 247, 239));
        const QString file = m_dir.filePath("receipt.png");
        QVERIFY(shot.save(file, "PNG"));
        QVERIFY(handler.acceptPick(handler.beginPick(), prepareProof(file)));
        handler.submitPayment();
        // QTRY polls for up to 15 s while the event loop runs, so the upload and submission
        // replies can arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.submitting(), 15000);
        // The failure text shown is the second argument of the first notice emitted.
        QVERIFY2(notices.isEmpty(), notices.isEmpty() ? "" : qPrintable(notices.first().at(1).toString()));
        QCOMPARE(done.size(), 1);

        const QJsonArray history = fetch(paymentHistoryQuery()).toArray();
        QCOMPARE(history.size(), 1);
        const QJsonObject row = history.first().toObject();
        QCOMPARE(row.value("statusLabel").toString(), "Pending");
        // The two texts add back to the list price: 636.65 + 112.35 = 749.00, and 15% of 749.00 is
        // 112.35.
        QCOMPARE(row.value("amountText").toString(), "NPR 636.65");
        QCOMPARE(row.value("discountText").toString(), "NPR 112.35 off");
        QCOMPARE(fetch(pendingCoursePaymentsQuery()), QJsonValue(QJsonArray { 43 }));
        QCOMPARE(fetch(pendingPaymentsCountQuery()).toInt(), 1);

        // The proof, stored as a JPEG at most 1,080 wide, read with the session's token.
        QNetworkAccessManager nam;
        // The URL points at private storage, so the request needs both the anon key and the
        // student's bearer token to get 200.
        QNetworkRequest req(QUrl(row.value("screenshotUrl").toString()));
        req.setRawHeader("apikey", m_h.service.anonKey().toUtf8());
        req.setRawHeader("Authorization", "Bearer " + m_h.client->auth().currentSession().accessToken.toUtf8());
        QNetworkReply *reply = nam.get(req);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The bytes are decoded as JPEG; a decode failure would give a null image whose width of 0
        // fails the next check.
        const QImage stored = QImage::fromData(reply->readAll(), "JPG");
        QCOMPARE(stored.width(), PROOF_MAX_WIDTH);
        // The reply is released here because the same pointer is reused for the verification call
        // below.
        reply->deleteLater();

        // Staff verify it; the client then reads "Completed" and the enrollment.
        const QJsonObject admin = m_h.service.signIn(LocalService::adminEmail(), m_h.service.adminPassword());
        // The verification goes straight to the REST RPC endpoint with the admin's token, outside
        // the client under test. The client only observes its effect afterwards.
        QNetworkRequest rpc(QUrl(m_h.service.baseUrl() + "/rest/v1/rpc/verify_payment"));
        rpc.setRawHeader("apikey", m_h.service.anonKey().toUtf8());
        rpc.setRawHeader("Authorization", "Bearer " + admin.value("access_token").toString().toUtf8());
        rpc.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = nam.post(rpc,
            QJsonDocument(QJsonObject { { "p_payment_id", row.value("id") }, { "p_status", "completed" } }).toJson());
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        // A fresh history read, with no cached state: the first row is the same payment, now
        // reported completed.
        QCOMPARE(
            fetch(paymentHistoryQuery()).toArray().first().toObject().value("statusLabel").toString(), "Completed");
        QCOMPARE(fetch(pendingPaymentsCountQuery()).toInt(), 0);
        // The enrollment is checked through the client's own RPC call. That confirms completing
        // the payment enrolled the student in course 43.
        const PostgrestResponse enrolled = QCoro::waitFor(
            m_h.client->rpc("is_user_enrolled_in_course", QJsonObject { { "p_course_id", 43 } }).exec());
        QCOMPARE(enrolled.data.toBool(), true);
    }
};

QTEST_MAIN(TstPaymentClient)
#include "tst_payment_client.moc"
