// The course screen and the module screen reached by address, in a real window over the program's own
// objects (AppServices) against the local service, signed in as a student without enrollment: the
// course loads into the course store, accordions open and stay open in the store, a locked module stays
// shut, a module card leads to the module screen, whose footer moves between modules; a module address
// opened first loads the course itself and its locked lessons open "Access required"; a course the
// service does not know shows the error state. Screenshots are kept under test-artifacts/courses.
#include "AppServices.h"
#include "AuthProvider.h"
#include "CourseServices.h"
#include "FrameRoot.h"
#include "LocalService.h"
#include "ProgramSignIn.h"
#include "SupabaseClient.h"
#include "korvana/qmlplugins.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

namespace {

bool shown(QObject *o)
{
    auto *item = qobject_cast<QQuickItem *>(o);
    return item && item->isVisible();
}

frame::Router &router()
{
    return frame::FrameRoot::current()->router();
}

} // namespace

class CourseScreensTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    QTemporaryDir m_device;
    std::unique_ptr<app::AppServices> m_services;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    void shot(const QString &name)
    {
        QTest::qWait(400);
        const QImage image = m_window->grabWindow();
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/courses");
        QDir().mkpath(dir);
        image.save(dir + "/" + name + ".png");
        qInfo("screenshot: %s/%s.png", qPrintable(dir), qPrintable(name));
    }
    QObject *waitFor(const QString &name, int ms = 15000)
    {
        QObject *hit = nullptr;
        return QTest::qWaitFor([&] { return shown(hit = findObject(m_window, name)); }, ms) ? hit : nullptr;
    }
    void press(QObject *o)
    {
        auto *item = qobject_cast<QQuickItem *>(o);
        QVERIFY(item);
        item->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Return);
    }

