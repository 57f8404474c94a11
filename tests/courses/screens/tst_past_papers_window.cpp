// The course screen's sections and the past-question screens in a real window over the program's own
// objects (AppServices) against the local service. A student without enrollment: the course's notices
// (banner, toast and modal, the switched-off one never), an accordion, the information sheet, the
// past-question block, the hub with its tree and categories (locked), and the hub's "Retry" after the
// service refused the counts. The vote of a coming-soon course removed and cast again. Then the
// enrolled student: the tree's paper opens, a written paper's sections, the answer page, an objective
// paper's actions and the neighbouring paper. Unknown and malformed ids show their messages.
// Screenshots are kept under test-artifacts/papers.
#include "AppServices.h"
#include "AuthProvider.h"
#include "FrameRoot.h"
#include "LocalService.h"
#include "ProgramSignIn.h"
#include "QueryClient.h"
#include "SupabaseClient.h"
#include "WebEngineLoader.h"
#include "korvana/qmlplugins.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace korvana;
using namespace korvana::test;

namespace {

// Items count as shown when visible; any other object counts as shown when its "opened" property
// is true, as for a popup. A null object is never shown, so waiting on an object not yet created
// simply keeps polling.
bool shown(QObject *o)
{
    if (auto *item = qobject_cast<QQuickItem *>(o))
        return item->isVisible();
    return o && o->property("opened").toBool(); // a popup
}

// The router is looked up through the frame root's current instance on every call instead of being
// kept in a member.
frame::Router &router()
{
    return frame::FrameRoot::current()->router();
}

} // namespace

// The slots run in declaration order and share one window, one signed-in session and the router's
// position. Later slots start where earlier ones left off: courseSections first checks for the
// /courses/1 route that bottomNotices pushes, and informationSheet presses an entry on that course
// screen.
class PastPapersWindowTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    // Temporary folder handed to the program as its device storage in initTestCase; it is removed
    // when the test object is destroyed.
    QTemporaryDir m_device;
    // Created only after the local service runs and the device path is set. cleanupTestCase resets
    // the engine before this, so the QML screens are gone before the services are.
    std::unique_ptr<app::AppServices> m_services;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Owned by the engine's root objects. It is not valid once m_engine has been reset.
    QQuickWindow *m_window = nullptr;

    // Waits half a second so the last change is drawn, then writes the window's image as a PNG. A
    // failed save marks the running test failed but only returns from this helper, so the calling
    // slot carries on.
    void shot(const QString &name)
    {
        QTest::qWait(500);
        const QImage image = m_window->grabWindow();
        // KORVANA_ARTIFACTS_DIR must be a string literal, because it is joined to "/papers" at
        // compile time.
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/papers");
        // mkpath creates any missing parent folders and does nothing if the folder already exists.
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + "/" + name + ".png"));
        qInfo("screenshot: %s/%s.png", qPrintable(dir), qPrintable(name));
    }
    // Returns the object only once it is found and shown within the time allowed. An object that
    // exists but stays hidden still yields nullptr.
    QObject *waitFor(const QString &name, int ms = 15000)
    {
        QObject *hit = nullptr;
        // hit is set inside the lambda on every poll, so the value returned is the object from the
        // last successful search.
        return QTest::qWaitFor([&] { return shown(hit = findObject(m_window, name)); }, ms) ? hit : nullptr;
    }
    // Through the keyboard: focus, then Enter.
    void press(const QString &name)
    {
        // Only a QQuickItem can be pressed here. A popup found under the name fails the cast, the
        // QVERIFY2 reports the name and the helper returns.
        auto *item = qobject_cast<QQuickItem *>(waitFor(name, 8000));
        QVERIFY2(item, qPrintable(name));
        // The item is scrolled into view before it takes focus, so the press acts on a delegate
        // that is on screen.
        scrollTo(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Return);
    }
    // Brings an item of a screen's list into view.
    void scrollTo(QQuickItem *item)
    {
        // Only the nearest Flickable ancestor is scrolled; the loop returns after the first one.
        // An item with no Flickable above it is left alone.
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const qreal top = item->mapToItem(content, QPointF()).y();
            const qreal max = qMax(0.0, p->property("contentHeight").toReal() - p->height());
            // The item's top is placed a third of the way down the view and clamped to the scroll
            // range. For a view 600 high with content 2000 high, max is 1400: a top at 1500 gives
            // 1300, and a top at 100 gives -100, clamped to 0.
            p->setProperty("contentY", qBound(0.0, top - p->height() / 3, max));
            // A short pause lets the list lay out the delegates that scrolling brought in.
            QTest::qWait(50);
            return;
        }
    }
    QString text(const QString &name)
    {
        // A missing object gives an empty string rather than failing, so QTRY_COMPARE over this
        // keeps retrying until the object appears.
        return findObject(m_window, name) ? findObject(m_window, name)->property("text").toString() : QString();
    }
    QByteArray sql(const QString &statement)
    {
        QString error;
        // The output is trimmed so a single count compares as "1". An error is only logged, and
        // the possibly empty output still returns, so a failed statement shows up as a mismatch in
        // the caller (an empty result turns into 0 through toInt).
        const QByteArray out = m_service.sql(statement, &error).trimmed();
        if (!error.isEmpty())
            qWarning("sql: %s", qPrintable(error));
        return out;
    }
    bool reached(const QString &path, int ms = 8000)
    {
        // Polls the router's current path, since navigation completes asynchronously after a push,
        // a reset or a press.
        return QTest::qWaitFor([&] { return router().currentPath() == path; }, ms);
    }

