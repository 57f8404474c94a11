// The module screen drawn from what the local service answers a student without enrollment: the
// numbered header, topic headers, lesson rows with their chips, locked rows, the footer, and the
// keyboard reaching the rows. Each case keeps its screenshot (test-artifacts/screenshots).
#include "AppServices.h"
#include "LocalService.h"
#include "ProgramSignIn.h"
#include "Screenshot.h"
#include "ServiceClient.h"
#include "korvana/qmlplugins.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace korvana::test;

// Every visible item below `root` by the visual tree (a Loader's item is not its QObject child).
void visibleItems(QQuickItem *root, QHash<QString, QQuickItem *> &out)
{
    // The walk follows childItems, so items a Loader creates are found. A hidden item is skipped
    // together with its whole subtree. A later item with the same objectName replaces an earlier
    // one in out.
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        if (!child->objectName().isEmpty())
            out.insert(child->objectName(), child);
        visibleItems(child, out);
    }
}

// initTestCase starts the local service and reads the course data as a student. Each case then
// loads a QML screen fed with that cached data.
class ModuleScreenTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    // These service answers are read once and set on every screen and section.
    QVariant m_course, m_past, m_subjective, m_notes;
    // The screen's texts follow the program's language store, so the program's objects exist first.
    QTemporaryDir m_device;
    // Members are destroyed in reverse order, so m_engine and its QML objects go before
    // m_services.
    std::unique_ptr<korvana::app::AppServices> m_services;
    QQmlEngine m_engine;

    QVariant rpc(ServiceClient &c, const char *name, const QJsonObject &args)
    {
        // A non-200 answer is logged, but its body is still parsed and returned. The failure then
        // shows as a mismatch further on.
        const HttpReply r = c.rpc(QString::fromLatin1(name), args);
        if (r.status != 200)
            qWarning() << name << r.status << r.body;
        return r.json().toVariant();
    }

    // The screen in a window of the given size, with the module and mode given.
    std::unique_ptr<QQuickWindow> show(
        const QString &moduleId, bool pastMode, const QString &language, QSize size, QObject **screenOut)
    {
        // The window comes from inline QML and may take up to 10 s to load. On a timeout or a
        // failed create, the function returns null and leaves screenOut untouched.
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Korvana.Courses\n"
                          "Window { color: 'white'; ModuleScreen { objectName: 'screen'; anchors.fill: parent } }",
            QUrl(QStringLiteral("memory:/module.qml")));
        if (!QTest::qWaitFor([&] { return !component.isLoading(); }, 10000))
            return nullptr;
        auto *window = qobject_cast<QQuickWindow *>(component.create());
        if (!window) {
            qWarning() << component.errorString();
            return nullptr;
        }
        QObject *screen = window->findChild<QObject *>(QStringLiteral("screen"));
        // All inputs, with the course last, are set before the window is shown.
        screen->setProperty("language", language);
        screen->setProperty("pastMode", pastMode);
        screen->setProperty("moduleId", moduleId);
        screen->setProperty("pastCounts", m_past);
        screen->setProperty("subjectiveCounts", m_subjective);
        screen->setProperty("pastNotes", m_notes);
        screen->setProperty("course", m_course);
        window->resize(size);
        window->show();
        *screenOut = screen;
        // The caller owns the window through the returned pointer.
        return std::unique_ptr<QQuickWindow>(window);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        ServiceClient c(m_service);
        // The token identifies the service's student, so the answers are what a student without
        // enrollment sees.
        c.setToken(m_service.accessToken(LocalService::studentId(), LocalService::studentEmail()));
        m_course = rpc(c, "get_course_hierarchy_v2", { { "p_course_id", 1 } }).toMap().value("course");
        m_past = rpc(c, "get_past_question_counts", { { "p_course_id", 1 } });
        m_subjective = rpc(c, "get_subjective_question_counts", { { "p_course_id", 1 } });
        m_notes = rpc(c, "get_past_question_notes", { { "p_course_id", 1 } });
        // The hierarchy must have children, otherwise every screen below would draw an empty
        // course.
        QVERIFY(m_course.toMap().contains("children"));
        // The program device must point at the service before AppServices is built.
        useProgramDevice(m_device.path(), m_service);
        korvana::app::AppServices::Options options;
        options.checkForUpdates = false;
        m_services = std::make_unique<korvana::app::AppServices>(options);
        // The qrc import path lets "import Korvana.Courses" resolve from resources.
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void drawsTheModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("pastMode");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        QTest::newRow("first chapter, English")
            << "1010" << false << "en" << 1100 << "01. Constitution and Governance" << 10;
        // The 600 px width checks that the Nepali title still lays out in a narrow window.
        QTest::newRow("first chapter, Nepali, narrow") << "1010" << false << "np" << 600 << "01. संविधान र शासन" << 10;
        QTest::newRow("past questions") << "1030" << true << "en" << 1100 << "02. Geography of Nepal" << 3;
        QTest::newRow("free chapter") << "1050" << false << "en" << 1100 << "05. Good governance" << 1;
    }
    void drawsTheModule()
    {
        QFETCH(QString, module);
        QFETCH(bool, pastMode);
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, title);
        QFETCH(int, rows);
        QObject *screen = nullptr;
        auto window = show(module, pastMode, language, QSize(width, 760), &screen);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(screen->property("title").toString(), title);
        // The screen's model must hold the expected rows. The list's count must then reach the
        // same number once its delegates exist.
        const QVariantMap model = screen->property("model").toMap();
        QCOMPARE(model.value("rows").toList().size(), rows);
        auto *list = window->findChild<QQuickItem *>(QStringLiteral("lessonList"));
        QVERIFY(list && list->isVisible());
        QTRY_VERIFY(list->property("count").toInt() == rows);
        const QImage shot = grabWindow(window.get());
        // The file name takes the form module-<id>-<mode>-<language>. More than 8 distinct colours
        // is taken as proof that the screen drew.
        QVERIFY(
            !saveScreenshot(shot, QStringLiteral("module-%1-%2-%3").arg(module, pastMode ? "past" : "normal", language))
                 .isEmpty());
        QVERIFY2(distinctColours(shot) > 8, "the screen is drawn");
    }

    // Locked rows open the access dialog, open rows report their action; keys reach the rows.
    void pressesAndKeys()
    {
        QObject *screen = nullptr;
        auto window = show("1010", false, "en", QSize(1100, 760), &screen);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QSignalSpy locked(screen, SIGNAL(lockedPressed()));
        QSignalSpy lesson(screen, SIGNAL(lessonPressed(QVariant)));
        QSignalSpy chosen(screen, SIGNAL(moduleChosen(QString)));
        auto *list = window->findChild<QQuickItem *>(QStringLiteral("lessonList"));
        QTRY_VERIFY(list->property("count").toInt() > 0);
        list->forceActiveFocus();
        // Row 1 (after the "1. …" and "1.1. …" headers): the free lesson; Enter opens it.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        // The row's first child is the card that takes focus and keys. Return on it emits
        // lessonPressed with lesson 1013.
        list->setProperty("currentIndex", 2);
        QQuickItem *row = list->property("currentItem").value<QQuickItem *>();
        QVERIFY(row);
        QQuickItem *card = row->childItems().value(0);
        QVERIFY(card);
        card->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(lesson.size(), 1);
        QCOMPARE(lesson.first().first().toMap().value("id").toString(), QStringLiteral("1013"));
        list->setProperty("currentIndex", 5); // the paid lesson "Fundamental rights and duties"
        card = list->property("currentItem").value<QQuickItem *>()->childItems().value(0);
        card->forceActiveFocus();
        // Space on a paid row emits lockedPressed instead of lessonPressed.
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(locked.size(), 1);
        auto *next = window->findChild<QQuickItem *>(QStringLiteral("nextModule"));
        QVERIFY(next && next->isVisible());
        // The next module after 1010 is 1030. previousModule is disabled on this first module.
        QMetaObject::invokeMethod(next, "clicked");
        QTRY_COMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toString(), QStringLiteral("1030"));
        QCOMPARE(window->findChild<QQuickItem *>(QStringLiteral("previousModule"))->isEnabled(), false);
    }

    // The course's "Course Content": accordions for the books, numbered module cards under an open
    // one, locks from the service's flags; past-question mode keeps only what has past questions.
    void hierarchySection_data()
    {
        QTest::addColumn<bool>("pastMode");
        QTest::addColumn<QStringList>("expanded");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("closed") << false << QStringList() << QStringList { "accordion-1001", "accordion-1002" };
        QTest::newRow("first book open") << false << QStringList { "1001" }
                                         << QStringList { "accordion-1001", "card-1010", "card-1030",
                                                "accordion-1002" };
        QTest::newRow("past questions, all open") << true << QStringList { "1001", "1002", "1040" }
                                                  << QStringList { "accordion-1001", "card-1010", "card-1030",
                                                         "accordion-1002", "accordion-1040", "card-1041" };
    }
    void hierarchySection()
    {
        QFETCH(bool, pastMode);
        QFETCH(QStringList, expanded);
        QFETCH(QStringList, rows);
        // The practice chapter's lessons carry the practice content's own questions.
        const QVariantMap perLesson = m_past.toMap().value("stats_per_lesson").toMap();
        // card-1070 is expected only when the service reports past questions for lesson 9101 or
        // 9102, so the expectation follows the service's data.
        if (pastMode && (perLesson.value("9101").toInt() > 0 || perLesson.value("9102").toInt() > 0))
            rows << QStringLiteral("card-1070");
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Korvana.Courses\n"
                          "Window { color: 'white'; width: 760; height: 700\n"
                          "  CourseHierarchySection { objectName: 'section'; x: 16; y: 16; width: 728 } }",
            QUrl(QStringLiteral("memory:/section.qml")));
        QVERIFY(QTest::qWaitFor([&] { return !component.isLoading(); }, 10000));
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QObject *section = window->findChild<QObject *>(QStringLiteral("section"));
        section->setProperty("language", QStringLiteral("en"));
        section->setProperty("pastMode", pastMode);
        section->setProperty("pastCounts", m_past);
        section->setProperty("expanded", expanded);
        section->setProperty("topLevel", m_course.toMap().value("children"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QHash<QString, QQuickItem *> items;
        visibleItems(window->contentItem(), items);
        QStringList drawn;
        // Only accordion and card items are compared. They are sorted by scene y because the QHash
        // has no order, so drawn lists them top to bottom.
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it.key().startsWith("accordion-") || it.key().startsWith("card-"))
                drawn << it.key();
        }
        std::sort(drawn.begin(), drawn.end(), [&](const QString &a, const QString &b) {
            return items[a]->mapToScene({}).y() < items[b]->mapToScene({}).y();
        });
        QCOMPARE(drawn, rows);
        if (!expanded.isEmpty() && !pastMode) {
            auto *locked = items.value(QStringLiteral("card-1010"));
            // card-1010 is enabled because it holds free lessons. Return on accordion-1002 emits
            // toggled with "1002".
            QVERIFY(locked->isEnabled()); // holds free lessons, so it is open
            QSignalSpy toggled(section, SIGNAL(toggled(QString)));
            auto *book = items.value(QStringLiteral("accordion-1002"));
            book->forceActiveFocus();
            QTest::keyClick(window.get(), Qt::Key_Return);
            QCOMPARE(toggled.size(), 1);
            QCOMPARE(toggled.first().first().toString(), QStringLiteral("1002"));
        }
        const QImage shot = grabWindow(window.get());
        // The data tag names the file. For example, "past questions, all open" becomes
        // course-content-past-questions-all-open.
        saveScreenshot(shot,
            QStringLiteral("course-content-%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',')));
        QVERIFY(distinctColours(shot) > 4);
    }

    // An unknown module reads as removed only once the course is there; before, a placeholder.
    void unknownModule()
    {
        QObject *screen = nullptr;
        auto window = show("424242", false, "en", QSize(900, 600), &screen);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // With the course present, the unknown id is loaded but not found. Clearing the course
        // turns loaded back to false, which shows the placeholder.
        QVERIFY(!screen->property("found").toBool());
        QVERIFY(screen->property("loaded").toBool());
        screen->setProperty("course", QVariant());
        QVERIFY(!screen->property("loaded").toBool());
        saveScreenshot(grabWindow(window.get()), QStringLiteral("module-unknown"));
    }
};

// The windows need a full GUI application, which QTEST_MAIN provides.
QTEST_MAIN(ModuleScreenTest)
#include "tst_module_screen.moc"
