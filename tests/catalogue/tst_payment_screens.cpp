// The payment screens in a real window against the local service, for a signed-in student without
// enrollments: the purchase button of a paid course with a live offer, the checkout (offer, plans, answers)
// opened from it, a plan chosen from the keyboard, a text file posing as a PNG refused before any upload,
// a real JPG proof chosen in the file dialog and submitted, the confirmation, the history with the pending
// payment and its private thumbnail, and after the staff's verification the payment completed, the course
// open and the purchase button gone. English and Nepali screenshots go to test-artifacts/payments.
#include "AppServices.h"
#include "AuthProvider.h"
#include "ProgramSignIn.h"
#include "ExternalLinks.h"
#include "CourseServices.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "LocalService.h"
#include "PaymentRecords.h"
#include "Pricing.h"
#include "ServiceClient.h"
#include "SupabaseClient.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

namespace {

const QString kCourse = QStringLiteral("5"); // paid, three plans, the live 20% offer on every plan

} // namespace

// The slots run in declaration order and each continues from where the last left the app. The
// purchase button opens the checkout, the checkout's plan opens the upload, and the upload records
// m_paymentId. The history, verification and Nepali checks then read that payment. Reordering or
// running one slot alone breaks the ones after it.
class PaymentScreensTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    // The program's device folder for this run. Its config/user-dirs.dirs is written in
    // initTestCase.
    QTemporaryDir m_device;
    // Holds the "saved" download folder, the fake PNG and the proofs folder; all of it goes when
    // the test object is destroyed.
    QTemporaryDir m_files;
    std::unique_ptr<app::AppServices> m_services;
    // The host's link opener (the program's host makes it; this test has no host).
    std::unique_ptr<host::ExternalLinks> m_links;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Owned by the engine as its root object; it lives until cleanupTestCase resets the engine.
    QQuickWindow *m_window = nullptr;
    // Id of the course's plan with "order" = 1, read from the database in initTestCase. It is
    // compared with the checkout's second plan and the upload URL.
    QString m_tierId;
    courses::Money m_expectedFinal; // the offer's price as the service computes it
    QString m_expectedTotal; // as the screens write it ("NPR 1,279.20")
    // Set from the database row in uploadRefusesAFakeImageThenSubmitsAJpg; the history check and
    // the admin's verify_payment call use it.
    QString m_paymentId;

    frame::Router &router() { return frame::FrameRoot::current()->router(); }

    // Looks in the window's content first and then in its overlay layer, where Controls popups and
    // dialogs live. So matches from the page come before matches from an open dialog.
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        collectVisible(m_window->contentItem(), name, out);
        if (QQuickItem *overlay = m_window->property("overlay").value<QQuickItem *>())
            collectVisible(overlay, name, out);
        return out;
    }
    // value(0) gives nullptr when nothing matches, so callers can test the result directly.
    QQuickItem *one(const QString &name) const { return all(name).value(0); }

    // Polls one(name) until it finds a visible item or ms pass. It returns nullptr on timeout, so
    // callers must check the result.
    QQuickItem *waitFor(const QString &name, int ms = 15000)
    {
        QQuickItem *found = nullptr;
        return QTest::qWaitFor([&] { return (found = one(name)) != nullptr; }, ms) ? found : nullptr;
    }

    // Waits for the named screen, then reads its logic object from the given property; nullptr if
    // the screen never shows.
    QObject *logicOf(const QString &screenName, const char *property)
    {
        QQuickItem *screen = waitFor(screenName);
        return screen ? qvariant_cast<QObject *>(screen->property(property)) : nullptr;
    }

    // The 600 ms pause lets pending loads and animations settle before the window is grabbed into
    // test-artifacts/payments.
    void shot(const QString &name)
    {
        QTest::qWait(600);
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/payments");
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        QVERIFY(m_window->grabWindow().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    // Returns the statement's text output trimmed. On error it only warns, so callers check for an
    // empty or unexpected result themselves.
    QString sqlText(const QString &statement)
    {
        QString error;
        const QByteArray out = m_service.sql(statement, &error);
        if (!error.isEmpty())
            qWarning("sql: %s", qPrintable(error));
        return QString::fromUtf8(out).trimmed();
    }

    void setLanguage(const QString &code) { QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(code)); }

    // Enter on the item after giving it the keyboard as Tab would.
    void pressByKey(QQuickItem *item)
    {
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(item->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
    }

    // The `text` of every visible item under `item`.
    static QStringList textsUnder(QQuickItem *item)
    {
        QStringList out;
        for (QQuickItem *c : item->childItems()) {
            if (!c->isVisible())
                continue;
            const QString text = c->property("text").toString();
            if (!text.isEmpty())
                out << text;
            out << textsUnder(c);
        }
        return out;
    }

    // A checkout video banner, shown with its label and its placement's title, between two sections.
    void checkVideoBanner(
        const QString &name, const QString &label, const QString &title, const QString &above, const QString &below)
    {
        QQuickItem *banner = waitFor(name, 10000);
        QVERIFY2(banner, qPrintable(name));
        // A banner of height 0 has not been laid out yet, and the order check below would be
        // meaningless.
        QVERIFY(QTest::qWaitFor([&] { return banner->height() > 0; }, 10000));
        QCOMPARE(banner->property("label").toString(), label);
        const QStringList texts = textsUnder(banner);
        QVERIFY2(texts.contains(label) && texts.contains(title), qPrintable(texts.join(" | ")));
        QQuickItem *watch = nullptr;
        // Only a watchVideo control nested inside this banner counts; the checkout holds one per
        // banner.
        for (QQuickItem *w : all(QStringLiteral("watchVideo"))) {
            if (banner->isAncestorOf(w))
                watch = w;
        }
        QVERIFY(watch);
        QQuickItem *top = one(above);
        QQuickItem *bottom = one(below);
        QVERIFY(top && bottom);
        // In the page's own coordinates: what is above ends before the banner, what follows starts after it.
        const auto sceneTop = [](QQuickItem *i) { return i->mapToScene(QPointF(0, 0)).y(); };
        // (The column places its items again once the banner has its height.)
        const auto inOrder = [&] {
            return sceneTop(top) + top->height() <= sceneTop(banner)
                && sceneTop(banner) + banner->height() <= sceneTop(bottom);
        };
        // On timeout the message gives each item's scene top and height, to show which edge
        // overlaps.
        QVERIFY2(QTest::qWaitFor(inOrder, 3000),
            qPrintable(QStringLiteral("%1: %2+%3, banner %4+%5, %6 at %7")
                           .arg(above)
                           .arg(sceneTop(top))
                           .arg(top->height())
                           .arg(sceneTop(banner))
                           .arg(banner->height())
                           .arg(below)
                           .arg(sceneTop(bottom))));
    }

private Q_SLOTS:
    // Starts the local service, points the program at a fresh device folder, and builds the app
    // services. It then signs the student in and works out the expected offer price. Last, it
    // loads a window that opens on course 5.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        // Must run before AppServices is made, so the services use this folder and the local
        // service.
        useProgramDevice(m_device.path(), m_service);
        // The user's downloads folder, where the QR is saved.
        QVERIFY(QDir().mkpath(m_files.filePath(QStringLiteral("saved"))));
        // The user-dirs file makes the downloads folder resolve to m_files/saved. The QR save
        // dialog's proposed path is checked against that folder later.
        QVERIFY(QDir().mkpath(m_device.path() + "/config"));
        {
            QFile dirs(m_device.path() + "/config/user-dirs.dirs");
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(m_files.filePath(QStringLiteral("saved"))) + "\"\n");
        }
        app::AppServices::Options options;
        options.checkForUpdates = false;
        // Update checks are turned off, so the services talk only to the local service.
        m_services = std::make_unique<app::AppServices>(options);
        m_links = std::make_unique<host::ExternalLinks>(QStringLiteral("9779800000000"));
        // Signing in waits until the session has finished loading its stored state.
        QVERIFY(QTest::qWaitFor([&] { return !m_services->session().isLoading(); }, 15000));
        QVERIFY2(signInWithChooser(LocalService::studentEmail(), &error), qPrintable(error));
        setLanguage(QStringLiteral("en"));

        // The middle plan (180 days) and what the service makes of its 20% offer.
        m_tierId
            = sqlText(QStringLiteral("select id from public.course_pricing_tiers where course_id = %1 and \"order\" "
                                     "= 1 and deleted_at is null")
                          .arg(kCourse));
        QVERIFY(!m_tierId.isEmpty());
        // The service's own promotion function computes the 20% price, so the expectation is the
        // service's rounding, not one done in the test.
        const QString final
            = sqlText(QStringLiteral("select public.promotion_discounted_price(price, 'percentage', 20) "
                                     "from public.course_pricing_tiers where id = %1")
                          .arg(m_tierId));
        QVERIFY(!final.isEmpty());
        // fromJson yields an optional Money; a failed parse becomes a zero Money, which the paisa
        // > 0 check catches.
        m_expectedFinal = courses::Money::fromJson(QJsonValue(final.toDouble())).value_or(courses::Money());
        QVERIFY(m_expectedFinal.paisa() > 0);
        m_expectedTotal = courses::moneyText(QStringLiteral("NPR"), m_expectedFinal);

        // The router is set before the engine loads, so the Loader's first source is already
        // course 5's screen.
        router().reset(QStringLiteral("/courses/") + kCourse);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Screens from the frame's screen table by address; the purchase button as the course screen
        // will hold it, fed by the course store.
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Frame
            import Korvana.Courses
            ApplicationWindow {
                width: 1100; height: 780; visible: true
                color: Tokens.background
                Binding { target: Tokens; property: "language"; value: I18n.language }
                Loader {
                    objectName: "screen"
                    anchors.fill: parent
                    focus: true
                    source: Router.source
                }
                BuyNowFab {
                    objectName: "fab"
                    courseId: "5"
                    visible: purchase.visible && Router.currentPath === "/courses/5"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: Tokens.space6
                    Component.onCompleted: CourseStore.fetch("5")
                }
            })");
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        // The window must be exposed and active for the key clicks below to reach it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void purchaseButtonCountsDown()
    {
        QQuickItem *fab = waitFor(QStringLiteral("fab"), 20000);
        QVERIFY(fab);
        QObject *purchase = qvariant_cast<QObject *>(fab->property("purchase"));
        // The purchase logic shows a placeholder until the course store has the course; the checks
        // below need the real data.
        QVERIFY(QTest::qWaitFor([&] { return !purchase->property("placeholder").toBool(); }, 15000));
        QVERIFY(purchase->property("hasPromotion").toBool());
        QCOMPARE(purchase->property("promotionTitle").toString(), "Dashain Offer");
        QCOMPARE(purchase->property("heading").toString(), "Access Offer");
        QCOMPARE(purchase->property("caption").toString(), "Ends In");
        QCOMPARE(purchase->property("target").toString(), "/courses/5/checkout");
        // The offer ends in ten days: "9d 23:59:5x", and a second later it reads less.
        QQuickItem *line = waitFor(QStringLiteral("fabSecondLine"));
        QVERIFY(line);
        const QString first = line->property("text").toString();
        // The countdown line must read "Ends In" then days and hh:mm:ss. Its text changing within
        // 2.5 s shows it ticks at least once a second.
        QVERIFY2(QRegularExpression(QStringLiteral("^Ends In \\d+d \\d\\d:\\d\\d:\\d\\d$")).match(first).hasMatch(),
            qPrintable(first));
        QVERIFY(QTest::qWaitFor([&] { return line->property("text").toString() != first; }, 2500));
        shot(QStringLiteral("fab-en"));
        // Pressing the purchase button from the keyboard follows its target, the checkout of
        // course 5.
        pressByKey(fab);
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/courses/5/checkout"; }, 3000));
    }

    void checkoutShowsOfferPlansAndAnswers()
    {
        QObject *logic = logicOf(QStringLiteral("checkoutScreen"), "checkout");
        QVERIFY(logic);
        // The checkout leaves "loading" for either "ready" or another state, and only "ready"
        // passes.
        QVERIFY(QTest::qWaitFor([&] { return logic->property("status").toString() != "loading"; }, 20000));
        QCOMPARE(logic->property("status").toString(), "ready");
        QVERIFY(logic->property("hasBanner").toBool());
        const QVariantMap banner = logic->property("banner").toMap();
        QCOMPARE(banner.value("title").toString(), "Dashain Offer");
        QVERIFY(!banner.value("endDateText").toString().isEmpty());
        const QVariantList plans = logic->property("plans").toList();
        QCOMPARE(plans.size(), 3);
        // The plans are listed in their "order", so index 1 is the tier read in initTestCase.
        QCOMPARE(plans.at(1).toMap().value("id").toString(), m_tierId);
        // Every plan shows the offer; the longest plan is the popular one.
        for (const QVariant &p : plans)
            QCOMPARE(p.toMap().value("badgeText").toString(), "20% off");
        QCOMPARE(plans.at(2).toMap().value("mostPopular").toBool(), true);
        // The screen draws one planOption per plan and marks exactly one of them most popular.
        QCOMPARE(all(QStringLiteral("planOption")).size(), 3);
        QCOMPARE(all(QStringLiteral("mostPopularBadge")).size(), 1);
        QCOMPARE(one(QStringLiteral("promotionBanner")) != nullptr, true);
        QCOMPARE(logic->property("faqs").toList().size(), 7);
        // The two guide videos: "Benefits overview" below what the course includes, "Payment guide" between
        // contact and the questions, each with its placement's title.
        checkVideoBanner(QStringLiteral("benefitsVideo"), QStringLiteral("Benefits overview"),
            QStringLiteral("What you get"), QStringLiteral("whatsIncluded"), QStringLiteral("plans"));
        checkVideoBanner(QStringLiteral("paymentVideo"), QStringLiteral("Payment guide"), QStringLiteral("How to pay"),
            QStringLiteral("contact"), QStringLiteral("faq"));
        shot(QStringLiteral("checkout-en"));

        // A question opens by the keyboard.
        QQuickItem *flick = one(QStringLiteral("checkoutFlick"));
        QVERIFY(flick);
        // Scrolls to the bottom, where the questions are. The max(0, …) keeps contentY at 0 when
        // the page is shorter than the view.
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        QTest::qWait(200);
        // No answer is shown until a question is opened.
        QVERIFY(all(QStringLiteral("faqAnswer")).isEmpty());
        const QList<QQuickItem *> faqItems = all(QStringLiteral("faqItem"));
        QCOMPARE(faqItems.size(), 7);
        pressByKey(faqItems.first());
        QVERIFY(QTest::qWaitFor([&] { return all(QStringLiteral("faqAnswer")).size() == 1; }, 2000));
        QVERIFY(all(QStringLiteral("faqAnswer"))
                    .first()
                    ->property("text")
                    .toString()
                    .startsWith("Usually within 1 hour after payment. For urgent access, WhatsApp us at "));
        shot(QStringLiteral("checkout-faq-en"));

        // The middle plan, chosen from the keyboard.
        flick->setProperty("contentY", 0);
        pressByKey(all(QStringLiteral("planOption")).at(1));
        // The upload screen's URL carries the chosen tier as tierId, e.g.
        // "/courses/5/payment-upload?tierId=" followed by m_tierId.
        QVERIFY(QTest::qWaitFor(
            [&] { return router().currentUrl() == "/courses/5/payment-upload?tierId=" + m_tierId; }, 3000));
    }

    void uploadRefusesAFakeImageThenSubmitsAJpg()
    {
        QObject *upload = logicOf(QStringLiteral("paymentUploadScreen"), "upload");
        QVERIFY(upload);
        QVERIFY(QTest::qWaitFor([&] { return upload->property("status").toString() != "loading"; }, 20000));
        QCOMPARE(upload->property("status").toString(), "ready");
        // The total shown must equal the service-computed offer price written the way the screens
        // write money.
        QCOMPARE(upload->property("totalText").toString(), m_expectedTotal);
        QVERIFY(upload->property("hasSaving").toBool());
        QCOMPARE(upload->property("promotionLabel").toString(), "Dashain Offer");
        QObject *handler = qvariant_cast<QObject *>(upload->property("handler"));
        QVERIFY(handler);
        QVERIFY(QTest::qWaitFor(
            [&] {
                QQuickItem *qr = one(QStringLiteral("paymentQr"));
                // The QR image counts as loaded only once its status reaches Ready.
                return qr && qr->property("status").toInt() == 1; // Image.Ready
            },
            10000));
        shot(QStringLiteral("upload-en"));

        // "Download QR": the save dialog proposes "KorVana-Payment-QR.png"; Enter writes the QR there as a PNG.
        QQuickItem *uploadScreen = one(QStringLiteral("paymentUploadScreen"));
        // The proposed file sits in the downloads folder set up through user-dirs.dirs in
        // initTestCase.
        QObject *saveDialog = qvariant_cast<QObject *>(uploadScreen->property("qrDialog"));
        QVERIFY(saveDialog);
        QCOMPARE(saveDialog->property("selectedFile").toUrl(),
            QUrl::fromLocalFile(m_files.filePath(QStringLiteral("saved/KorVana-Payment-QR.png"))));
        pressByKey(waitFor(QStringLiteral("downloadQrButton")));
        QVERIFY(QTest::qWaitFor([&] { return saveDialog->property("visible").toBool(); }, 3000));
        QTest::qWait(500);
        shot(QStringLiteral("upload-save-qr-dialog"));
        // The dialog's own accept button.
        QQuickItem *accept = nullptr;
        // Searches visible items depth first for a button with a clicked() signal whose text is
        // "Save" or "Open". After the first match the search stops descending.
        std::function<void(QQuickItem *)> findButton = [&](QQuickItem *item) {
            for (QQuickItem *c : item->childItems()) {
                if (accept || !c->isVisible())
                    continue;
                const QString text = c->property("text").toString();
                if ((text == "Save" || text == "Open") && c->metaObject()->indexOfSignal("clicked()") >= 0)
                    accept = c;
                else
                    findButton(c);
            }
        };
        findButton(m_window->contentItem());
        QVERIFY(accept);
        // The button is clicked with the mouse at its centre, mapped into window coordinates.
        QTest::mouseClick(m_window, Qt::LeftButton, {},
            accept->mapToScene(QPointF(accept->width() / 2, accept->height() / 2)).toPoint());
        const QString savedQr = m_files.filePath(QStringLiteral("saved/KorVana-Payment-QR.png"));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(savedQr); }, 10000));
        QImageReader saved(savedQr);
        // QImageReader detects the format from the file's content, so "png" means real PNG data
        // was written, not just the name.
        QCOMPARE(saved.format(), QByteArray("png"));
        QVERIFY(!saved.read().isNull());

        // A text file named .png is refused before any upload, with the reason.
        const QString fake = m_files.filePath(QStringLiteral("notes.png"));
        {
            QFile f(fake);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a picture\n");
        }
        // Each of the student's stored proofs is a file in this folder whose name starts with the
        // student's id. Comparing counts shows whether an upload happened.
        const QString stored = m_service.dataDir() + QStringLiteral("/storage/payment/screenshots");
        const auto storedCount = [&] {
            return QDir(stored)
                .entryList({ QStringLiteral("%1_*").arg(LocalService::studentId()) }, QDir::Files)
                .size();
        };
        const qsizetype before = storedCount();
        QQuickItem *screen = one(QStringLiteral("paymentUploadScreen"));
        QObject *dialog = qvariant_cast<QObject *>(screen->property("proofDialog"));
        QVERIFY(dialog);
        // pickFile is called directly with the file, skipping the dialog, as if the user had
        // chosen it.
        QMetaObject::invokeMethod(upload, "pickFile", Q_ARG(QUrl, QUrl::fromLocalFile(fake)));
        QObject *notice = qvariant_cast<QObject *>(screen->property("noticeDialog"));
        QVERIFY(notice);
        QVERIFY(QTest::qWaitFor([&] { return notice->property("opened").toBool(); }, 5000));
        QCOMPARE(notice->property("title").toString(), "Unsupported image");
        // The refused file leaves the handler without an image.
        QVERIFY(!handler->property("hasImage").toBool());
        shot(QStringLiteral("upload-refused-en"));
        // Escape closes the notice; the stored count is compared only after it has closed.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !notice->property("visible").toBool(); }, 3000));
        QCOMPARE(storedCount(), before);

        // A real photo of the payment, larger than the upload keeps, through the file dialog.
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(Qt::white);
        {
            QPainter p(&photo);
            p.fillRect(100, 100, 1400, 300, QColor(40, 160, 90));
            p.setPen(Qt::black);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 60));
            p.drawText(QRect(100, 500, 1400, 400), Qt::AlignCenter, m_expectedTotal);
        }
        QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("proofs")));
        const QString proof = m_files.filePath(QStringLiteral("proofs/payment-proof.jpg"));
        QVERIFY(photo.save(proof, "JPG", 90));
        // The dialog opens on the folder holding it; the keyboard picks the file and opens it.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(m_files.filePath(QStringLiteral("proofs"))));
        pressByKey(waitFor(QStringLiteral("pickProof")));
        QVERIFY(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }, 3000));
        QTest::qWait(800);
        shot(QStringLiteral("upload-file-dialog"));
        // The proofs folder holds only this JPG at this point, so the entry Down selects can only
        // be it; Return opens it.
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return handler->property("hasImage").toBool(); }, 10000));
        QCOMPARE(handler->property("imageSource").toUrl(), QUrl::fromLocalFile(proof));
        QQuickItem *flick = one(QStringLiteral("uploadFlick"));
        QVERIFY(flick);
        // Scrolls to the bottom, where the preview and the submit button are.
        flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
        QVERIFY(waitFor(QStringLiteral("proofPreview")));
        shot(QStringLiteral("upload-chosen-en"));

        // "Submit Payment" from the keyboard; the screen gives way to the confirmation.
        pressByKey(waitFor(QStringLiteral("submitPayment")));
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/payments/success"; }, 20000));

        // One pending row at the offer's price, its proof stored as a JPEG at most 1,080 px wide.
        const QStringList row = sqlText(QStringLiteral("select id, status, amount, payment_screenshot_path, "
                                                       "applied_promotion_id from public.payments where user_id = "
                                                       "'%1' and course_id = %2 and pricing_tier_id = %3")
                                            .arg(LocalService::studentId(), kCourse, m_tierId))
                                    .split('|');
        QCOMPARE(row.size(), 5);
        m_paymentId = row.at(0);
        QCOMPARE(row.at(1), "pending_verification");
        // The stored amount goes through the same Money parsing as the expectation, so both are
        // compared in paisa.
        QCOMPARE(courses::Money::fromJson(QJsonValue(row.at(2).toDouble())).value_or(courses::Money()).paisa(),
            m_expectedFinal.paisa());
        QCOMPARE(row.at(4), "1");
        // Exactly one new file was stored for this submission, after the refused one stored none.
        QCOMPARE(storedCount(), before + 1);
        // The row's path is relative to the payment storage folder.
        QImageReader reader(m_service.dataDir() + QStringLiteral("/storage/payment/") + row.at(3));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The 1600×1200 photo scaled to 1,080 wide: 1200 × 1080 / 1600 = 810.
        QCOMPARE(reader.size(), QSize(1080, 810));
    }

    void confirmationLeadsToHistory()
    {
        QVERIFY(waitFor(QStringLiteral("paymentSuccessScreen")));
        QQuickItem *title = waitFor(QStringLiteral("successCourseTitle"));
        QVERIFY(title);
        // The confirmation must show the course's English title as the database holds it.
        const QString courseTitle
            = sqlText(QStringLiteral("select title->>'en' from public.course where id = %1").arg(kCourse));
        QCOMPARE(title->property("text").toString(), courseTitle);
        shot(QStringLiteral("success-en"));
        pressByKey(waitFor(QStringLiteral("viewHistory")));
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/settings/payment-history"; }, 3000));

        QObject *history = logicOf(QStringLiteral("paymentHistoryScreen"), "history");
        QVERIFY(history);
        QVERIFY(QTest::qWaitFor([&] { return history->property("status").toString() == "ready"; }, 15000));
        // The newest payment comes first in the list.
        const QVariantMap newest = history->property("payments").toList().value(0).toMap();
        QCOMPARE(newest.value("id").toString(), m_paymentId);
        QCOMPARE(newest.value("statusText").toString(), "Pending");
        QCOMPARE(newest.value("amountText").toString(), m_expectedTotal);
        QVERIFY(newest.value("offerApplied").toBool());
        // The private proof, read with the session.
        QVERIFY(QTest::qWaitFor(
            [&] { return history->property("payments").toList().value(0).toMap().value("hasProof").toBool(); }, 10000));
        QVERIFY(history->property("payments")
                    .toList()
                    .value(0)
                    .toMap()
                    .value("thumbnailUrl")
                    .toString()
                    .startsWith("data:image/jpeg;base64,"));
        QCOMPARE(history->property("countText").toString(), "1 payment found");
        shot(QStringLiteral("history-pending-en"));
    }

    void verificationOpensTheCourse()
    {
        // The staff's verification, as the service command does it: the admin's call.
        ServiceClient admin(m_service);
        QVERIFY(admin.signIn(LocalService::adminEmail(), m_service.adminPassword()));
        const HttpReply r = admin.rpc(QStringLiteral("verify_payment"),
            { { "p_payment_id", m_paymentId.toLongLong() }, { "p_status", "completed" },
                { "p_notes", "Checked against the bank statement" } });
        // On failure the service's response body is shown.
        QVERIFY2(r.status == 200, r.body.constData());

        // The window gains focus again: the history refreshes and shows the payment completed.
        QObject *history = logicOf(QStringLiteral("paymentHistoryScreen"), "history");
        // A second window takes the focus and then gives it back, so the app sees the window
        // regain focus. If the focus never moves, the test only warns and goes on.
        QWindow other;
        other.resize(200, 200);
        other.show();
        other.requestActivate();
        if (!QTest::qWaitFor([&] { return !m_window->isActive(); }, 3000))
            qWarning("the other window did not take the focus; activating ours again still refreshes");
        other.hide();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return history->property("payments").toList().value(0).toMap().value("status").toString()
                    == "completed";
            },
            15000));
        QCOMPARE(history->property("payments").toList().value(0).toMap().value("statusText").toString(), "Completed");
        shot(QStringLiteral("history-completed-en"));

        // The enrollment runs for the plan's days, and the purchase button is gone.
        const QString days
            = sqlText(QStringLiteral("select round(extract(epoch from expiry_date - now()) / 86400) from "
                                     "public.course_enrollment where user_id = '%1' and course_id = %2 "
                                     "and is_active and deleted_at is null")
                          .arg(LocalService::studentId(), kCourse));
        const QString planDays = sqlText(
            QStringLiteral("select duration_days from public.course_pricing_tiers where id = %1").arg(m_tierId));
        QCOMPARE(days, planDays);
        // Going back to course 5 makes the button's route condition true again, so only the
        // purchase logic can keep it hidden.
        router().push(QStringLiteral("/courses/5"));
        // findChild is used because one() only finds visible items, and the button is expected to
        // be hidden.
        QQuickItem *fab = m_window->findChild<QQuickItem *>(QStringLiteral("fab"));
        QVERIFY(fab);
        QObject *purchase = qvariant_cast<QObject *>(fab->property("purchase"));
        QVERIFY(QTest::qWaitFor([&] { return !purchase->property("visible").toBool(); }, 15000));
        QVERIFY(!fab->isVisible());
    }

    void nepaliScreens()
    {
        // "np" selects Nepali; the logic objects' texts follow the client's language.
        setLanguage(QStringLiteral("np"));
        router().push(QStringLiteral("/settings/payment-history"));
        QObject *history = logicOf(QStringLiteral("paymentHistoryScreen"), "history");
        QVERIFY(history);
        QVERIFY(QTest::qWaitFor([&] { return history->property("status").toString() == "ready"; }, 15000));
        // The payment completed in the previous slot now reads as completed in Nepali.
        QCOMPARE(history->property("payments").toList().value(0).toMap().value("statusText").toString(), "सम्पन्न");
        shot(QStringLiteral("history-np"));

        router().push(QStringLiteral("/courses/6/checkout"));
        QObject *checkout = logicOf(QStringLiteral("checkoutScreen"), "checkout");
        QVERIFY(checkout);
        QVERIFY(QTest::qWaitFor([&] { return checkout->property("status").toString() == "ready"; }, 20000));
        QCOMPARE(checkout->property("plans").toList().value(0).toMap().value("label").toString(), "३ महिना");
        QCOMPARE(checkout->property("faqs").toList().value(0).toMap().value("question").toString(),
            "प्रमाणीकरण हुन कति समय लाग्छ?");
        shot(QStringLiteral("checkout-np"));

        // The upload screen is opened directly with course 6's first plan, without passing through
        // its checkout.
        router().push(QStringLiteral("/courses/6/payment-upload?tierId=")
            + sqlText("select id from public.course_pricing_tiers where course_id = 6 and \"order\" = 0 and "
                      "deleted_at is null"));
        QObject *upload = logicOf(QStringLiteral("paymentUploadScreen"), "upload");
        QVERIFY(upload);
        QVERIFY(QTest::qWaitFor([&] { return upload->property("status").toString() == "ready"; }, 20000));
        shot(QStringLiteral("upload-np"));

        // A missing course reads as such, with the way back.
        router().push(QStringLiteral("/courses/99999/checkout"));
        checkout = logicOf(QStringLiteral("checkoutScreen"), "checkout");
        QVERIFY(QTest::qWaitFor([&] { return checkout->property("status").toString() == "error"; }, 20000));
        // The error text is compared as the English "Course not found" even with Nepali selected.
        QCOMPARE(checkout->property("error").toString(), "Course not found");
        shot(QStringLiteral("checkout-missing-np"));
    }

    // The service's price moves between the order summary and the submit: the staff raise the plan's price
    // after the screen has read it. The service refuses the old amount; the summary reloads at the new
    // price, the dialog says the price changed (not that the upload failed), nothing is written and the
    // chosen proof stays, and the next submit goes through at the new price.
    void priceChangeBetweenSummaryAndSubmit()
    {
        // Back to English so the notice title and message can be compared as English text.
        setLanguage(QStringLiteral("en"));
        const QString course = QStringLiteral("1"); // paid, the live 20% offer on every plan
        const QString tier = sqlText(QStringLiteral("select id from public.course_pricing_tiers where course_id = %1 "
                                                    "and \"order\" = 0 and deleted_at is null")
                                         .arg(course));
        QVERIFY(!tier.isEmpty());
        // Reads the service's 20% price each time it is called, so it reflects the price raised
        // below.
        const auto offerPrice = [&] {
            return courses::Money::fromJson(
                QJsonValue(sqlText(QStringLiteral("select public.promotion_discounted_price(price, 'percentage', 20) "
                                                  "from public.course_pricing_tiers where id = %1")
                                       .arg(tier))
                               .toDouble()))
                .value_or(courses::Money());
        };
        const courses::Money before = offerPrice();
        QVERIFY(before.paisa() > 0);
        router().push(QStringLiteral("/courses/%1/payment-upload?tierId=%2").arg(course, tier));
        QObject *upload = logicOf(QStringLiteral("paymentUploadScreen"), "upload");
        QVERIFY(upload);
        QVERIFY(QTest::qWaitFor([&] { return upload->property("status").toString() == "ready"; }, 20000));
        QCOMPARE(upload->property("totalText").toString(), courses::moneyText(QStringLiteral("NPR"), before));
        QObject *handler = qvariant_cast<QObject *>(upload->property("handler"));
        QVERIFY(handler);

        // A PNG proof, chosen.
        QImage photo(900, 600, QImage::Format_RGB32);
        photo.fill(QColor(230, 245, 235));
        // Saved beside the earlier JPG; the dialog is not used here, so that folder's contents no
        // longer matter.
        const QString proof = m_files.filePath(QStringLiteral("proofs/second-proof.png"));
        QVERIFY(QDir(m_files.path()).mkpath(QStringLiteral("proofs")));
        QVERIFY(photo.save(proof, "PNG"));
        QMetaObject::invokeMethod(upload, "pickFile", Q_ARG(QUrl, QUrl::fromLocalFile(proof)));
        QVERIFY(QTest::qWaitFor([&] { return handler->property("hasImage").toBool(); }, 10000));

        // The staff raise the plan's price while the summary is on screen.
        QCOMPARE(sqlText(QStringLiteral("update public.course_pricing_tiers set price = price + 100 where id = %1 "
                                        "returning id")
                             .arg(tier)),
            tier);
        const courses::Money after = offerPrice();
        // The 100 added, less 20%, is 80 more, which is 8000 paisa.
        QCOMPARE(after.paisa(), before.paisa() + 8000); // 20% off the 100 more
        // Counts every payment of the student for course 1, whatever its status; there are none
        // before the submits.
        const auto rows = [&] {
            return sqlText(
                QStringLiteral("select count(*) from public.payments where user_id = '%1' and course_id = %2")
                    .arg(LocalService::studentId(), course));
        };
        QCOMPARE(rows(), "0");

        QQuickItem *screen = one(QStringLiteral("paymentUploadScreen"));
        QObject *notice = qvariant_cast<QObject *>(screen->property("noticeDialog"));
        QVERIFY(notice);
        // Submitting with the old total is refused. The screen reloads the summary and opens the
        // notice instead of going to the confirmation.
        pressByKey(waitFor(QStringLiteral("submitPayment")));
        QVERIFY(QTest::qWaitFor([&] { return notice->property("opened").toBool(); }, 20000));
        QCOMPARE(notice->property("title").toString(), "Price changed");
        QVERIFY(notice->property("message").toString().contains("price of this plan has changed"));
        QCOMPARE(upload->property("totalText").toString(), courses::moneyText(QStringLiteral("NPR"), after));
        QVERIFY(handler->property("hasImage").toBool());
        QCOMPARE(router().currentPath(), QStringLiteral("/courses/%1/payment-upload").arg(course));
        QCOMPARE(rows(), "0");
        shot(QStringLiteral("upload-price-changed-en"));
        // The notice is closed before the second submit, which then uses the total the screen now
        // shows.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !notice->property("visible").toBool(); }, 3000));

        // Submitted again, at the price the screen now shows.
        pressByKey(waitFor(QStringLiteral("submitPayment")));
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/payments/success"; }, 20000));
        // Only one row is pending for course 1, so the text is a single amount, compared in paisa
        // with the raised offer price.
        const QString amount = sqlText(
            QStringLiteral("select amount from public.payments where user_id = '%1' and course_id = %2 and status = "
                           "'pending_verification'")
                .arg(LocalService::studentId(), course));
        QCOMPARE(
            courses::Money::fromJson(QJsonValue(amount.toDouble())).value_or(courses::Money()).paisa(), after.paisa());
    }

    // Teardown runs in the reverse of creation: the engine and its window first, then the links,
    // then the services.
    void cleanupTestCase()
    {
        m_engine.reset();
        m_links.reset();
        m_services.reset();
    }
};

QTEST_MAIN(PaymentScreensTest)
#include "tst_payment_screens.moc"
