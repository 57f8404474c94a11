// Written questions in the real program's frame, in a real window under Xvfb against the local service:
// a student without enrollment goes module → "Subjective Qs" → the list → a question → the viewer, reads
// for a while, moves on with "Next" and goes back; the service holds the reading time and the list shows
// "Read" and the time. A paid lesson's locked question opens "Access required" for that student and
// opens in the viewer for the enrolled one. Addresses with unknown and malformed ids show their
// messages. Screenshots are kept under test-artifacts/subjective.
#include "AppServices.h"
#include "AuthProvider.h"
#include "ExternalLinks.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "LanguageStore.h"
#include "LocalService.h"
#include "ProgramSignIn.h"
#include "SupabaseClient.h"
#include "WebEngineLoader.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

namespace {

// Visible items and popups' contents by object name, through visual and object children.
QObject *find(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name) {
        auto *item = qobject_cast<QQuickItem *>(root);
        if (!item || item->isVisible())
            return root;
    }
    if (auto *w = qobject_cast<QQuickWindow *>(root))
        return find(w->contentItem(), name);
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        if (!item->isVisible())
            return nullptr;
        for (QQuickItem *c : item->childItems())
            if (QObject *hit = find(c, name))
                return hit;
    }
    for (QObject *c : root->children())
        if (!qobject_cast<QQuickItem *>(c))
            if (QObject *hit = find(c, name))
                return hit;
    return nullptr;
}

frame::Router &router()
{
    return frame::FrameRoot::current()->router();
}

} // namespace

class SubjectiveWindowTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    QTemporaryDir m_device;
    std::unique_ptr<app::AppServices> m_services;
    std::unique_ptr<host::ExternalLinks> m_links; // the sign-in screen's links, after a sign-out
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    void shot(const QString &name)
    {
        QTest::qWait(600);
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/subjective");
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        QVERIFY(m_window->grabWindow().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
    QObject *waitFor(const QString &name, int ms = 15000, QObject *under = nullptr)
    {
        QObject *hit = nullptr;
        return QTest::qWaitFor([&] { return (hit = find(under ? under : m_window, name)) != nullptr; }, ms) ? hit
                                                                                                            : nullptr;
    }
    QString textOf(const QString &name)
    {
        QObject *o = find(m_window, name);
        return o ? o->property("text").toString() : QString();
    }
    // By keyboard, as a user reaching it with Tab would.
    void press(QObject *o)
    {
        auto *item = qobject_cast<QQuickItem *>(o);
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Return);
    }
    QByteArray sql(const QString &statement)
    {
        QString error;
        const QByteArray out = m_service.sql(statement, &error);
        if (!error.isEmpty())
            qWarning("sql: %s", qPrintable(error));
        return out.trimmed();
    }
    bool focusRingShown()
    {
        for (QQuickItem *i = m_window->activeFocusItem(); i; i = i->parentItem()) {
            if (find(i, QStringLiteral("focusRing")))
                return true;
            if (i->property("visualFocus").isValid())
                break;
        }
        return false;
    }
    bool pageLoaded()
    {
        QObject *page = find(m_window, QStringLiteral("answerPage"));
        return page && page->property("pageLoaded").toBool();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_service.start(&error), qPrintable(error));
        useProgramDevice(m_device.path(), m_service);
        m_links = std::make_unique<host::ExternalLinks>(QStringLiteral("9779800000000"));
        app::AppServices::Options options;
        options.checkForUpdates = false;
        m_services = std::make_unique<app::AppServices>(options);
        QVERIFY(QTest::qWaitFor([&] { return !m_services->session().isLoading(); }, 15000));
        QVERIFY2(signInWithChooser(LocalService::studentEmail(), &error), qPrintable(error));
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("en")));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Korvana.Style
            import Korvana.Backend
            import Korvana.Frame
            ApplicationWindow {
                id: window
                title: "Korvana"
                width: 1100; height: 760; visible: true
                color: Tokens.background
                Binding { target: Tokens; property: "dark"; value: ThemeStore.dark }
                Binding { target: Tokens; property: "language"; value: LanguageStore.language }
                RootFrameLogic { id: logic; windowWidth: window.width }
                GuardedInterface { anchors.fill: parent; focus: true; frame: logic }
                ToastHost {}
                MessageBoxHost {}
            })");
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/"; }, 15000));
    }

    // A binding loop or a script error in a screen fails the step that caused it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop|TypeError|ReferenceError"))); }

    void cleanupTestCase()
    {
        m_engine.reset();
        m_services.reset();
        m_links.reset();
    }

    void moduleToListToViewerAndBack()
    {
        router().replace(QStringLiteral("/courses/1/modules/1010"));
        QObject *row = waitFor(QStringLiteral("row-1013"));
        QVERIFY2(row, "the free lesson with written questions is listed");
        QObject *chip = waitFor(QStringLiteral("chip-subjective"), 10000, row);
        QVERIFY(chip);
        press(chip);
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010/subjectives"));
        QCOMPARE(router().params().value("lessonId").toString(), QStringLiteral("101"));

        QVERIFY(waitFor(QStringLiteral("subjectiveListScreen")));
        QVERIFY2(waitFor(QStringLiteral("question-3")), "the list is drawn");
        QCOMPARE(textOf("readCount"), QStringLiteral("Read: 0"));
        QCOMPARE(textOf("readingTime"), QStringLiteral("Time: 0s"));
        // Seven live questions: two past, one Gorkhapatra, four normal.
        QCOMPARE(textOf("filter-ALL"), QStringLiteral("All (7)"));
        QCOMPARE(textOf("filter-PAST_EXAM"), QStringLiteral("Old is Gold (2)"));
        QCOMPARE(textOf("filter-GORKHAPATRA"), QStringLiteral("Gorkhapatra (1)"));
        QCOMPARE(textOf("filter-NORMAL"), QStringLiteral("Normal (4)"));
        QVERIFY(find(m_window, QStringLiteral("contentsPanel")));
        QVERIFY(find(m_window, QStringLiteral("contents-1013")));
        // Tab reaches the controls with a visible ring.
        QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(QTest::qWaitFor([&] { return focusRingShown(); }, 2000));
        shot(QStringLiteral("list"));

        // A filter narrows the list; "All" brings it back.
        press(find(m_window, QStringLiteral("filter-GORKHAPATRA")));
        QTRY_VERIFY(!find(m_window, QStringLiteral("question-1")));
        QVERIFY(find(m_window, QStringLiteral("question-3")));
        shot(QStringLiteral("list-filtered"));
        press(find(m_window, QStringLiteral("filter-ALL")));
        QTRY_VERIFY(find(m_window, QStringLiteral("question-1")));

        // Question C (3), the first child of A's group, in the viewer; its reading period runs from
        // here (the window is active) to "Next".
        QElapsedTimer reading;
        reading.start();
        press(find(m_window, QStringLiteral("question-3")));
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010/subjective-viewer"));
        QCOMPARE(router().params().value("questionId").toString(), QStringLiteral("3"));
        QCOMPARE(router().params().value("activeFilter").toString(), QStringLiteral("ALL"));
        QObject *viewer = waitFor(QStringLiteral("subjectiveViewerScreen"));
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->property("title").toString(), QStringLiteral("Question 2 of 7"));
        QVERIFY2(QTest::qWaitFor([&] { return pageLoaded(); }, 30000), "the answer page loads");
        QVERIFY(find(m_window, QStringLiteral("entry-3")));
        QVERIFY(find(m_window, QStringLiteral("entry-3"))->property("highlighted").toBool());
        shot(QStringLiteral("viewer"));

        // Read a little longer, then "Next": the period is filed under the student, in whole seconds.
        QTest::qWait(2600);
        const qint64 expected = qRound64(reading.elapsed() / 1000.0);
        QMetaObject::invokeMethod(find(m_window, QStringLiteral("nextQuestion")), "clicked");
        QTRY_COMPARE(router().params().value("questionId").toString(), QStringLiteral("2"));
        QTRY_COMPARE(viewer->property("title").toString(), QStringLiteral("Question 3 of 7"));
        const QString mine = QStringLiteral("user_id = '%1'").arg(LocalService::studentId());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !sql("SELECT 1 FROM subjective_reading_progress WHERE question_id = 3 AND " + mine).isEmpty();
            },
            10000));
        const int seconds = sql(
            "SELECT total_reading_time_seconds FROM subjective_reading_progress WHERE question_id = 3 AND " + mine)
                                .toInt();
        QVERIFY2(qAbs(seconds - expected) <= 1,
            qPrintable(QStringLiteral("%1 s filed, %2 s read").arg(seconds).arg(expected)));
        QVERIFY2(QTest::qWaitFor([&] { return pageLoaded(); }, 30000), "the next page loads");
        shot(QStringLiteral("viewer-next"));

        // Back to the list: "Read" on question 3 and the totals as the service has them.
        QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010/subjectives"));
        QVERIFY(waitFor(QStringLiteral("question-3")));
        // The period on question 2 ends with the viewer (recorded when it reached a second).
        QTest::qWait(1500);
        const int readRows = sql("SELECT count(*) FROM subjective_reading_progress WHERE " + mine).toInt();
        const int total
            = sql("SELECT sum(total_reading_time_seconds) FROM subjective_reading_progress WHERE " + mine).toInt();
        QVERIFY(readRows >= 1);
        QTRY_COMPARE(textOf("readCount"), QStringLiteral("Read: %1").arg(readRows));
        QTRY_COMPARE(textOf("readingTime"), QStringLiteral("Time: %1s").arg(total));
        QVERIFY(find(find(m_window, QStringLiteral("question-3")), QStringLiteral("tag-read")));
        QVERIFY(!find(find(m_window, QStringLiteral("question-1")), QStringLiteral("tag-read")));
        shot(QStringLiteral("list-read"));
    }

    // The paid lesson's list by address: its paid questions are locked for this student and open
    // "Access required"; the free one opens.
    void lockedForStudent()
    {
        router().replace(
            QStringLiteral("/courses/1/modules/1010/subjectives?lessonId=103&lessonNodeId=1016&title=Rights"));
        QObject *paid = waitFor(QStringLiteral("question-8"));
        QVERIFY(paid);
        QVERIFY(find(paid, QStringLiteral("tag-locked")));
        QVERIFY(!find(find(m_window, QStringLiteral("question-9")), QStringLiteral("tag-locked")));
        press(paid);
        QObject *modal = nullptr;
        QTRY_VERIFY(
            (modal = find(m_window, QStringLiteral("lockedContentModal"))) && modal->property("opened").toBool());
        QCOMPARE(modal->property("title").toString(), QStringLiteral("Access required"));
        QCOMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010/subjectives"));
        shot(QStringLiteral("locked"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!modal->property("visible").toBool());

        // The same list in Nepali.
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("np")));
        QTRY_COMPARE(textOf("filter-ALL"), QStringLiteral("सबै (4)"));
        QCOMPARE(textOf("readCount"), QStringLiteral("पढिएको: 0"));
        QVERIFY(find(find(m_window, QStringLiteral("question-8")), QStringLiteral("tag-locked")));
        shot(QStringLiteral("locked-list-nepali"));
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("en")));
        QTRY_COMPARE(textOf("filter-ALL"), QStringLiteral("All (4)"));
    }

    // Unknown and malformed question ids: the message, no page, no crash.
    void unknownAndMalformedIds()
    {
        for (const char *id : { "424242", "abc" }) {
            router().replace(QStringLiteral("/courses/1/modules/1010/subjective-viewer?questionId=%1&lessonId=101")
                                 .arg(QLatin1String(id)));
            QObject *error = waitFor(QStringLiteral("viewerError"));
            QVERIFY2(error, id);
            QTRY_COMPARE(error->property("errorTitle").toString(),
                QStringLiteral("Question not found. You may need to enroll in this course to access it."));
            QVERIFY(!find(m_window, QStringLiteral("answerPage")));
        }
        shot(QStringLiteral("viewer-unknown"));
    }

    // The enrolled student: the same question is open and reads in the viewer.
    void openForEnrolled()
    {
        router().replace(QStringLiteral("/"));
        QCoro::waitFor(supabase().auth().signOut());
        QTest::qWait(500); // the sign-out event reaches the guard first
        QString error;
        QVERIFY2(signInWithChooser(LocalService::enrolledStudentEmail(), &error), qPrintable(error));
        // The guard leaves the sign-in screen once the new session is in.
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/"; }, 15000));
        router().replace(
            QStringLiteral("/courses/1/modules/1010/subjectives?lessonId=103&lessonNodeId=1016&title=Rights"));
        QObject *paid = waitFor(QStringLiteral("question-8"));
        QVERIFY(paid);
        QTRY_VERIFY(!find(paid, QStringLiteral("tag-locked")));
        shot(QStringLiteral("enrolled-list"));
        press(paid);
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1/modules/1010/subjective-viewer"));
        QObject *viewer = waitFor(QStringLiteral("subjectiveViewerScreen"));
        QVERIFY(viewer);
        QVERIFY2(QTest::qWaitFor([&] { return pageLoaded(); }, 30000), "the answer page loads");
        QVERIFY(!find(m_window, QStringLiteral("viewerError")));
        QCOMPARE(viewer->property("title").toString(), QStringLiteral("Question 1 of 4"));
        shot(QStringLiteral("enrolled-viewer"));
    }
};

int main(int argc, char **argv)
{
    // The answer page needs the web engine's start-up settings before the application exists, as in
    // the program.
    korvana::host::prepareWebEngine();
    qputenv("KORVANA_WEBCONTENT_MODULE", KORVANA_WEBCONTENT_MODULE);
    QGuiApplication app(argc, argv);
    SubjectiveWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_subjective_window.moc"