private Q_SLOTS:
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

        // The screen for the router's route, from the program's own table.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Frame
            ApplicationWindow {
                width: 1000; height: 760; visible: true
                color: Tokens.background
                Loader {
                    objectName: "screenLoader"
                    anchors.fill: parent
                    focus: true
                    source: Router.source
                }
            })");
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // A binding loop or a script error in a screen fails the step that caused it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop|TypeError|ReferenceError"))); }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_services.reset();
    }

    void courseScreen()
    {
        router().reset(QStringLiteral("/courses/1"));
        QObject *book = waitFor(QStringLiteral("accordion-1001"));
        QVERIFY2(book, "the course's books are drawn");
        // The course's modal notice opens over it first; "Read later" puts it away for this run.
        QObject *notice = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                return (notice = findObject(m_window, QStringLiteral("noticeModal")))
                    && notice->property("opened").toBool();
            },
            8000));
        QObject *later = findObject(m_window, QStringLiteral("noticeReadLater"));
        QVERIFY(later);
        QMetaObject::invokeMethod(later, "clicked");
        QVERIFY(QTest::qWaitFor([&] { return !notice->property("opened").toBool(); }, 3000));
        QObject *screen = findObject(m_window, QStringLiteral("courseScreen"));
        QVERIFY(screen);
        QVERIFY(!screen->property("title").toString().isEmpty());
        QVERIFY(shown(findObject(m_window, QStringLiteral("accordion-1002"))));
        QVERIFY(!findObject(m_window, QStringLiteral("card-1010")));
        shot(QStringLiteral("course-closed"));
        // The section's own title language: English titles, the app stays Nepali.
        QObject *titleLanguage = findObject(m_window, QStringLiteral("titleLanguage"));
        QVERIFY(titleLanguage);
        QMetaObject::invokeMethod(titleLanguage, "activated", Q_ARG(int, 0));
        // (the rows are drawn again: looked up afresh)
        const auto bookText = [&] {
            QObject *row = findObject(m_window, QStringLiteral("accordion-1001"));
            return row ? row->property("text").toString() : QString();
        };
        QTRY_COMPARE(bookText(), QStringLiteral("Paper I: General Studies"));
        shot(QStringLiteral("course-closed-english"));
        QMetaObject::invokeMethod(titleLanguage, "activated", Q_ARG(int, 1));
        QTRY_COMPARE(bookText(), QStringLiteral("प्रथम पत्र: सामान्य अध्ययन"));
        book = findObject(m_window, QStringLiteral("accordion-1001"));

        // Opening a book shows its modules and is kept in the course store.
        press(book);
        QVERIFY(waitFor(QStringLiteral("card-1010"), 5000));
        QVERIFY(shown(findObject(m_window, QStringLiteral("card-1030"))));
        QCOMPARE(courses::useCourseStore().entry("1").value("expandedItems").toStringList(), QStringList { "1001" });
        shot(QStringLiteral("course-book-open"));

        // A locked module is drawn locked and does not respond. In Paper II the chapters sit in a unit
        // (an accordion of its own); "Public finance" has no free lesson, "Administrative theory" has one.
        press(findObject(m_window, QStringLiteral("accordion-1002")));
        QObject *unit = waitFor(QStringLiteral("accordion-1040"), 5000);
        QVERIFY2(unit, "the unit of Paper II is drawn as an accordion");
        QVERIFY(!findObject(m_window, QStringLiteral("card-1045")));
        press(unit);
        QObject *lockedCard = waitFor(QStringLiteral("card-1045"), 5000);
        QVERIFY2(lockedCard, "the unit's chapters are drawn once it is open");
        QCOMPARE(lockedCard->property("iconName").toString(), QStringLiteral("lock"));
        QObject *openCard = findObject(m_window, QStringLiteral("card-1041"));
        QVERIFY(shown(openCard));
        QVERIFY(openCard->property("iconName").toString() != QLatin1String("lock"));
        QVERIFY(qobject_cast<QQuickItem *>(openCard)->isEnabled());
        QCOMPARE(courses::useCourseStore().entry("1").value("expandedItems").toStringList(),
            (QStringList { "1001", "1002", "1040" }));
        QVERIFY(!qobject_cast<QQuickItem *>(lockedCard)->isEnabled());
        auto *lockedItem = qobject_cast<QQuickItem *>(lockedCard);
        // Scrolled into view first, so the click lands on the card itself.
        auto *content = qobject_cast<QQuickItem *>(findObject(m_window, QStringLiteral("courseContent")));
        QVERIFY(content);
        const qreal cardTop
            = lockedItem->mapToItem(content->property("contentItem").value<QQuickItem *>(), QPointF()).y();
        content->setProperty("contentY",
            qMax(0.0,
                qMin(
                    cardTop - content->height() / 2, content->property("contentHeight").toReal() - content->height())));
        QTest::qWait(100);
        const QPointF centre = lockedItem->mapToScene(QPointF(lockedItem->width() / 2, lockedItem->height() / 2));
        QVERIFY(centre.y() > 0 && centre.y() < m_window->height());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
        QTest::qWait(300);
        QCOMPARE(router().currentPath(), QStringLiteral("/courses/1"));
        shot(QStringLiteral("course-books-open"));

        // An open module leads to its screen; the footer moves to the next one, Back returns.
        press(findObject(m_window, QStringLiteral("card-1010")));
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010"));
        QObject *module = waitFor(QStringLiteral("courseModuleScreen"));
        QVERIFY(module);
        QTRY_COMPARE(module->property("title").toString(), QStringLiteral("01. संविधान र शासन"));
        QVERIFY(shown(findObject(m_window, QStringLiteral("lessonList"))));
        // The course map beside the lessons, the current module marked.
        QVERIFY(shown(findObject(m_window, QStringLiteral("courseMapPanel"))));
        QTRY_VERIFY(findObject(m_window, QStringLiteral("map-1010")));
        QVERIFY(findObject(m_window, QStringLiteral("map-1010"))->property("highlighted").toBool());
        QVERIFY(!findObject(m_window, QStringLiteral("map-1030"))->property("highlighted").toBool());
        QVERIFY(!shown(findObject(m_window, QStringLiteral("courseMapButton"))));
        shot(QStringLiteral("module-from-course"));
        // Narrow: the rows and the footer still fit the window; the map is behind a header button.
        m_window->setWidth(640);
        QTest::qWait(300);
        QVERIFY(!shown(findObject(m_window, QStringLiteral("courseMapPanel"))));
        QObject *mapButton = findObject(m_window, QStringLiteral("courseMapButton"));
        QVERIFY(shown(mapButton));
        press(mapButton);
        QObject *drawer = nullptr;
        QTRY_VERIFY(
            (drawer = findObject(m_window, QStringLiteral("courseMapDrawer"))) && drawer->property("opened").toBool());
        shot(QStringLiteral("module-narrow-map"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!drawer->property("visible").toBool());
        auto *footer = qobject_cast<QQuickItem *>(findObject(m_window, QStringLiteral("moduleFooter")));
        QVERIFY(footer && footer->isVisible());
        QVERIFY(footer->mapToScene(QPointF(footer->width(), 0)).x() <= m_window->width());
        shot(QStringLiteral("module-narrow"));
        m_window->setWidth(1000);
        QMetaObject::invokeMethod(findObject(m_window, QStringLiteral("nextModule")), "clicked");
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1030"));
        QTRY_VERIFY(findObject(m_window, QStringLiteral("courseModuleScreen"))
                        ->property("title")
                        .toString()
                        .startsWith(QStringLiteral("02. ")));
        QVERIFY(router().back());
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1"));
        QVERIFY(waitFor(QStringLiteral("card-1010"), 5000)); // the book is still open
    }

    // A module address opened first: the wrapper loads the course; a locked lesson opens the dialog.
    void moduleAddressFirst()
    {
        courses::useCourseStore().reset();
        router().reset(QStringLiteral("/courses/1/modules/1010"));
        QObject *module = waitFor(QStringLiteral("courseModuleScreen"));
        QVERIFY(module);
        QTRY_COMPARE(module->property("title").toString(), QStringLiteral("01. संविधान र शासन"));
        QSignalSpy locked(module, SIGNAL(lockedPressed()));
        auto *list = qobject_cast<QQuickItem *>(findObject(m_window, QStringLiteral("lessonList")));
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() > 5);
        list->setProperty("currentIndex", 5); // the paid lesson
        auto *row = list->property("currentItem").value<QQuickItem *>();
        QVERIFY(row && row->childItems().value(0));
        press(row->childItems().value(0));
        QCOMPARE(locked.size(), 1);
        QObject *modal = findObject(module, QStringLiteral("lockedContentModal"));
        QVERIFY(modal);
        QTRY_VERIFY(modal->property("opened").toBool());
        shot(QStringLiteral("module-locked-dialog"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!modal->property("visible").toBool());
    }

    // A lesson's practice (the practice lessons are in course 5): the "Quiz" chip opens the overview sheet in its
    // quiz-only form, and "Practice Quiz" leads to the set-up at /mcq with the lesson entity, its title and the course.
    void practiceFromModule()
    {
        router().reset(QStringLiteral("/courses/5/modules/1070"));
        QObject *row = waitFor(QStringLiteral("row-9101"));
        QVERIFY2(row, "the free practice lesson is listed");
        QObject *chip = nullptr;
        QTRY_VERIFY((chip = findObject(row, QStringLiteral("chip-quiz"))));
        QVERIFY(chip->property("text").toString().startsWith(QStringLiteral("Quiz (")));
        press(chip);
        QObject *sheet = nullptr; // a popup, not an item
        QTRY_VERIFY((sheet = findObject(m_window, QStringLiteral("lessonOverviewSheet")))
            && sheet->property("opened").toBool());
        // Quiz-only: practice and review, nothing of past questions or notes.
        QVERIFY(shown(findObject(m_window, QStringLiteral("overview-quiz-practice"))));
        QVERIFY(!findObject(m_window, QStringLiteral("overview-past-practice")));
        shot(QStringLiteral("module-quiz-sheet"));
        press(findObject(m_window, QStringLiteral("overview-quiz-practice")));
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/mcq"));
        QCOMPARE(router().params().value("lessonId").toString(), QStringLiteral("9101"));
        QCOMPARE(router().params().value("courseId").toString(), QStringLiteral("5"));
        QVERIFY(!router().params().value("title").toString().isEmpty());
        QVERIFY(!router().params().contains("isPastQuestion"));
        QVERIFY(waitFor(QStringLiteral("quizSetupScreen")));
        // The set-up finds the lesson's questions in that course: 10 free of 120.
        QTRY_VERIFY_WITH_TIMEOUT(findObject(m_window, QStringLiteral("statFree"))
                && findObject(m_window, QStringLiteral("statFree"))->property("text").toString() == QLatin1String("10"),
            15000);
        shot(QStringLiteral("module-quiz-setup"));
        QVERIFY(router().back());
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/5/modules/1070"));
    }

    // The daily quota banner on a free course for a student with a limited quota; none on a paid one.
    void quotaBanner()
    {
        router().reset(QStringLiteral("/courses/3"));
        QObject *screen = waitFor(QStringLiteral("courseScreen"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->property("status").toString(), QStringLiteral("success"));
        QVERIFY(waitFor(QStringLiteral("courseQuotaBanner"), 10000));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("buyNowFab")))); // nothing to buy on a free course
        shot(QStringLiteral("course-free-quota"));
        router().reset(QStringLiteral("/courses/1"));
        QVERIFY(waitFor(QStringLiteral("accordion-1001")));
        // A paid course the student is not enrolled in offers the purchase, not the free quota.
        QVERIFY2(waitFor(QStringLiteral("buyNowFab"), 10000), "the purchase button on a paid course");
        QTest::qWait(500);
        QVERIFY(!shown(findObject(m_window, QStringLiteral("courseQuotaBanner"))));
        shot(QStringLiteral("course-paid-purchase"));
    }

    // A course the service does not have: the error state, not an empty page.
    void unknownCourse()
    {
        router().reset(QStringLiteral("/courses/987654"));
        QObject *screen = waitFor(QStringLiteral("courseScreen"));
        QVERIFY(screen);
        QTRY_COMPARE(screen->property("status").toString(), QStringLiteral("error"));
        QVERIFY(!shown(findObject(m_window, QStringLiteral("courseContent"))));
        shot(QStringLiteral("course-unknown"));
    }
};

QTEST_MAIN(CourseScreensTest)
#include "tst_course_screens.moc"
