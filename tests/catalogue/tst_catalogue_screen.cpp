// The catalogue screen in the running program's frame against the local service, signed in as a
// student with enrollments: the screen comes from the frame's screen table for "/courses", cards appear
// with their badges, the chips change title and grid, arrow keys move the current card and Enter opens
// it. Screenshots go to test-artifacts/catalogue.
#include "AppServices.h"
#include "AuthProvider.h"
#include "FrameRoot.h"
#include "LocalService.h"
#include "ProgramSignIn.h"
#include "SupabaseClient.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

// Qt Test runs the private slots in declaration order on one object, so cardsAppear,
// chipsChangeTheGrid and keyboardOpensACard all share the window, engine and logic object that
// initTestCase sets up, and each test relies on the state the one before it left.
class CatalogueScreenTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    // Temporary device directory passed to useProgramDevice; it is removed from disk when the test
    // object is destroyed.
    QTemporaryDir m_device;
    std::unique_ptr<app::AppServices> m_services;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Not owned: the window is the engine's root object and lives only as long as m_engine.
    QQuickWindow *m_window = nullptr;
    // The screen's "catalogue" object; the tests reach it only through named properties and
    // invokeMethod, so a renamed property or method fails at run time, not at compile time.
    QObject *m_logic = nullptr;

    frame::Router &router() { return frame::FrameRoot::current()->router(); }

    // A failing QVERIFY here returns only from shot, not from the calling test; the failure is
    // still recorded.
    void shot(const QString &name)
    {
        // The half-second pause lets pending rendering and picture loads land before the window is
        // grabbed.
        QTest::qWait(500);
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/catalogue");
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        QVERIFY(m_window->grabWindow().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    // Each call returns a fresh copy of the list, so loops keep their own local snapshot.
    QVariantList cards() const { return m_logic->property("cards").toList(); }

    // Returns true as soon as status is anything other than "loading", including an error, which
    // is why callers check for "ready" where it matters. If a reload has not yet set "loading"
    // when the first check runs, it returns at once.
    bool waitReady()
    {
        return QTest::qWaitFor([&] { return m_logic->property("status").toString() != "loading"; }, 20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // The local service has to be running before the device, the services and the sign-in that
        // follow.
        QVERIFY2(m_service.start(&error), qPrintable(error));
        // Done before AppServices is constructed.
        useProgramDevice(m_device.path(), m_service);
        app::AppServices::Options options;
        options.checkForUpdates = false;
        m_services = std::make_unique<app::AppServices>(options);
        // The sign-in waits until the session has finished loading, with a limit of up to 15
        // seconds.
        QVERIFY(QTest::qWaitFor([&] { return !m_services->session().isLoading(); }, 15000));
        // The seeded enrolled student, whose enrollments later surface as "Enrolled" badges.
        QVERIFY2(signInWithChooser(LocalService::enrolledStudentEmail(), &error), qPrintable(error));

        // The route is reset before QML loads, so the Loader's binding sees "/courses" the first
        // time it evaluates.
        router().reset(QStringLiteral("/courses"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The screen from the frame's screen table, loaded by the address.
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Frame
            ApplicationWindow {
                width: 1100; height: 760; visible: true
                color: Tokens.background
                Loader {
                    objectName: "screen"
                    anchors.fill: parent
                    focus: true
                    source: Router.currentPath === "/courses" ? Router.source : ""
                }
            })");
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The window has to be active for keyClick in keyboardOpensACard to reach the focused
        // grid.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *screen = nullptr;
        // The assignment inside the lambda keeps the last lookup, so screen holds the found item
        // once polling stops.
        QVERIFY(QTest::qWaitFor([&] { return (screen = findVisible(m_window, "courseCatalogueScreen")); }, 10000));
        m_logic = qvariant_cast<QObject *>(screen->property("catalogue"));
        QVERIFY(m_logic);
    }

    void cardsAppear()
    {
        QVERIFY(waitReady());
        QCOMPARE(m_logic->property("status").toString(), "ready");
        QCOMPARE(m_logic->property("title").toString(), "Discover Courses");
        const QVariantList all = cards();
        QVERIFY(!all.isEmpty());
        QList<QQuickItem *> drawn;
        // drawn is cleared on every poll, so repeated passes do not pile up duplicates.
        QVERIFY(QTest::qWaitFor(
            [&] {
                drawn.clear();
                collectVisible(m_window->contentItem(), "courseCard", drawn);
                return !drawn.isEmpty();
            },
            5000));
        // This assumes the first visible card in tree order is the first entry of the model.
        QCOMPARE(drawn.first()->property("title").toString(), all.first().toMap().value("title").toString());
        // The student's enrollments show as "Enrolled" among the catalogue's cards.
        QStringList badges;
        for (const QVariant &c : all)
            badges << c.toMap().value("statusBadge").toString();
        QVERIFY2(badges.contains("Enrolled"), qPrintable(badges.join(',')));
        // Category chips from the tree follow "All" and "My Courses".
        QVERIFY(QTest::qWaitFor([&] { return !m_logic->property("categoryChips").toList().isEmpty(); }, 10000));
        QVERIFY(findVisible(m_window, "filterBar"));
        shot("catalogue-all");
    }

    void chipsChangeTheGrid()
    {
        // "Free": only free or enrolled courses; pressing it again returns to "All".
        bool hadPremium = false; // the unfiltered grid
        for (const QVariant &c : cards())
            hadPremium = hadPremium || c.toMap().value("statusBadge").toString() == "PREMIUM";
        QVERIFY(hadPremium);
        // activeFilter is checked right away, but the cards can reload later, hence the wait that
        // follows.
        QMetaObject::invokeMethod(m_logic, "pressFilter", Q_ARG(QString, "Free"));
        QCOMPARE(m_logic->property("activeFilter").toString(), "Free");
        const auto onlyFree = [&] {
            const QVariantList now = cards();
            for (const QVariant &c : now)
                if (!QStringList({ "FREE", "Enrolled" }).contains(c.toMap().value("statusBadge").toString()))
                    return false;
            // Requiring a non-empty list and "ready" stops an empty list in mid-reload from
            // passing the loop trivially.
            return !now.isEmpty() && m_logic->property("status").toString() == "ready";
        };
        QVERIFY(QTest::qWaitFor(onlyFree, 20000));
        shot("catalogue-free");
        // Pressing the active chip a second time turns it off and brings back "All".
        QMetaObject::invokeMethod(m_logic, "pressFilter", Q_ARG(QString, "Free"));
        QCOMPARE(m_logic->property("activeFilter").toString(), "All");

        // "My Courses": the enrolled list, under "My Learning", without the filter bar.
        QMetaObject::invokeMethod(m_logic, "selectMyCourses");
        QVERIFY(waitReady());
        QCOMPARE(m_logic->property("title").toString(), "My Learning");
        QVERIFY(!findVisible(m_window, "filterBar"));
        const QVariantList mine = cards();
        QVERIFY(!mine.isEmpty());
        for (const QVariant &c : mine)
            QCOMPARE(c.toMap().value("statusBadge").toString(), "Enrolled");
        shot("catalogue-mine");
        // "All" is restored so keyboardOpensACard starts with the full grid and its filter bar.
        QMetaObject::invokeMethod(m_logic, "selectAll");
        QVERIFY(waitReady());
    }

    void keyboardOpensACard()
    {
        QQuickItem *grid = findVisible(m_window, "courseGrid");
        QVERIFY(grid);
        // At least two cards are needed for Right to have a target.
        QVERIFY(QTest::qWaitFor([&] { return grid->property("count").toInt() > 1; }, 10000));
        grid->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(grid->property("currentIndex").toInt(), 0);
        QTest::keyClick(m_window, Qt::Key_Right);
        QCOMPARE(grid->property("currentIndex").toInt(), 1);
        const int columns = grid->property("columns").toInt();
        // Down is tried only when a card exists one row below index 1; with 3 columns, count must
        // exceed 4 and the index becomes 4.
        if (grid->property("count").toInt() > 1 + columns) {
            QTest::keyClick(m_window, Qt::Key_Down);
            QCOMPARE(grid->property("currentIndex").toInt(), 1 + columns);
        }
        const int index = grid->property("currentIndex").toInt();
        shot("catalogue-focus");
        // The id is read before Enter, by the grid's index into the logic's list, which assumes
        // both share one order.
        const QString id = cards().at(index).toMap().value("id").toString();
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/courses/" + id; }, 3000));
    }

    void cleanupTestCase()
    {
        // The engine and its QML go first, before the services, the reverse of the order they were
        // created in.
        m_engine.reset();
        m_services.reset();
    }
};

QTEST_MAIN(CatalogueScreenTest)
#include "tst_catalogue_screen.moc"
