// The small screens in the program's own frame (the real Main.qml in a real window) on the local
// service, signed in as an enrolled student: about, job vacancy, tips, watch-video, Gorkhapatra, help
// videos, study materials (thumbnails from the disk cache, the 1 s press guard), "My Learning Access"
// and, last, the account deletion. Each screen is reached by address, driven by keys, and kept as a
// screenshot (test-artifacts/screens).
#include "AppServices.h"
#include "AuthProvider.h"
#include "ProgramSignIn.h"
#include "ExternalLinks.h"
#include "FrameRoot.h"
#include "FrameServices.h"
#include "LanguageStore.h"
#include "ThemeStore.h"
#include "InfoScreens.h"
#include "LocalService.h"
#include "SupabaseClient.h"
#include "Toasts.h"
#include "WebEngineLoader.h"
#include "korvana/buildinfo.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <QCoroTask>

using namespace korvana;
using namespace korvana::test;

namespace {

// Walks the tree depth first and keeps a parent ahead of its children, in the order `childItems()`
// gives. Callers rely on this order: `indexOf` comparisons on `texts()` read it as top-to-bottom
// screen order.
void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> &out)
{
    for (QQuickItem *c : item->childItems()) {
        // Skipping an invisible item also skips its whole subtree. Screens hidden behind the
        // current one, and closed sheets or dialogs, add neither names nor texts.
        if (!c->isVisible())
            continue;
        // The match is added before its children are visited, so a named container comes ahead of
        // any named items inside it.
        if (match(c))
            out << c;
        collect(c, match, out);
    }
}

} // namespace

// Holds the answer of a page script.
class ScriptAnswer : public QObject {
    Q_OBJECT
public:
    // Holds whatever the page script returned, as it came through the JavaScript callback.
    QVariant value;
    // Tells "no answer yet" apart from an answer that is itself null or empty; `news()` polls this
    // flag, not the value.
    bool answered = false;
public slots:
    // Called from the JavaScript closure built in `news()`, after `runJavaScript` finishes
    // asynchronously. Both fields are set together, so a caller that sees `answered` also sees the
    // value.
    void set(const QVariant &v)
    {
        value = v;
        answered = true;
    }
};

// Records what the program hands to the system's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    // Filled through `QDesktopServices::setUrlHandler` in `initTestCase`. URLs the program opens
    // for the registered schemes land here and no real browser starts. `init()` empties it before
    // each test function runs.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// QtTest runs the private slots in declaration order and all of them share one window, one router
// and one signed-in session. Several tests depend on what earlier ones leave behind, such as the
// language or the route. `accountDeletion` removes the student and signs out, so it is declared
// after every test that needs the session.
class InfoScreensTest : public QObject {
    Q_OBJECT

    LocalService m_service;
    // Temporary storage handed to `useProgramDevice`, so the program's on-device files live here
    // and disappear with the test.
    QTemporaryDir m_device;
    // Created only after the service is running and the device is set. Reset explicitly in
    // `cleanupTestCase`, before the service is torn down.
    std::unique_ptr<app::AppServices> m_services;
    std::unique_ptr<host::ExternalLinks> m_links;
    // Owns the QML root; destroying it closes the window that `m_window` points to.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Not owned: it is the engine's first root object, cast to a window, and it stays valid only
    // while `m_engine` lives.
    QQuickWindow *m_window = nullptr;
    Browser m_browser;

    // Looks the router up through the current frame root on every call instead of caching it.
    frame::Router &router() { return frame::FrameRoot::current()->router(); }