private Q_SLOTS:
    // Order matters: the service starts, the program's device storage points at the temporary
    // folder, the services are built with the update check off, the session finishes loading, and
    // the not-enrolled student signs in. Only then is any QML loaded.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        useProgramDevice(m_device.path(), m_service);
        app::AppServices::Options options;
        options.checkForUpdates = false;
        m_services = std::make_unique<app::AppServices>(options);
        QVERIFY(QTest::qWaitFor([&] { return !m_services->session().isLoading(); }, 15000));
        QVERIFY2(signInWithChooser(LocalService::studentEmail(), &error), qPrintable(error));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        // The Korvana.Style and Korvana.Frame modules imported below are looked up under this
        // resource path.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // A minimal window whose Loader shows whatever screen Router.source names. The Binding
        // makes Tokens follow I18n's language, and the expected Nepali strings in later steps
        // depend on that.
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Frame
            ApplicationWindow {
                width: 1100; height: 800; visible: true
                color: Tokens.background
                Binding { target: Tokens; property: "language"; value: I18n.language }
                Loader {
                    objectName: "screenLoader"
                    anchors.fill: parent
                    focus: true
                    source: Router.source
                }
            })");
        // The root object list is empty when the inline QML fails to load, so the cast below never
        // reads a missing first element.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        // Waits until the window is on screen, so grabs and key clicks act on something drawn.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // A binding loop or a script error in a screen fails the step that caused it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop|TypeError|ReferenceError"))); }

    // The engine goes first, so no screen still binds to the services while they are torn down.
    void cleanupTestCase()
    {
        m_engine.reset();
        m_services.reset();
    }

    void courseNotices()
    {
        // reset rather than push is used, since this is the run's first screen; the accordion's
        // appearance shows the course screen has loaded.
        router().reset(QStringLiteral("/courses/1"));
        QVERIFY2(waitFor(QStringLiteral("accordion-1001")), "the course is drawn");
        // The modal notice (top, dismissible) over the course, in the program's language.
        QObject *modal = waitFor(QStringLiteral("noticeModal"), 8000);
        QVERIFY2(modal, "the modal notice opens");
        QCOMPARE(modal->property("title").toString(), QStringLiteral("सूचना पाटी"));
        QCOMPARE(text(QStringLiteral("noticeModalMessage")), QStringLiteral("दोस्रो पत्रका नोट परिमार्जन हुँदैछन्।"));
        // The toast notice, 500 ms after the notices: title and message, 4 s for a dismissible one.
        QObject *toast = waitFor(QStringLiteral("noticeToast"), 5000);
        QVERIFY2(toast, "the toast notice shows");
        QVERIFY(toast->property("text").toString().contains(QStringLiteral("नमुना सेट १२ आएको छ।")));
        // A dismissible toast is expected to carry a 4000 ms timeout, compared with 8000 ms for
        // the bottom toast in bottomNotices.
        QCOMPARE(toast->property("timeout").toInt(), 4000);
        shot(QStringLiteral("1-course-notice-modal"));
        // Putting the modal away through its "read later" action; the same modal object must then
        // report closed.
        press(QStringLiteral("noticeReadLater"));
        QTRY_VERIFY(!modal->property("opened").toBool());

        // Banners: the top one with a close button, the bottom warning without, the unknown type as
        // info under "Course update"; the switched-off notice never.
        QVERIFY(waitFor(QStringLiteral("noticeBanner-0")));
        // Banner 0 carries a close button and banner 1 does not, checked by the close button's
        // visibility.
        QVERIFY(shown(findObject(m_window, QStringLiteral("noticeClose-0"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("noticeBanner-1"))));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("noticeClose-1"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("noticeBanner-5"))));
        // The switched-off notice gets no delegate at all, not just a hidden one.
        QVERIFY(!findObject(m_window, QStringLiteral("noticeBanner-4")));
        // The notice with an unknown type falls back to info and is titled "Course update" in its
        // model data.
        QVERIFY(findObject(m_window, QStringLiteral("noticeBanner-5"))
                    ->property("modelData")
                    .toMap()
                    .value("title")
                    .toString()
            == QStringLiteral("Course update"));
        shot(QStringLiteral("2-course-banners"));
        press(QStringLiteral("noticeClose-0"));
        // The closed banner's delegate disappears entirely, which may take a moment, hence the
        // retrying check.
        QTRY_VERIFY(!findObject(m_window, QStringLiteral("noticeBanner-0")));

        // Leaving and coming back in this run: the closed banner, the toast and the modal put away
        // stay away; the other banners are back.
        router().push(QStringLiteral("/courses"));
        // Leaving for the course list and pushing the course again rebuilds the screen within the
        // same run.
        QVERIFY(reached(QStringLiteral("/courses")));
        router().push(QStringLiteral("/courses/1"));
        QVERIFY(waitFor(QStringLiteral("noticeBanner-1")));
        // The wait is longer than the toast's 500 ms delay, so a toast or modal that would come
        // back has had time to show.
        QTest::qWait(1200);
        QVERIFY(!findObject(m_window, QStringLiteral("noticeBanner-0")));
        // shown() is false for a missing object too, so this passes whether the popup was never
        // created or is closed.
        QVERIFY(!shown(findObject(m_window, QStringLiteral("noticeModal"))));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("noticeToast"))));
    }

    // Course 2's bottom notices: a modal that cannot be dismissed for good, a toast titled by its type
    // that stays 8 seconds; the switched-off modal never.
    void bottomNotices()
    {
        // Pushed on top of /courses/1, which courseNotices left as the current route.
        router().push(QStringLiteral("/courses/2"));
        QObject *modal = waitFor(QStringLiteral("noticeModal"), 15000);
        QVERIFY2(modal, "the bottom modal opens");
        QCOMPARE(text(QStringLiteral("noticeModalMessage")),
            QStringLiteral("२०८२ को पाठ्यक्रममा डिजिटल सुशासनको एकाइ थपिएको छ।"));
        // The "never again" action is hidden for this modal, which cannot be dismissed for good.
        QVERIFY(!shown(findObject(m_window, QStringLiteral("noticeNeverAgain"))));
        QObject *toast = waitFor(QStringLiteral("noticeToast"), 5000);
        QVERIFY(toast);
        // The toast's text opens with the notice type as its title, then a line break before the
        // message.
        QVERIFY(toast->property("text").toString().startsWith(QStringLiteral("Alert\n")));
        QCOMPARE(toast->property("timeout").toInt(), 8000);
        shot(QStringLiteral("2b-course-bottom-notices"));
        // Escape closes the modal. The half-second wait then checks that the switched-off modal
        // does not open in its place.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!modal->property("opened").toBool());
        QTest::qWait(500);
        QVERIFY2(!modal->property("opened").toBool(), "the switched-off modal never follows");
        // Returns to /courses/1 without waiting; courseSections waits for that route itself.
        router().push(QStringLiteral("/courses/1"));
    }

    void courseSections()
    {
        QVERIFY(reached(QStringLiteral("/courses/1")));
        // An accordion opens its modules.
        press(QStringLiteral("accordion-1001"));
        // The module card only exists once its accordion is open.
        QVERIFY(waitFor(QStringLiteral("card-1010"), 5000));
        // The past-question block: past questions plus the papers' written questions.
        auto *block = qobject_cast<QQuickItem *>(waitFor(QStringLiteral("pastQuestionsBlock")));
        QVERIFY(block);
        // The expected total is the course's undeleted past questions plus the visible, undeleted
        // written questions of its undeleted papers.
        const int total = sql("SELECT (SELECT count(*) FROM question WHERE course_id = 1 AND is_past_question AND "
                              "deleted_at IS NULL) + (SELECT count(*) FROM subjective_question s JOIN past_paper p "
                              "ON p.paper_code = s.paper_code WHERE p.course_id = 1 AND p.deleted_at IS NULL AND "
                              "s.deleted_at IS NULL AND s.visibility)")
                              .toInt();
        // A positive total keeps the comparison from passing on an empty or failed count, where
        // toInt gives 0.
        QVERIFY(total > 0);
        // The screen's total is compared with English digit grouping, so 1234 must read "1,234".
        QTRY_COMPARE(text(QStringLiteral("pastTotal")), QLocale(QLocale::English).toString(total));
        QVERIFY(shown(findObject(m_window, QStringLiteral("practiceSetsEntry"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("studyMaterialsEntry"))));
        // The block is scrolled into view only for the screenshot.
        scrollTo(block);
        shot(QStringLiteral("3-course-past-block"));
        // The course screen's headings follow the language.
        QCOMPARE(findObject(m_window, QStringLiteral("explorePastQuestions"))->property("text").toString(),
            QStringLiteral("विगतका प्रश्न हेर्नुहोस्"));
    }

    void informationSheet()
    {
        press(QStringLiteral("aboutCourse"));
        // The information sheet opens as its own route below the course.
        QVERIFY(reached(QStringLiteral("/courses/1/course-info")));
        QVERIFY(waitFor(QStringLiteral("courseInfoScreen")));
        QTRY_COMPARE(text(QStringLiteral("infoTitle")), QStringLiteral("शाखा अधिकृत पूर्ण तयारी"));
        QVERIFY(waitFor(QStringLiteral("infoCounts")));
        QVERIFY(shown(findObject(m_window, QStringLiteral("infoDescription"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("infoIncludes"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("infoOutcomes"))));
        shot(QStringLiteral("4-course-info"));
        // The screen's backRequested signal is invoked directly, and the router must then return
        // to the course.
        QMetaObject::invokeMethod(findObject(m_window, QStringLiteral("courseInfoScreen")), "backRequested");
        QVERIFY(reached(QStringLiteral("/courses/1")));
    }

    void hubAndTreeLocked()
    {
        press(QStringLiteral("explorePastQuestions"));
        QVERIFY(reached(QStringLiteral("/courses/1/past-questions")));
        // hubContent shows only once both the course and the counts have loaded.
        QVERIFY2(waitFor(QStringLiteral("hubContent")), "the hub is drawn once course and counts are in");
        QVERIFY(waitFor(QStringLiteral("paperTree")));
        QVERIFY(waitFor(QStringLiteral("analysisTiles")));
        QVERIFY(shown(findObject(m_window, QStringLiteral("categoryBreakdown"))));
        shot(QStringLiteral("5-hub"));

        // The tree, closed at first: paper 2 → Governance → its commission → the 2080 paper, locked.
        QVERIFY(!findObject(m_window, QStringLiteral("paperEntry-SO-2080-P2")));
        // Each press opens one level of the tree. A nested group only exists after its parent
        // opens, and press waits up to 8 s for it.
        press(QStringLiteral("paperGroup-p:2"));
        press(QStringLiteral("paperGroup-p:2/s:Governance"));
        press(QStringLiteral("paperGroup-p:2/s:Governance/c:Public Service Commission"));
        QObject *entry = waitFor(QStringLiteral("paperEntry-SO-2080-P2"), 5000);
        QVERIFY(entry);
        // For the student without enrollment, the paper is listed with a lock icon and its year
        // and question count.
        QCOMPARE(entry->property("iconName").toString(), QStringLiteral("lock"));
        QCOMPARE(entry->property("subtitle").toString(), QStringLiteral("2080 BS • 4 Qs"));
        shot(QStringLiteral("6-hub-tree-locked"));
        press(QStringLiteral("paperEntry-SO-2080-P2"));
        QObject *locked = waitFor(QStringLiteral("lockedContentModal"), 5000);
        QVERIFY2(locked, "a locked paper asks for access");
        // Pressing a locked paper opens the access modal and leaves the route unchanged.
        QVERIFY(router().currentPath() == QStringLiteral("/courses/1/past-questions"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!locked->property("opened").toBool());

        // Categories: by year, largest first, each locked.
        press(QStringLiteral("categoryCard-by_year"));
        // Opening the by-year category lists one row per year. The 2080 row is locked like the
        // paper.
        QObject *row = waitFor(QStringLiteral("categoryRow-2080"), 5000);
        QVERIFY(row);
        QCOMPARE(row->property("iconName").toString(), QStringLiteral("lock"));
        press(QStringLiteral("categoryRow-2080"));
        // The same modal object is reused, so its pointer from the tree step is checked again.
        QTRY_VERIFY(locked->property("opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!locked->property("opened").toBool());
    }

    // The service refuses the counts: the hub says so with "Retry", and Retry recovers once it answers.
    void hubRetryAfterRefusal()
    {
        // Taking away the authenticated role's right to call the counts function makes the service
        // refuse the hub's counts. The trailing SELECT 1 lets the check rely only on how the
        // output ends.
        QVERIFY(sql("REVOKE EXECUTE ON FUNCTION public.get_past_question_counts(bigint) FROM authenticated; "
                    "SELECT 1")
                    .endsWith("1"));
        router().push(QStringLiteral("/courses"));
        QVERIFY(reached(QStringLiteral("/courses")));
        // The pause lets the hub unload first. The counts are then dropped from the query cache,
        // so the next visit fetches them and meets the refusal instead of showing cached data.
        QTest::qWait(300); // the hub is gone, and with it the last observer of its counts
        queryClient().removeQueries(QJsonArray { QStringLiteral("past-question-counts") });
        router().push(QStringLiteral("/courses/1/past-questions"));
        // The generous wait allows for however long the query takes before it settles into its
        // error.
        QObject *retry = waitFor(QStringLiteral("retryButton"), 20000);
        QVERIFY2(retry, "a refused count shows its error with Retry");
        // While the error shows, the hub's content stays hidden.
        QVERIFY(!shown(findObject(m_window, QStringLiteral("hubContent"))));
        QCOMPARE(findObject(m_window, QStringLiteral("hubState"))->property("errorTitle").toString(),
            QStringLiteral("विगतका प्रश्न लोड गर्न सकिएन।"));
        shot(QStringLiteral("7-hub-retry"));
        // The right is restored before Retry is pressed, so Retry's fetch succeeds.
        QVERIFY(sql("GRANT EXECUTE ON FUNCTION public.get_past_question_counts(bigint) TO authenticated; SELECT 1")
                    .endsWith("1"));
        press(QStringLiteral("retryButton"));
        QVERIFY2(waitFor(QStringLiteral("hubContent"), 15000), "Retry brings the hub back");
    }

    // A coming-soon course: the student's vote removed after the confirmation, then cast again.
    void voteSection()
    {
        // The seeded data already holds one vote by this student for course 4, which the first
        // comparison checks.
        const QString votes = QStringLiteral("SELECT count(*) FROM course_vote WHERE course_id = 4 AND user_id = '%1'")
                                  .arg(LocalService::studentId());
        QCOMPARE(sql(votes), QByteArray("1"));
        router().push(QStringLiteral("/courses/4"));
        QObject *button = waitFor(QStringLiteral("voteButton"));
        QVERIFY(button);
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("भोट गरियो"));
        shot(QStringLiteral("8-vote"));
        // With a vote in place, the button asks for confirmation before removing it.
        press(QStringLiteral("voteButton"));
        QVERIFY(waitFor(QStringLiteral("removeVoteDialog"), 5000));
        press(QStringLiteral("confirmButton"));
        // The SQL runs again on each poll until the row is gone or 10 s pass.
        QTRY_COMPARE_WITH_TIMEOUT(sql(votes), QByteArray("0"), 10000);
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("यो कोर्सलाई भोट गर्नुहोस्"));
        // Casting the vote again needs no dialog; the row count returns to 1.
        press(QStringLiteral("voteButton"));
        QTRY_COMPARE_WITH_TIMEOUT(sql(votes), QByteArray("1"), 10000);
        QTRY_COMPARE(button->property("text").toString(), QStringLiteral("भोट गरियो"));
    }

    void unknownAndMalformedIds_data()
    {
        // Each row names a route, the object that reports its state, the property to read and the
        // text expected there.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hub, unknown course") << "/courses/424242/past-questions"
                                             << "hubState"
                                             << "errorTitle"
                                             << "कोर्सको विवरण लोड गर्न सकिएन।";
        QTest::newRow("hub, malformed course") << "/courses/abc/past-questions"
                                               << "hubState"
                                               << "errorTitle"
                                               << "कोर्सको विवरण लोड गर्न सकिएन।";
        QTest::newRow("paper, unknown code") << "/courses/1/past-papers/NO-SUCH-PAPER"
                                             << "writtenStatus"
                                             << "text"
                                             << "लिखित प्रश्न उपलब्ध छैनन्";
        // The course id holds a percent-encoded quote, so it is malformed rather than unknown.
        QTest::newRow("paper, malformed course") << "/courses/x%27y/past-papers/SO-2080-P2"
                                                 << "writtenState"
                                                 << "errorTitle"
                                                 << "लिखित प्रश्न लोड गर्न सकिएन।";
    }
    void unknownAndMalformedIds()
    {
        QFETCH(QString, path);
        QFETCH(QString, item);
        QFETCH(QString, property);
        QFETCH(QString, expected);
        router().push(path);
        QObject *hit = waitFor(item, 20000);
        QVERIFY2(hit, qPrintable(path));
        // QObject::property takes a const char *, hence the UTF-8 conversion of the property name.
        QTRY_COMPARE_WITH_TIMEOUT(hit->property(property.toUtf8().constData()).toString(), expected, 15000);
        // The shot is named after the data tag, so "hub, unknown course" becomes
        // "9-bad-hub-unknown-course".
        shot(QStringLiteral("9-bad-")
            + QString::fromLatin1(QTest::currentDataTag())
                  .replace(QLatin1Char(' '), QLatin1Char('-'))
                  .remove(QLatin1Char(',')));
    }

    // The enrolled student: the tree's paper opens; its written sections; a question's answer page; an
    // objective paper's actions; the next paper in the tree's order.
    void writtenPaperEnrolled()
    {
        QString error;
        // The session switches to the enrolled student in mid-run, and the hub is reset so it
        // loads afresh for them.
        QVERIFY2(signInWithChooser(LocalService::enrolledStudentEmail(), &error), qPrintable(error));
        router().reset(QStringLiteral("/courses/1/past-questions"));
        QVERIFY(waitFor(QStringLiteral("hubContent"), 20000));
        press(QStringLiteral("paperGroup-p:2"));
        press(QStringLiteral("paperGroup-p:2/s:Governance"));
        press(QStringLiteral("paperGroup-p:2/s:Governance/c:Public Service Commission"));
        QObject *entry = waitFor(QStringLiteral("paperEntry-SO-2080-P2"), 5000);
        QVERIFY(entry);
        // Once enrollment is known the icon changes from "lock" to "file-text", which may take a
        // moment after the hub draws.
        QTRY_COMPARE(entry->property("iconName").toString(), QStringLiteral("file-text"));
        press(QStringLiteral("paperEntry-SO-2080-P2"));
        QVERIFY(reached(QStringLiteral("/courses/1/past-papers/SO-2080-P2")));
        // The route's title parameter carries the paper's citation, which the screen also shows.
        QCOMPARE(router().params().value("title").toString(), QStringLiteral("PSC Section Officer 2080, Paper II"));

        QVERIFY(waitFor(QStringLiteral("pastPaperScreen")));
        QTRY_COMPARE(text(QStringLiteral("paperCitation")), QStringLiteral("PSC Section Officer 2080, Paper II"));
        QVERIFY(waitFor(QStringLiteral("paperQuestion-21")));
        // Section object names carry the section's label with its "Section: " prefix.
        QVERIFY(shown(findObject(m_window, QStringLiteral("paperSection-Section: Section A"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("paperSection-Section: Section B"))));
        QVERIFY(shown(findObject(m_window, QStringLiteral("paperSection-Section: General Section"))));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("objectivePaper"))));
        // With previous at 2081 and next at 2079, the neighbours run from the newer year to the
        // older.
        QCOMPARE(findObject(m_window, QStringLiteral("previousPaper"))->property("text").toString(),
            QStringLiteral("2081 BS"));
        QCOMPARE(
            findObject(m_window, QStringLiteral("nextPaper"))->property("text").toString(), QStringLiteral("2079 BS"));
        shot(QStringLiteral("10-paper-written"));

        // The paid question is open to the enrolled student: its answer page.
        press(QStringLiteral("paperQuestion-22"));
        // A written question's answer page opens with the question, its lesson and the paper as
        // route parameters.
        QVERIFY(reached(QStringLiteral("/courses/1/modules/past-paper/subjective-viewer")));
        QCOMPARE(router().params().value("questionId").toString(), QStringLiteral("22"));
        QCOMPARE(router().params().value("lessonId").toString(), QStringLiteral("103"));
        QCOMPARE(router().params().value("paperCode").toString(), QStringLiteral("SO-2080-P2"));
        // The answer screen is checked and shot only when the router gives this route a source;
        // the route and its parameters are checked either way.
        if (!router().source().isEmpty()) {
            QVERIFY(waitFor(QStringLiteral("subjectiveViewerScreen")));
            QTest::qWait(2500); // the answer page renders
            shot(QStringLiteral("11-answer-page"));
        }

        // An objective paper: its two actions lead to reading and to a timed session of the paper.
        router().reset(QStringLiteral("/courses/1/past-papers/SO-2080-P1"));
        QVERIFY(waitFor(QStringLiteral("objectivePaper")));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("writtenPaper"))));
        shot(QStringLiteral("12-paper-objective"));
        // The real-exam action starts a timed session whose limit equals the paper's undeleted
        // question count, compared as the SQL output's text.
        press(QStringLiteral("realExam"));
        QVERIFY(reached(QStringLiteral("/mcq/session")));
        const QVariantMap params = router().params();
        QCOMPARE(params.value("paperCode").toString(), QStringLiteral("SO-2080-P1"));
        QCOMPARE(params.value("isPastQuestion").toString(), QStringLiteral("true"));
        QCOMPARE(params.value("lessonId").toString(), QStringLiteral("1"));
        QCOMPARE(params.value("limit").toString(),
            QString::fromLatin1(
                sql("SELECT count(*) FROM question WHERE paper_code = 'SO-2080-P1' AND deleted_at IS NULL")));

        // The next paper replaces this one.
        router().reset(QStringLiteral("/courses/1/past-papers/SO-2080-P1"));
        QVERIFY(waitFor(QStringLiteral("objectivePaper")));
        QTRY_COMPARE(
            findObject(m_window, QStringLiteral("nextPaper"))->property("text").toString(), QStringLiteral("2079 BS"));
        press(QStringLiteral("nextPaper"));
        QVERIFY(reached(QStringLiteral("/courses/1/past-papers/SO-2079-P1")));
    }
};

// A hand-written main is used instead of QTEST_MAIN, because the web engine must be prepared
// before the QGuiApplication is constructed.
int main(int argc, char **argv)
{
    // The answer page needs the web engine's start-up settings before the application exists, as in
    // the program.
    korvana::host::prepareWebEngine();
    // The web content module's name comes from a compile-time macro and reaches the program
    // through the environment.
    qputenv("KORVANA_WEBCONTENT_MODULE", KORVANA_WEBCONTENT_MODULE);
    QGuiApplication app(argc, argv);
    PastPapersWindowTest test;
    // Records this source's folder, so test data is found relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_past_papers_window.moc"