    // Every visible item under the window's content with exactly this object name, in tree order;
    // an empty list when there are none.
    QList<QQuickItem *> named(const QString &name)
    {
        QList<QQuickItem *> all;
        // Starts at the content item, so screens and the overlay holding popups are both searched.
        collect(
            m_window->contentItem(), [&](QQuickItem *i) { return i->objectName() == name; }, all);
        // Callers take `first()` or index into it only after they have waited for a non-empty
        // result.
        return all;
    }
    QQuickItem *one(const QString &name)
    {
        // The window's root holds the screens and the overlay (where sheets and dialogs live).
        return named(name).value(0);
    }
    // The visible texts of the window, overlay included.
    QStringList texts()
    {
        // An item counts when it has a `text` property at all, even an empty one; labels, buttons
        // and fields all qualify.
        QList<QQuickItem *> all;
        collect(
            m_window->contentItem(), [](QQuickItem *i) { return i->property("text").isValid(); }, all);
        // Holds texts in tree order, and duplicates are kept.
        QStringList out;
        for (QQuickItem *i : all)
            out << i->property("text").toString();
        return out;
    }
    // Needs an exact whole-string match, not a substring. It polls while processing events and
    // returns false only once `timeoutMs` has passed, which is why `themesAndLanguages` passes 200
    // ms when checking that a text is absent.
    bool showsText(const QString &text, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return texts().contains(text); }, timeoutMs);
    }
    // Returns the item found on the last successful poll, or nullptr after the timeout. The lambda
    // assigns `item` as a side effect of the check.
    QQuickItem *waitFor(const QString &name, int timeoutMs = 10000)
    {
        QQuickItem *item = nullptr;
        // `qWaitFor` keeps the event loop running, so bindings and loaders can create the item
        // while this waits.
        return QTest::qWaitFor([&] { return (item = one(name)) != nullptr; }, timeoutMs) ? item : nullptr;
    }

    // The 600 ms pause lets transitions, image loads and focus rings settle before the grab. A
    // failed save records a failure, but the `QVERIFY` returns only from this helper, so the
    // calling test carries on.
    void shot(const QString &name)
    {
        QTest::qWait(600);
        // The artifacts directory comes from a compile-time macro; `mkpath` creates it on first
        // use and does nothing afterwards.
        const QString dir = QStringLiteral(KORVANA_ARTIFACTS_DIR "/screens");
        QDir().mkpath(dir);
        // For example, the name "info-about" becomes `<artifacts>/screens/info-about.png`.
        const QString path = dir + "/" + name + ".png";
        QVERIFY(m_window->grabWindow().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }

    // The item holding the keyboard focus shows its ring.
    bool focusRingShown()
    {
        // A null focus item skips the loop, so the result is false when nothing has focus.
        QQuickItem *focused = m_window->activeFocusItem();
        // Climbs from the focused item toward the root, searching each ancestor's visible subtree
        // for an item named `focusRing`.
        for (QQuickItem *i = focused; i; i = i->parentItem()) {
            QList<QQuickItem *> rings;
            collect(
                i, [](QQuickItem *c) { return c->objectName() == QLatin1String("focusRing"); }, rings);
            if (!rings.isEmpty())
                return true;
            // An item that has a `visualFocus` property marks the edge of a control. The climb
            // stops there, after that control's own subtree has been searched, so a ring belonging
            // to an enclosing control does not count.
            if (i->property("visualFocus").isValid())
                break;
        }
        return false;
    }

    // Key presses of the text's characters into the focused item.
    void typeText(const QString &text)
    {
        // Each character is sent as a single key click through its Latin-1 value; a character
        // outside Latin-1 becomes 0. Only plain e-mail text is typed this way.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    // Runs a statement on the local service and returns its printed output.
    QByteArray sql(const QString &statement)
    {
        QString error;
        const QByteArray out = m_service.sql(statement, &error);
        // An error is only logged, never a test failure; the output is then usually empty, and the
        // caller's next comparison catches that.
        if (!error.isEmpty())
            qWarning("sql: %s", qPrintable(error));
        // Trimming drops the trailing newline, so a count reads exactly as "0" or "3" and matches
        // `QByteArray::number`.
        return out.trimmed();
    }

private Q_SLOTS:
    // The order matters. The service must run before the device is pointed at it, the URL handlers
    // must exist before anything can open a link, and the session must finish loading before
    // sign-in. The QML root loads only after the student is signed in, so the router's first path
    // is the signed-in home.
    void initTestCase()
    {
        QString error;
        // Everything after this needs the running service; a start failure stops the whole test
        // case with the service's message.
        QVERIFY2(m_service.start(&error), qPrintable(error));
        useProgramDevice(m_device.path(), m_service);
        // The news page address is built from this variable; `news()` later expects it with
        // "/news-shorts" appended.
        qputenv("KORVANA_WEBSITE_URL", "https://site.korvana.invalid");
        // Registered for each scheme the screens open, so YouTube and WhatsApp links are recorded
        // instead of launched.
        for (const char *scheme : { "https", "http", "whatsapp" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "open");
        m_links = std::make_unique<host::ExternalLinks>(QStringLiteral("9779800000000"));
        app::AppServices::Options options;
        // Keeps update checks from making network calls or opening dialogs during the run.
        options.checkForUpdates = false;
        m_services = std::make_unique<app::AppServices>(options);
        // The session's initial load must end before sign-in; the 15 s limit allows for a slow
        // local service.
        QVERIFY(QTest::qWaitFor([&] { return !m_services->session().isLoading(); }, 15000));
        QVERIFY2(signInWithChooser(LocalService::enrolledStudentEmail(), &error), qPrintable(error));
        // Titles in English; the looks test switches languages.
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("en")));

        // The engine is created after sign-in, so the frame starts from an existing session rather
        // than the login screen.
        m_engine = std::make_unique<QQmlApplicationEngine>();
        // The program's QML modules (`Korvana.*`) are resolved from this resource path.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The program's root without the host's pieces (deep links, the loopback listener): the frame's
        // logic, the guarded interface with the router's screens, the toast and message-box hosts.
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
        // An empty root list means the inline QML failed to compile or load.
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // An active window is needed for the synthetic key clicks to reach the focused item.
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // "/" is the signed-in landing route; tests that push a screen return here with Alt+Left.
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/"; }, 15000));
    }

    // Clears only the browser record; route, theme and language carry over from test to test.
    void init() { m_browser.opened.clear(); }

    // The static screens: each address, its texts, the first Tab lands on a control with its ring.
    void staticScreens_data()
    {
        // The router address to open, which may include a query string.
        QTest::addColumn<QString>("route");
        // The object name of the screen root that must appear.
        QTest::addColumn<QString>("screen");
        // Texts that must each be shown exactly, in any order.
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("about") << "/about"
                               << "aboutScreen"
                               << QStringList { "Our Goal", "Our Motto", "Our Vision", "Community & Collaboration",
                                      "Our Commitment", "Go back" };
        QTest::newRow("job vacancy") << "/job-vacancy"
                                     << "underConstructionScreen"
                                     << QStringList { "Job Vacancy",
                                            "This feature is under construction and will be available soon." };
        QTest::newRow("tips") << "/tips"
                              << "underConstructionScreen"
                              << QStringList { "Tips & Tricks",
                                     "This feature is under construction and will be available soon." };
        // `returnUrl` is percent-encoded ("%2Fcourses" is "/courses"), so the address parses as a
        // single query value.
        QTest::newRow("watch video") << "/watch-video?videoId=kvDemoSO001&returnUrl=%2Fcourses"
                                     << "watchVideoScreen"
                                     << QStringList { "Video opens in your browser",
                                            "YouTube playback is not available inside the desktop app, so the video "
                                            "opens in your default browser instead.",
                                            "Open in YouTube" };
        // No `videoId` at all, so the screen shows its unavailable state instead of the browser
        // prompt.
        QTest::newRow("watch video without id")
            << "/watch-video"
            << "watchVideoScreen"
            << QStringList { "Video unavailable", "No YouTube video id was provided for this screen." };
    }

    // Each row starts at "/" and pushes the screen, so the history has one entry behind it and
    // Alt+Left must lead back to "/".
    void staticScreens()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        QFETCH(QStringList, shown);
        // `replace` resets the current entry without growing the history, so earlier rows leave
        // nothing behind to go back to.
        router().replace(QStringLiteral("/"));
        router().push(route);
        // Waits for the screen root by object name; the route goes into the failure message to
        // show which row failed.
        QVERIFY2(waitFor(screen), qPrintable(route));
        for (const QString &text : shown)
            QVERIFY2(showsText(text), qPrintable(route + ": " + text));
        // A single Tab from the screen's initial focus has to reach a focusable control that draws
        // its ring.
        QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY2(QTest::qWaitFor([&] { return focusRingShown(); }, 2000), qPrintable(route));
        // The data tag with spaces replaced names the file, e.g. "job vacancy" gives
        // "info-job-vacancy.png".
        shot(QStringLiteral("info-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        // Back returns to where it came from.
        QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
        // Alt+Left is the program's back key.
        QVERIFY2(QTest::qWaitFor([&] { return router().currentPath() == "/"; }, 3000), qPrintable(route));
    }

    // "Open in YouTube" by the keyboard opens the watch page in the browser.
    void watchVideoOpensTheBrowser()
    {
        // The id carries an encoded space, checking that it stays encoded in the address sent to
        // the browser.
        router().push(QStringLiteral("/watch-video?videoId=kv%20Demo&returnUrl=%2F"));
        QQuickItem *button = waitFor(QStringLiteral("openInYouTube"));
        QVERIFY(button);
        // The screen may move focus to the button by itself within 3 s; otherwise focus is forced.
        // The comma expression makes the second branch true, so this line only ensures focus and
        // never fails the test.
        QVERIFY(QTest::qWaitFor([&] { return button->hasActiveFocus(); }, 3000) || (button->forceActiveFocus(), true));
        // Space activates the focused button, just as a keyboard user would press it.
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return !m_browser.opened.isEmpty(); }, 3000));
        // `FullyEncoded` keeps "%20" as it is, so the comparison sees the exact string handed to
        // the browser.
        QCOMPARE(m_browser.opened.first().toString(QUrl::FullyEncoded),
            QStringLiteral("https://www.youtube.com/watch?v=kv%20Demo"));
    }

    // "/gorkha-pattra" replaces itself with the Gorkhapatra course; without one it says so.
    void gorkhapattra()
    {
        // The service's own lookup supplies the expected id, so the test does not hard-code the
        // demo catalogue.
        const QByteArray id = sql(QStringLiteral("select public.get_gorkhapattra_course_id()"));
        QVERIFY2(!id.isEmpty(), "the demo catalogue has a Gorkhapatra course");
        router().replace(QStringLiteral("/"));
        router().push(QStringLiteral("/gorkha-pattra"));
        // The redirect replaces the route, so the current path becomes "/courses/<id>".
        QVERIFY(QTest::qWaitFor(
            [&] { return router().currentPath() == QStringLiteral("/courses/") + QString::fromLatin1(id); }, 10000));
        // Either no history remains, or the current entry is no longer the redirect screen.
        QVERIFY(!router().canGoBack() || router().currentPath() != "/gorkha-pattra");

        // With the flag cleared, no course answers the lookup and the screen shows its failure
        // texts.
        sql(QStringLiteral("update public.course set is_gorkhapattra = false where id = %1")
                .arg(QString::fromLatin1(id)));
        // `replace` re-enters the screen from the course page without adding a history entry.
        router().replace(QStringLiteral("/gorkha-pattra"));
        QVERIFY(waitFor(QStringLiteral("gorkhaPattraScreen")));
        QVERIFY(showsText(QStringLiteral("Failed to Load")));
        QVERIFY(showsText(QStringLiteral("Could not load the Gorkhapattra course. Please try again later.")));
        shot(QStringLiteral("info-gorkhapattra-failed"));
        // Retry, once the course is back, goes on to it.
        sql(QStringLiteral("update public.course set is_gorkhapattra = true where id = %1")
                .arg(QString::fromLatin1(id)));
        // The header's back button, then "Retry".
        QTest::keyClick(m_window, Qt::Key_Tab);
        // The second Tab press; the first lands on the header's back button.
        QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(focusRingShown());
        // Checks that the tab order really puts Retry second, not just that some control has
        // focus.
        QCOMPARE(m_window->activeFocusItem()->objectName(), QStringLiteral("retryButton"));
        // Retry runs the lookup again after the flag is restored, and this time redirects.
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor(
            [&] { return router().currentPath() == QStringLiteral("/courses/") + QString::fromLatin1(id); }, 10000));
    }

    // Help videos: groups in their order, four to a row; a card opens its video once per second; the
    // support card opens WhatsApp; empty and failed reads show their texts.
    void helpVideos()
    {
        // `replace` keeps the history unchanged; the cards appear once the placements have been
        // read.
        router().replace(QStringLiteral("/help-videos"));
        QVERIFY(waitFor(QStringLiteral("helpVideosScreen")));
        QVERIFY(QTest::qWaitFor([&] { return !named(QStringLiteral("videoCard")).isEmpty(); }, 10000));
        const QStringList shown = texts();
        // The group headings carry their counts in brackets; the patterns accept any count.
        const qsizetype tutorials = shown.indexOf(QRegularExpression(QStringLiteral("^App tutorials \\(\\d+\\)$")));
        const qsizetype guides = shown.indexOf(QRegularExpression(QStringLiteral("^Study guides \\(\\d+\\)$")));
        const qsizetype other = shown.indexOf(QRegularExpression(QStringLiteral("^Exam Tips \\(\\d+\\)$")));
        // `texts()` is in tree order, so rising indices mean the groups appear in this order on
        // screen.
        QVERIFY2(tutorials >= 0 && guides > tutorials && other > guides, qPrintable(shown.join(" | ")));
        const QList<QQuickItem *> cards = named(QStringLiteral("videoCard"));
        // At least five cards are needed to see the second row begin.
        QVERIFY(cards.size() >= 5);
        // Four to a row: the fifth card starts a new row.
        QCOMPARE(cards.at(3)->y(), cards.at(0)->y());
        // The fifth card either sits lower or lives in another row container; both mean a new row.
        QVERIFY(cards.at(4)->y() > cards.at(0)->y() || cards.at(4)->parentItem() != cards.at(0)->parentItem());

        // `TabFocusReason` makes Controls show visual focus, which a mouse-style focus reason
        // would not.
        cards.first()->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focusRingShown());
        shot(QStringLiteral("info-help-videos"));
        // The two presses come within the 1 s guard, so the browser must receive exactly one
        // address.
        QTest::keyClick(m_window, Qt::Key_Space);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QVERIFY(m_browser.opened.first().toString().startsWith("https://www.youtube.com/watch?v="));
        // Waiting past the guard allows a third press, here Return, which opens a second address.
        QTest::qWait(1100);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_browser.opened.size(), 2);

        m_browser.opened.clear();
        // Emits the button's `clicked` signal directly, without keys or focus.
        QMetaObject::invokeMethod(one(QStringLiteral("askAppSupport")), "clicked");
        QTRY_COMPARE(m_browser.opened.size(), 1);
        // Support goes through the `whatsapp` scheme, with the prefilled message in the decoded
        // query.
        QCOMPARE(m_browser.opened.first().scheme(), QStringLiteral("whatsapp"));
        QVERIFY(m_browser.opened.first()
                    .query(QUrl::FullyDecoded)
                    .contains("Hello! I need help with the KorVana app. This is an app-related query, not a "
                              "content-level question."));

        // Nothing to show, then a read that fails.
        sql(QStringLiteral("update public.app_video_placements set is_active = false where display_in in "
                           "('help_videos', 'both')"));
        // Clearing the query cache makes the screen fetch again and not show the earlier list.
        queryClient().clear();
        // Leaving for "/" before returning rebuilds the screen, so it starts a new read.
        router().replace(QStringLiteral("/"));
        router().replace(QStringLiteral("/help-videos"));
        QVERIFY(showsText(QStringLiteral("No help videos yet")));
        QVERIFY(showsText(QStringLiteral("Tutorial videos will appear here once they're added from the admin panel.")));
        shot(QStringLiteral("info-help-videos-empty"));
        // Renaming the table makes the read itself fail, which shows the error state instead of
        // the empty one.
        sql(QStringLiteral("alter table public.app_video_placements rename to app_video_placements_away"));
        queryClient().clear();
        router().replace(QStringLiteral("/"));
        router().replace(QStringLiteral("/help-videos"));
        // The wait is longer than the other checks, giving the failing read time to end.
        QVERIFY(showsText(QStringLiteral("Unable to load help videos"), 30000));
        QVERIFY(showsText(QStringLiteral("Please check your connection and try again.")));
        shot(QStringLiteral("info-help-videos-error"));
        // Restores the table name and active rows so that `studyMaterials` and
        // `themesAndLanguages` see the videos again.
        sql(QStringLiteral("alter table public.app_video_placements_away rename to app_video_placements"));
        sql(QStringLiteral("update public.app_video_placements set is_active = true where key like 'help.%' or "
                           "display_in = 'both'"));
        // Drops the cached empty or failed answers, so the next visit reads the restored rows.
        queryClient().clear();
    }

    // Study materials of course 1: tagged groups alphabetically with their counts, untagged last without
    // a heading, two to a row; a thumbnail from the service lands in the disk cache and is drawn.
    void studyMaterials()
    {
        // The picture is served from the local service's public storage, so the download stays on
        // this machine.
        const QString picture = m_service.baseUrl() + "/storage/v1/object/public/kor-vana/courses/bank-english.png";
        // Attaches the thumbnail to one demo video, so exactly one card on the course's screen has
        // a remote picture.
        sql(QStringLiteral("update public.app_video_placements set thumbnail_url = '%1' where youtube_video_id = "
                           "'kvDemoSO001'")
                .arg(picture));
        // "/courses" is put underneath, so that pushing the study materials leaves history behind
        // them.
        router().replace(QStringLiteral("/courses"));
        router().push(QStringLiteral("/courses/1/study-materials"));
        QVERIFY(waitFor(QStringLiteral("studyMaterialsScreen")));
        // Course 1 in the demo data has exactly five videos; the count also waits for the read to
        // finish.
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("videoCard")).size() == 5; }, 10000));
        const QStringList shown = texts();
        // The tagged groups show their counts, and this group must come first.
        const qsizetype exam = shown.indexOf(QStringLiteral("Exam Tips (1)"));
        const qsizetype papers = shown.indexOf(QStringLiteral("Past Papers (2)"));
        QVERIFY2(exam >= 0 && papers > exam, qPrintable(shown.join(" | ")));
        // The untagged videos come last.
        QVERIFY(shown.indexOf(QStringLiteral("Course introduction"))
            > shown.indexOf(QStringLiteral("Solving 2079 paper I")));
        const QList<QQuickItem *> cards = named(QStringLiteral("videoCard"));
        // Twice the first card's width must fit in its row container, with one pixel of slack: a
        // 400-wide card needs a container at least 799 wide.
        const qreal half = cards.first()->width() * 2;
        QVERIFY2(half <= cards.first()->parentItem()->width() + 1, "two to a row");

        // Asks the shared cache for the local file of the picture address; the file appears only
        // after the download has been stored.
        const QString cached = info::ThumbnailCache::instance().fileFor(QUrl(picture));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(cached); }, 10000));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // A thumbnail counts only when it has finished loading and its source is the
                // cached local file rather than the remote address.
                for (QQuickItem *image : named(QStringLiteral("videoThumbnail")))
                    if (image->property("status").toInt() == 1 /* Image.Ready */
                        && image->property("source").toUrl() == QUrl::fromLocalFile(cached))
                        return true;
                return false;
            },
            10000));
        cards.first()->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focusRingShown());
        shot(QStringLiteral("info-study-materials"));
        // Return on the focused card opens its video, the keyboard counterpart of the help-videos
        // Space.
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(m_browser.opened.size(), 1);
        // Back from the screen without history: the course it belongs to.
        router().reset(QStringLiteral("/courses/1/study-materials"));
        QVERIFY(waitFor(QStringLiteral("studyMaterialsScreen")));
        QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
        // Back from the study materials with no history leads to the course they belong to.
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/courses/1"));

        // A course without study material: the empty texts.
        router().replace(QStringLiteral("/courses/2/study-materials"));
        QVERIFY(showsText(QStringLiteral("No study material yet")));
        QVERIFY(showsText(
            QStringLiteral("Study material videos will appear here once they're added from the admin panel.")));
        shot(QStringLiteral("info-study-materials-empty"));
    }

    // "/news": the asset page is served through the host's scheme and frames the deployment's news page.
    void news()
    {
        // Starting from "/" gives Alt+Left a place to return to at the end.
        router().replace(QStringLiteral("/"));
        router().push(QStringLiteral("/news"));
        QVERIFY(waitFor(QStringLiteral("newsScreen")));
        QVERIFY(showsText(QStringLiteral("News")));
        QQuickItem *frame = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // `newsFrame` is a loader; the web view exists only once its `item` is set, so
                // this is checked again on every poll.
                QQuickItem *loader = one(QStringLiteral("newsFrame"));
                frame = loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
                // Loading has ended and progress reached 100. The 30 s limit covers the web
                // engine's first start.
                return frame && !frame->property("loading").toBool() && frame->property("loadProgress").toInt() == 100;
            },
            30000));
        QVERIFY(!frame->property("failed").toBool());
        // The page comes through the program's custom scheme, not from the network.
        QCOMPARE(frame->property("url").toUrl().scheme(), QStringLiteral("korvana-app"));
        QCOMPARE(frame->property("title").toString(), QStringLiteral("News"));
        // The asset page's script framed the deployment's news page (the test machine has no network, so
        // the frame itself stays empty).
        QCOMPARE(info::InfoLinks::newsPageUrl(), QStringLiteral("https://site.korvana.invalid/news-shorts"));
        // Lives on the stack for the length of this test; C++ ownership stops the JavaScript
        // engine from deleting it.
        ScriptAnswer answer;
        QQmlEngine::setObjectOwnership(&answer, QQmlEngine::CppOwnership);
        // The outer function is called once with the wrapped `answer` and returns a one-argument
        // callback that forwards the script's result to `set`.
        const QJSValue callback
            = m_engine->evaluate(QStringLiteral("(function (h) { return function (r) { h.set(r); }; })"))
                  .call({ m_engine->newQObject(&answer) });
        // Reads the `src` of the element with id "news" inside the page; the callback runs later,
        // once the script has finished.
        QVERIFY(QMetaObject::invokeMethod(frame, "runJavaScript",
            Q_ARG(QString, QStringLiteral("document.getElementById('news').src")), Q_ARG(QJSValue, callback)));
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 10000);
        QCOMPARE(answer.value.toString(), info::InfoLinks::newsPageUrl());
        shot(QStringLiteral("info-news"));
        QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/"));
    }

    // "/about-us": the service's figures, the version, "Trusted Since", the rating dialog by the keyboard,
    // and the wall of five-star reviews with words, newest first, under first names.
    void aboutUs()
    {
        // As in `news()`, starting from "/" lets the final Alt+Left be checked.
        router().replace(QStringLiteral("/"));
        router().push(QStringLiteral("/about-us"));
        QVERIFY(waitFor(QStringLiteral("aboutUsScreen")));
        // The expected figures come from the same service function the screen reads, so the test
        // does not hard-code the demo numbers.
        const QJsonObject figures
            = QJsonDocument::fromJson(sql(QStringLiteral("select public.get_app_overview_stats()"))).object();
        QVERIFY(!figures.isEmpty());
        QVERIFY(showsText(QStringLiteral("Live Courses")));
        for (const auto &[key, label] :
            { std::pair { "live_courses", "Live Courses" }, std::pair { "questions", "Questions" },
                std::pair { "study_notes", "Study Notes" }, std::pair { "happy_students", "Happy Students" } }) {
            QVERIFY2(showsText(QString::fromLatin1(label)), label);
            // Figures use English digit grouping, e.g. 12345 is shown as "12,345"; the key goes
            // into the failure message.
            QVERIFY2(showsText(QLocale(QLocale::English).toString(qint64(figures.value(key).toDouble()))), key);
        }
        // `trusted_since` is an ISO date; formatted as "MMMM d, yyyy", a day such as 2020-03-05
        // reads "March 5, 2020".
        const QDate since = QDate::fromString(figures.value("trusted_since").toString(), Qt::ISODate);
        QVERIFY(showsText(QStringLiteral("Trusted Since ")
            + QLocale(QLocale::English, QLocale::UnitedStates).toString(since, QStringLiteral("MMMM d, yyyy"))));
        QVERIFY(showsText(QStringLiteral("Wall of Love ❤️")));
        // Its guide video (the banner's title in the user's language, English here).
        QVERIFY(showsText(QStringLiteral("About Korvana")));
        QVERIFY(showsText(QStringLiteral("Video guide")));
        // The demo data yields exactly three wall cards; waiting for the count also waits for the
        // reviews to load.
        QVERIFY(QTest::qWaitFor([&] { return named(QStringLiteral("wallOfLoveCard")).size() == 3; }, 10000));
        QStringList wall;
        for (QQuickItem *card : named(QStringLiteral("wallOfLoveCard")))
            wall << card->property("title").toString();
        // Each card's `title` is the first name shown, in the order the wall lists them.
        QCOMPARE(wall, QStringList({ "Hari", "Store", "Korvana" }));
        QVERIFY(showsText(QStringLiteral("★★★★★  Mock exams every Saturday made the real one feel familiar.")));
        // This review's words must appear nowhere on the screen.
        QVERIFY(!texts().join('|').contains(QStringLiteral("more mock exams please")));

        QQuickItem *rate = one(QStringLiteral("rateUs"));
        QVERIFY(rate);
        QTest::keyClick(m_window, Qt::Key_Tab);
        // Tabs up to nine times in all until the rate button has focus, and stops as soon as it
        // does.
        for (int i = 0; i < 8 && m_window->activeFocusItem() != rate; ++i)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QCOMPARE(m_window->activeFocusItem(), rate);
        QVERIFY(focusRingShown());
        shot(QStringLiteral("info-about-us"));
        // Space on the rate button opens the rating dialog in the overlay, where `texts()` still
        // sees it.
        QTest::keyClick(m_window, Qt::Key_Space);
        // The rating dialog's stars, from "Poor" to "Excellent".
        QVERIFY(showsText(QStringLiteral("Poor"), 3000));
        QVERIFY(showsText(QStringLiteral("Excellent")));
        shot(QStringLiteral("info-about-us-rating"));
        // Escape closes the dialog; once it is hidden, its texts leave `texts()`.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!texts().contains(QStringLiteral("Poor")));
        // The version label must match the build's own version string exactly.
        QCOMPARE(one(QStringLiteral("aboutUsVersion"))->property("text").toString(),
            QStringLiteral("Version ") + QString::fromLatin1(korvana::buildinfo::version));
        QTest::keyClick(m_window, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(router().currentPath(), QStringLiteral("/"));
    }

    // "My Learning Access" for the enrolled student: the valid active enrollments, dates in words.
    void learningAccess()
    {
        // A plain route underneath; the sheet is created directly, not reached through the router.
        router().replace(QStringLiteral("/courses"));
        // Counts what the sheet should list: active, not deleted, and either with no expiry or one
        // still ahead. The result is compared as text with the row count.
        const QByteArray expected = sql(QStringLiteral("select count(*) from public.course_enrollment where user_id = "
                                                       "'%1' and is_active and deleted_at is null and "
                                                       "(expiry_date is null or expiry_date > now())")
                                            .arg(LocalService::enrolledStudentId()));
        // The sheet is built from an inline component with the program's engine, so it sees the
        // same singletons and session.
        QQmlComponent component(m_engine.get());
        component.setData("import Korvana.Info\nLearningAccessSheet {}", QUrl());
        // `create()` gives ownership to the caller; the sheet is deleted explicitly at the end.
        QObject *sheet = component.create();
        QVERIFY2(sheet, qPrintable(component.errorString()));
        // The QObject parent ties its lifetime to the window; the `parent` property below is its
        // visual parent.
        sheet->setParent(m_window);
        sheet->setProperty("parent", QVariant::fromValue(m_window->contentItem()));
        QMetaObject::invokeMethod(sheet, "open");
        // The sheet's `access` object holds the loaded rows, the loading flag and the header text.
        QObject *access = qvariant_cast<QObject *>(sheet->property("access"));
        QVERIFY(QTest::qWaitFor([&] { return !access->property("isLoading").toBool(); }, 10000));
        const int rows = access->property("rows").toList().size();
        QCOMPARE(QByteArray::number(rows), expected);
        QCOMPARE(access->property("header").toString(),
            QStringLiteral("You have access to %1 premium course%2").arg(rows).arg(rows == 1 ? "" : "s"));
        QVERIFY(showsText(access->property("header").toString()));
        QStringList badges;
        for (const QVariant &r : access->property("rows").toList())
            badges << r.toMap().value("badge").toString();
        // At least one demo enrollment is close to its expiry date and shows this badge.
        QVERIFY2(badges.contains("Expiring Soon"), qPrintable(badges.join(',')));
        shot(QStringLiteral("info-learning-access"));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("visible").toBool());
        // Deleted here so the sheet does not stay in the window during the following tests.
        delete sheet;
    }

    // The main screens in both themes and both languages, kept for looking at: the palette follows the
    // theme (the window's edge is the kit's background in each) and the course titles the language.
    void themesAndLanguages()
    {
        struct Look {
            QString theme, language;
        };
        // Every combination of theme and language, ending with dark Nepali, which the checks after
        // the loop rely on.
        const QList<Look> looks { { "light", "en" }, { "dark", "en" }, { "light", "np" }, { "dark", "np" } };
        const QStringList routes { "/courses", "/courses/1/study-materials", "/help-videos", "/about", "/about-us",
            "/tips" };
        QColor lightEdge;
        for (const Look &look : looks) {
            QVERIFY(frame::useSelectedTheme().setSelectedThemeOnClient(look.theme));
            QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(look.language));
            // The theme store may apply the change later, so the test waits until `dark()` agrees
            // before grabbing.
            QTRY_COMPARE(frame::useSelectedTheme().dark(), look.theme == "dark");
            for (const QString &route : routes) {
                router().replace(route);
                // A fixed pause lets the screen rebuild and repaint in the new look before the
                // grab.
                QTest::qWait(800);
                const QImage image = m_window->grabWindow();
                // The sample is taken 3 px inside the bottom-right corner, where the window
                // background shows.
                const QColor edge = image.pixelColor(image.width() - 3, image.height() - 3);
                // The light edge is kept and checked once after the loop; a dark edge must already
                // be under half lightness.
                if (look.theme == "light")
                    lightEdge = edge;
                else
                    QVERIFY2(edge.lightness() < 128, qPrintable(route + " " + edge.name()));
                // Slashes become dashes, e.g. dark Nepali "/courses/1/study-materials" gives
                // "look-dark-np-courses-1-study-materials".
                shot(QStringLiteral("look-%1-%2%3").arg(look.theme, look.language, QString(route).replace('/', '-')));
            }
        }
        // Nepali titles on the study materials of course 1 (the last look), and the screens' own texts.
        router().replace(QStringLiteral("/courses/1/study-materials"));
        // The last look is still in effect, so course titles and headings appear in Nepali.
        QVERIFY(showsText(QStringLiteral("कोर्स परिचय")));
        QVERIFY(showsText(QStringLiteral("अध्ययन सामग्री")));
        router().replace(QStringLiteral("/tips"));
        QVERIFY(showsText(QStringLiteral("यो सुविधा निर्माणाधीन छ र चाँडै उपलब्ध हुनेछ।")));
        router().replace(QStringLiteral("/about"));
        QVERIFY(showsText(QStringLiteral("हाम्रो लक्ष्य")));
        // The English heading must be absent; the short timeout keeps this negative check quick.
        QVERIFY(!showsText(QStringLiteral("Our Goal"), 200));
        // The "Trusted Since" day as a Bikram Sambat date in Nepali: no Latin letters or digits left.
        router().replace(QStringLiteral("/about-us"));
        // The date line must end with the Nepali suffix and contain no Latin letter or Arabic
        // digit, showing that both the calendar and the digits were converted.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList shown = texts();
                return std::any_of(shown.cbegin(), shown.cend(), [](const QString &t) {
                    return t.endsWith(QStringLiteral(" देखि विश्वासिलो"))
                        && !t.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]")));
                });
            },
            10000));
        // The edge from the last light look must be near white.
        QVERIFY(lightEdge.lightness() > 200);
        // Returns to light English, the look the later tests expect.
        QVERIFY(frame::useSelectedTheme().setSelectedThemeOnClient(QStringLiteral("light")));
        QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(QStringLiteral("en")));
    }

    // The deletion dialog: the e-mail typed back in capitals with blanks confirms; the account is gone,
    // the program on the login screen with the toast.
    void accountDeletion()
    {
        // Built from an inline component like the learning-access sheet, and deleted after the
        // checks.
        QQmlComponent component(m_engine.get());
        component.setData("import Korvana.Account\nDeleteAccountConfirmationModal {}", QUrl());
        QObject *dialog = component.create();
        QVERIFY2(dialog, qPrintable(component.errorString()));
        dialog->setParent(m_window);
        dialog->setProperty("parent", QVariant::fromValue(m_window->contentItem()));
        QMetaObject::invokeMethod(dialog, "open");
        QVERIFY(showsText(QStringLiteral("Delete Account")));
        QVERIFY(showsText(QStringLiteral("Delete My Account")));
        shot(QStringLiteral("account-delete-1"));
        // The first button moves the dialog to its confirm step, which adds the e-mail field and
        // disables the button.
        QMetaObject::invokeMethod(one(QStringLiteral("deleteAccountPrimary")), "clicked");
        QQuickItem *field = waitFor(QStringLiteral("deleteAccountEmail"));
        QVERIFY(field);
        QVERIFY(showsText(QStringLiteral("Permanently Delete Account")));
        // The primary button stays disabled until the typed e-mail matches.
        QVERIFY(!one(QStringLiteral("deleteAccountPrimary"))->isEnabled());
        // A different address must show the mismatch text.
        typeText(QStringLiteral("someone@else.local"));
        QVERIFY(showsText(QStringLiteral("Email does not match this account.")));
        shot(QStringLiteral("account-delete-2-mismatch"));
        // Ctrl+A selects the field's text, so the next typing replaces it.
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        // Upper case and surrounding blanks must still be accepted as a match.
        typeText(QStringLiteral("  ") + LocalService::enrolledStudentEmail().toUpper() + "  ");
        QTRY_VERIFY(one(QStringLiteral("deleteAccountPrimary"))->isEnabled());
        shot(QStringLiteral("account-delete-3-confirmable"));
        // Return confirms. The account is deleted on the service and the program signs out to
        // "/login".
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return router().currentPath() == "/login"; }, 20000));
        QVERIFY(!AuthProvider::current()->hasSession());
        // The user row is gone from the service itself, not just from the client's state.
        QCOMPARE(sql(QStringLiteral("select count(*) from auth.users where id = '%1'")
                         .arg(LocalService::enrolledStudentId())),
            QByteArray("0"));
        // Searches every current toast for the exact title and text of the deletion notice.
        bool toasted = false;
        for (const ToastCenter::Item &t : toasts().items())
            toasted
                = toasted || (t.title == "Account deleted" && t.text == "Your account has been permanently removed.");
        QVERIFY(toasted);
        shot(QStringLiteral("account-delete-4-signed-out"));
        // The dialog is deleted only now, since the screenshot above still shows it over the login
        // screen.
        delete dialog;

        // The login screen's guide video: "Watch video" opens it in the browser, once per second.
        QVERIFY(showsText(QStringLiteral("How to sign in")));
        // The login screen's guide video button; the test fails here if it is missing.
        QQuickItem *watch = one(QStringLiteral("watchVideo"));
        QVERIFY(watch);
        m_browser.opened.clear();
        watch->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(focusRingShown());
        shot(QStringLiteral("login-video-banner"));
        // Two presses within a second must open exactly one address.
        QTest::keyClick(m_window, Qt::Key_Space);
        QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(m_browser.opened.size(), 1);
        // The login guide opens its own video id.
        QCOMPARE(m_browser.opened.first().toString(), QStringLiteral("https://www.youtube.com/watch?v=kvDemoLogin"));

        // The login screen in both themes and both languages.
        for (const QString &theme : { QStringLiteral("light"), QStringLiteral("dark") }) {
            // Each language under each theme; the sign-in button's text is checked in both
            // languages.
            for (const QString &language : { QStringLiteral("en"), QStringLiteral("np") }) {
                QVERIFY(frame::useSelectedTheme().setSelectedThemeOnClient(theme));
                QVERIFY(frame::useSelectedLanguage().setLanguageOnClient(language));
                QVERIFY(showsText(QStringLiteral("Log in with Google")));
                shot(QStringLiteral("look-%1-%2-login").arg(theme, language));
            }
        }
        // Restores the light theme; the language stays as the last loop left it.
        QVERIFY(frame::useSelectedTheme().setSelectedThemeOnClient(QStringLiteral("light")));
    }

    // The engine goes first, so no QML object outlives the services it reads; then the services,
    // then the links.
    void cleanupTestCase()
    {
        m_engine.reset();
        m_services.reset();
        m_links.reset();
    }
};

// A custom `main` instead of the test macro, because the web engine must be prepared before the
// application object exists.
int main(int argc, char **argv)
{
    // The news page needs the web engine's start-up settings before the application exists, as in the
    // program.
    korvana::host::prepareWebEngine();
    // The web content module comes from a build macro and is exported for the program to find.
    qputenv("KORVANA_WEBCONTENT_MODULE", KORVANA_WEBCONTENT_MODULE);
    // A GUI application, since the test opens a real window and grabs it.
    QGuiApplication app(argc, argv);
    InfoScreensTest test;
    // Records the source directory for QtTest's data lookups before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_info_screens.moc"
