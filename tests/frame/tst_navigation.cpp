// The screen map, router, sidebar rules, start-up gates and the auth guard, driven without QML.
#include "SignalAwait.h"
#include "Clock.h"
#include "ErrorReporter.h"
#include "Gates.h"
#include "KeyValueStore.h"
#include "PendingNavigation.h"
#include "Router.h"
#include "ScreenMap.h"
#include "Sidebar.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <map>

using namespace korvana;
using namespace korvana::frame;

// Q_DECLARE_METATYPE lets these structs live in QVariant, which QTest::addColumn and QFETCH need
// for custom column types.
Q_DECLARE_METATYPE(korvana::frame::GateState)
Q_DECLARE_METATYPE(korvana::frame::GuardState)

namespace {

// A KeyValueStore kept in a std::map, so tests can read the raw stored strings and plant bad ones.
// keys returns matches in sorted order, because std::map iterates by key.
class MemoryStore : public KeyValueStore {
public:
    // A missing key gives nullopt, which is distinct from a key holding an empty string.
    std::optional<QString> value(const QString &key) const override
    {
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
    void setValue(const QString &key, const QString &value) override { values[key] = value; }
    void remove(const QString &key) override { values.erase(key); }
    QStringList keys(const QString &prefix) const override
    {
        QStringList out;
        for (const auto &[k, v] : values)
            if (k.startsWith(prefix))
                out << k;
        return out;
    }
    std::map<QString, QString> values;
};

// A start-up step that ends only when told to.
struct Step {
    // Suspends until the trigger object emits objectNameChanged, so a test decides exactly when
    // the step finishes by calling setObjectName on it.
    QCoro::Task<void> wait(QObject *trigger) { co_await signalOf(trigger, &QObject::objectNameChanged); }
};

} // namespace

class TstNavigation : public QObject {
    Q_OBJECT
private slots:
    // Every test runs against the manual clock, so anything timed through Clock moves only when a
    // test calls advance. cleanup clears the instance again so nothing keeps a pointer to the
    // member.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void pathMatching_data();
    void pathMatching();
    void everyPatternMatchesItself();
    void queryParameters();
    void routerStacks();
    void unregisteredScreenShowsNotFound();
    void navItemActive_data();
    void navItemActive();
    void chrome_data();
    void chrome();
    void sidebarPersists();
    void destinationSelection();
    void gateOrder_data();
    void gateOrder();
    void guardTargets_data();
    void guardTargets();
    void guardRedirectsOncePerTarget();
    void appReadySafetyTimer();
    void appReadyEndsWithWork();
    void pendingNavigationWaitsForSession();
    void notificationTargets();

private:
    // The clock installed by init. Timers and delays in the AppReady and pending-navigation tests
    // fire only from its advance calls.
    ManualClock m_clock;
};

// Each row gives a URL, the screen pattern it must match, that screen's group, and one parameter
// taken from the path or the query. Group segments in parentheses may be written or left out, and
// a trailing slash is ignored. A static segment wins over a parameter, so /exam/leaderboards does
// not match /exam/[id]. An empty pattern marks URLs that must not match.
void TstNavigation::pathMatching_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("pattern"); // empty: not found
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("paramName");
    QTest::addColumn<QString>("paramValue");

    QTest::newRow("home") << "/"
                          << "/"
                          << "(app)"
                          << ""
                          << "";
    QTest::newRow("home with group") << "/(app)"
                                     << "/"
                                     << "(app)"
                                     << ""
                                     << "";
    QTest::newRow("courses with group") << "/(app)/courses"
                                        << "/courses"
                                        << "(app)"
                                        << ""
                                        << "";
    QTest::newRow("trailing slash") << "/courses/"
                                    << "/courses"
                                    << "(app)"
                                    << ""
                                    << "";
    QTest::newRow("course") << "/courses/42"
                            << "/courses/[id]"
                            << "(app)"
                            << "id"
                            << "42";
    QTest::newRow("module") << "/courses/42/modules/7"
                            << "/courses/[id]/modules/[module-id]"
                            << "(app)"
                            << "module-id"
                            << "7";
    QTest::newRow("past paper") << "/courses/4/past-papers/PSC-2080?title=Paper%201"
                                << "/courses/[id]/past-papers/[paper_code]"
                                << "(app)"
                                << "paper_code"
                                << "PSC-2080";
    QTest::newRow("static beats parameter") << "/exam/leaderboards"
                                            << "/exam/leaderboards"
                                            << "exam"
                                            << ""
                                            << "";
    QTest::newRow("exam hub") << "/exam?categoryId=3"
                              << "/exam"
                              << "(app)"
                              << "categoryId"
                              << "3";
    QTest::newRow("pre-exam") << "/exam/42"
                              << "/exam/[id]"
                              << "exam"
                              << "id"
                              << "42";
    QTest::newRow("exam review not a session") << "/exam/review/9"
                                               << "/exam/review/[id]"
                                               << "exam"
                                               << "id"
                                               << "9";
    QTest::newRow("exam session") << "/exam/9/exam-session?language=np"
                                  << "/exam/[id]/exam-session"
                                  << "exam"
                                  << "language"
                                  << "np";
    QTest::newRow("quick group written") << "/(quick)/watch-video?videoId=abc"
                                         << "/watch-video"
                                         << "(quick)"
                                         << "videoId"
                                         << "abc";
    QTest::newRow("content group hidden") << "/mcq/session?lessonId=5"
                                          << "/mcq/session"
                                          << "(content)"
                                          << "lessonId"
                                          << "5";
    QTest::newRow("leaderboard") << "/leaderboard/77?categoryId=2"
                                 << "/leaderboard/[exam-id]"
                                 << "leaderboard"
                                 << "exam-id"
                                 << "77";
    // Path parameters are percent-decoded, so a%20b gives "a b".
    QTest::newRow("encoded parameter") << "/notes/a%20b"
                                       << "/notes/[id]"
                                       << "(content)"
                                       << "id"
                                       << "a b";
    QTest::newRow("unknown") << "/nowhere"
                             << ""
                             << ""
                             << ""
                             << "";
    // A path that stops partway through a longer pattern does not match the shorter prefix screen.
    QTest::newRow("too deep") << "/courses/1/modules"
                              << ""
                              << ""
                              << ""
                              << "";
    QTest::newRow("news detail is not a screen") << "/news/5"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "";
}

void TstNavigation::pathMatching()
{
    QFETCH(QString, url);
    QFETCH(QString, pattern);
    QFETCH(QString, group);
    QFETCH(QString, paramName);
    QFETCH(QString, paramValue);
    const RouteMatch m = matchRoute(url);
    // A miss is reported both by isNotFound and by a single catch-all segment, which the router
    // and guard read in place of real segments.
    if (pattern.isEmpty()) {
        QVERIFY(m.isNotFound());
        QCOMPARE(m.segments, QStringList { "[...messing]" });
        return;
    }
    QVERIFY2(!m.isNotFound(), qPrintable(url));
    QCOMPARE(m.screen->pattern, pattern);
    QCOMPARE(m.screen->group, group);
    if (!paramName.isEmpty()) {
        // The parameter is checked both as a string from param and inside the QVariantMap from
        // params.
        QCOMPARE(m.param(paramName), paramValue);
        QCOMPARE(m.params().value(paramName).toString(), paramValue);
    }
}

void TstNavigation::everyPatternMatchesItself()
{
    // Filled with sample values, every path of the map finds its own screen (no pattern shadows another).
    QSet<QString> seen;
    for (const ScreenDef &d : screenMap()) {
        QVERIFY2(!seen.contains(d.pattern), qPrintable(d.pattern));
        seen.insert(d.pattern);
        QMap<QString, QString> values;
        for (const QString &p : d.pathParams())
            values.insert(p, QStringLiteral("x1"));
        // Each path parameter is filled with x1, so for example /courses/[id] becomes /courses/x1
        // before matching.
        const QString url = fillPattern(d.pattern, values);
        const RouteMatch m = matchRoute(url);
        QVERIFY2(!m.isNotFound(), qPrintable(url));
        QCOMPARE(m.screen->pattern, d.pattern);
        // Every screen's group must be one of the root stacks.
        QVERIFY(rootStackOrder().contains(d.group));
    }
    // The set size equals the map size only if no pattern repeats. The two named patterns must be
    // present in the map.
    QCOMPARE(seen.size(), screenMap().size());
    QVERIFY(seen.contains("/courses/[id]/study-materials"));
    QVERIFY(seen.contains("/exam/exam-history/my-results"));
}

// A repeated query key keeps all its values in query, while param gives the first. A missing key
// gives an empty, non-null string, so callers can compare without null checks.
void TstNavigation::queryParameters()
{
    const RouteMatch m = matchRoute(QStringLiteral("/soft-gate?mode=edit&x=1&x=2&empty="));
    QCOMPARE(m.param("mode"), QStringLiteral("edit"));
    QCOMPARE(m.param("x"), QStringLiteral("1")); // a list gives its first element
    QCOMPARE(m.query.value("x"), (QStringList { "1", "2" }));
    QCOMPARE(m.param("empty"), QString(""));
    QVERIFY(!m.param("missing").isNull());
    QCOMPARE(m.param("missing"), QString(""));
    // segments lists the matched pattern's segments, with placeholders rather than values and with
    // any group first. For example, /courses/3 gives (app), courses, [id], while /soft-gate has no
    // group segment.
    QCOMPARE(m.segments, QStringList { "soft-gate" });
    QCOMPARE(matchRoute("/").segments, QStringList { "(app)" });
    QCOMPARE(matchRoute("/courses/3").segments, (QStringList { "(app)", "courses", "[id]" }));
    QCOMPARE(matchRoute("/login-email").segments, QStringList { "login-email" });
    // A path parameter wins over a query parameter of the same name.
    QCOMPARE(matchRoute("/courses/3?id=9").param("id"), QStringLiteral("3"));
    // normalizePath drops group segments, the trailing slash, the query and the fragment.
    QCOMPARE(normalizePath("/(app)/(quick)/news/?a=b#c"), QStringLiteral("/news"));
}

// The constructor path becomes a one-entry history, so back fails at first. Only screens
// registered here count as found.
void TstNavigation::routerStacks()
{
    Router r(QStringLiteral("/courses"));
    r.registerScreens({ "/", "/courses", "/courses/[id]", "/courses/[id]/modules/[module-id]", "/mcq/session" });
    QSignalSpy paths(&r, &Router::pathChanged);
    QVERIFY(!r.canGoBack());
    QVERIFY(!r.back());
    r.push(QStringLiteral("/courses/42"));
    r.push(QStringLiteral("/courses/42/modules/7"));
    QCOMPARE(r.depth(), 3);
    QCOMPARE(r.params().value("module-id").toString(), QStringLiteral("7"));
    // Of the three entries, the course and module screens are in the course-detail stack. No entry
    // is in a stack named course.
    QCOMPARE(r.stackEntries("course-detail").size(), 2);
    QCOMPARE(r.stackEntries("course").size(), 0);
    // The mcq session screen switches the active stack to mcq, with its own single entry.
    r.push(QStringLiteral("/mcq/session?lessonId=3"));
    QCOMPARE(r.stack(), QStringLiteral("mcq"));
    QCOMPARE(r.stackEntries("mcq").size(), 1);
    // Replace keeps the depth; back returns to the module.
    r.replace(QStringLiteral("/mcq/session?lessonId=4"));
    QCOMPARE(r.depth(), 4);
    QVERIFY(r.back());
    QCOMPARE(r.currentPath(), QStringLiteral("/courses/42/modules/7"));
    // pathChanged fired for the push to the course, the push to the module, the push to mcq, the
    // replace and the back: 5 in all.
    QCOMPARE(paths.size(), 5); // the replace changed the address too
    QCOMPARE(paths.last().first().toString(), QStringLiteral("/courses/42/modules/7"));
    // Back on the first screen of a stack with no history lands on "/".
    r.reset(QStringLiteral("/exam/5"));
    // backOr navigates to the fallback when back has nothing to pop, leaving a single entry.
    r.backOr(QStringLiteral("/"));
    QCOMPARE(r.currentPath(), QStringLiteral("/"));
    QCOMPARE(r.depth(), 1);
}

// A path on the screen map still counts as not found until its screen is registered with this
// router. segments keep the matched address so the guard can act, but screen and source stay
// empty. Registering the screen later clears notFound and emits changed once.
void TstNavigation::unregisteredScreenShowsNotFound()
{
    Router r;
    r.registerScreen("/");
    QVERIFY(!r.notFound());
    r.push("/analytics"); // on the map, but its screen has not landed
    QVERIFY(r.notFound());
    QCOMPARE(r.segments(), (QStringList { "(app)", "analytics" })); // the guard still reads the address
    QCOMPARE(r.screen(), QString());
    QSignalSpy changed(&r, &Router::changed);
    r.registerScreen("/analytics");
    QVERIFY(!r.notFound());
    QCOMPARE(changed.size(), 1);
    r.push("/no/such/screen");
    QVERIFY(r.notFound());
    QCOMPARE(r.segments(), QStringList { "[...messing]" });
    QCOMPARE(r.source(), QString());
    // The table names each screen's file; a source learnt later is announced.
    r.registerScreen(Router::Screen { "/login", "qrc:/Login.qml", true });
    r.replace("/login");
    QVERIFY(r.standalone());
    QCOMPARE(r.source(), QStringLiteral("qrc:/Login.qml"));
    r.push("/analytics");
    QVERIFY(!r.standalone());
    QCOMPARE(r.source(), QString());
    changed.clear();
    r.registerScreen(Router::Screen { "/analytics", "qrc:/Analytics.qml", false });
    QCOMPARE(changed.size(), 1);
    QCOMPARE(r.source(), QStringLiteral("qrc:/Analytics.qml"));
}

// An item is active when the current path equals it or lies below it at a slash boundary, so
// /coursesx is not under /courses. The home item / matches only the root, with or without (app)
// written.
void TstNavigation::navItemActive_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("active");
    QTest::newRow("home on /") << "/"
                               << "/" << true;
    QTest::newRow("home on /(app)") << "/(app)"
                                    << "/" << true;
    QTest::newRow("home not on courses") << "/courses"
                                         << "/" << false;
    QTest::newRow("courses itself") << "/courses"
                                    << "/courses" << true;
    QTest::newRow("courses below") << "/courses/42/modules/1"
                                   << "/courses" << true;
    QTest::newRow("prefix without slash") << "/coursesx"
                                          << "/courses" << false;
    QTest::newRow("exam below") << "/exam/5"
                                << "/exam" << true;
    QTest::newRow("settings payment history") << "/settings/payment-history"
                                              << "/settings" << true;
}

void TstNavigation::navItemActive()
{
    QFETCH(QString, current);
    QFETCH(QString, item);
    QFETCH(bool, active);
    QCOMPARE(isNavItemActive(current, item), active);
}

// Widths of 768 and up show the sidebar and narrower ones the tab bar; 767 is the first narrow
// width. Sidebar width is 256 expanded, 72 collapsed and 0 when hidden. Module, notes and
// subjectives screens hide the sidebar on wide windows but keep the tab bar on narrow ones. Login
// and the soft-gate in edit mode show neither.
void TstNavigation::chrome_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("collapsed");
    QTest::addColumn<bool>("sidebar");
    QTest::addColumn<bool>("tabBar");
    QTest::addColumn<int>("sidebarWidth");
    QTest::newRow("wide home") << 1280 << "/" << false << true << false << 256;
    QTest::newRow("wide collapsed") << 1280 << "/courses" << true << true << false << 72;
    QTest::newRow("exactly 768") << 768 << "/" << false << true << false << 256;
    QTest::newRow("767") << 767 << "/" << false << false << true << 0;
    QTest::newRow("module wide") << 1280 << "/courses/1/modules/2" << false << false << false << 0;
    QTest::newRow("notes wide") << 1280 << "/notes/5" << false << false << false << 0;
    QTest::newRow("notes list wide") << 1280 << "/notes?lessonId=1" << false << false << false << 0;
    QTest::newRow("subjectives wide") << 1280 << "/courses/1/modules/2/subjectives" << false << false << false << 0;
    QTest::newRow("module narrow keeps tab bar") << 600 << "/courses/1/modules/2" << false << false << true << 0;
    QTest::newRow("login has none") << 1280 << "/login" << false << false << false << 0;
    QTest::newRow("soft-gate edit has none") << 1280 << "/soft-gate?mode=edit" << false << false << false << 0;
}

void TstNavigation::chrome()
{
    QFETCH(int, width);
    QFETCH(QString, path);
    QFETCH(bool, collapsed);
    QFETCH(bool, sidebar);
    QFETCH(bool, tabBar);
    QFETCH(int, sidebarWidth);
    const NavigationChrome c = navigationChrome(width, path, collapsed);
    QCOMPARE(c.showSidebar, sidebar);
    QCOMPARE(c.showTabBar, tabBar);
    QCOMPARE(c.sidebarWidth, sidebarWidth);
}

// SidebarState reads app.sidebar.collapsed from the store and writes "true" or "false" on each
// toggle. The inner scope ends the first instance before a second one reads the same store, as a
// restart would.
void TstNavigation::sidebarPersists()
{
    MemoryStore store;
    {
        SidebarState s(store);
        QVERIFY(!s.collapsed()); // absent means expanded
        QCOMPARE(s.width(), 256);
        QCOMPARE(s.toggleLabel(), QStringLiteral("Collapse sidebar"));
        s.toggle();
        QCOMPARE(s.width(), 72);
        QCOMPARE(s.toggleLabel(), QStringLiteral("Expand sidebar"));
    }
    QCOMPARE(store.values.at("app.sidebar.collapsed"), QStringLiteral("true"));
    SidebarState restarted(store);
    QVERIFY(restarted.collapsed());
    restarted.toggle();
    QCOMPARE(store.values.at("app.sidebar.collapsed"), QStringLiteral("false"));
    // Any stored value other than "true" reads as expanded.
    store.values["app.sidebar.collapsed"] = QStringLiteral("garbage");
    QVERIFY(!SidebarState(store).collapsed());
    // keepCourseStackAlive holds for the set-setup and watch-video paths whatever the flag.
    // /settings is kept only when the first argument is true.
    QVERIFY(keepCourseStackAlive(false, "/sets/3/setup"));
    QVERIFY(keepCourseStackAlive(false, "/watch-video"));
    QVERIFY(!keepCourseStackAlive(false, "/settings"));
    QVERIFY(keepCourseStackAlive(true, "/settings"));
}

// selectDestination returns false and does nothing when the destination is already active;
// /courses/5 lies under /courses. Otherwise it replaces the history, so depth stays 1.
void TstNavigation::destinationSelection()
{
    Router r(QStringLiteral("/courses/5"));
    QVERIFY(!selectDestination(r, "/courses")); // active: nothing happens
    QCOMPARE(r.currentPath(), QStringLiteral("/courses/5"));
    QVERIFY(selectDestination(r, "/exam"));
    QCOMPARE(r.currentPath(), QStringLiteral("/exam"));
    QCOMPARE(r.depth(), 1); // replaced, not pushed
    // There are four primary destinations, each titled per language. activeDestination picks the
    // one whose path covers the given address.
    QCOMPARE(primaryDestinations().size(), 4);
    QCOMPARE(primaryDestinations().at(2).title("np"), QStringLiteral("परीक्षा"));
    QCOMPARE(primaryDestinations().at(3).title("en"), QStringLiteral("Settings"));
    QCOMPARE(activeDestination("/exam/5")->key, QStringLiteral("exam"));
}

// Rows start from a ready state and change a few flags to show precedence. Not being ready, a
// running update check inside the desktop host, a loopback sign-in pending without a session, and
// a loading mobile policy each give Loading. After those, Maintenance beats ForcedUpdate. A failed
// check, or a check outside the host, falls through to Interface.
void TstNavigation::gateOrder_data()
{
    QTest::addColumn<GateState>("state");
    QTest::addColumn<int>("gate");
    GateState ready;
    ready.appReady = true;
    QTest::newRow("ready") << ready << int(Gate::Interface);
    GateState s = ready;
    s.appReady = false;
    s.updaterMaintenance = true;
    QTest::newRow("not ready beats maintenance") << s << int(Gate::Loading);
    s = ready;
    s.updaterStatus = "checking";
    s.updaterMaintenance = true;
    QTest::newRow("update check running") << s << int(Gate::Loading);
    s = ready;
    s.updaterStatus = "checking";
    s.inDesktopHost = false;
    QTest::newRow("checking outside the host is ignored") << s << int(Gate::Interface);
    s = ready;
    s.loopbackSignInPending = true;
    s.updaterMaintenance = true;
    QTest::newRow("pending loopback sign-in") << s << int(Gate::Loading);
    // s still carries the pending sign-in and maintenance flags, so once there is a session the
    // maintenance gate shows instead of Loading.
    s.hasSession = true;
    QTest::newRow("pending sign-in with a session") << s << int(Gate::Maintenance);
    s = ready;
    s.updaterMaintenance = true;
    s.updaterRequired = true;
    s.hasSession = true;
    QTest::newRow("maintenance beats update") << s << int(Gate::Maintenance);
    s = ready;
    s.updaterRequired = true;
    QTest::newRow("required update") << s << int(Gate::ForcedUpdate);
    s = ready;
    s.updaterStatus = "error";
    QTest::newRow("failed check shows the interface") << s << int(Gate::Interface);
    s = ready;
    s.mobilePolicyLoading = true;
    QTest::newRow("mobile policy loading") << s << int(Gate::Loading);
}

void TstNavigation::gateOrder()
{
    QFETCH(GateState, state);
    QFETCH(int, gate);
    // Gates are compared as int because the column stores the enum that way.
    QCOMPARE(int(decideGate(state)), gate);
}

void TstNavigation::guardTargets_data()
{
    QTest::addColumn<GuardState>("state");
    QTest::addColumn<QString>("target"); // empty: no redirect
    // With session loading turned off and no session, every route but the open ones redirects to
    // /login. A GuardState left at its defaults gives no redirect at all.
    GuardState signedOut;
    signedOut.sessionLoading = false;
    signedOut.segments = { "exam", "[id]" };
    QTest::newRow("loading redirects nowhere") << [] {
        GuardState s;
        s.segments = { "(app)" };
        return s;
    }() << "";
    QTest::newRow("signed out on a deep route") << signedOut << "/login";
    GuardState s = signedOut;
    s.segments = { "login-email" };
    QTest::newRow("signed out on login-email") << s << "";
    s.segments = { "(quick)", "watch-video" };
    QTest::newRow("watch-video open to everyone") << s << "";

    // With a session but no profile, or a profile not yet onboarded, the target is /onboarding
    // unless already there.
    GuardState noProfile = signedOut;
    noProfile.hasSession = true;
    noProfile.sessionUserId = "u1";
    QTest::newRow("no profile") << noProfile << "/onboarding";
    GuardState notOnboarded = noProfile;
    notOnboarded.hasProfile = true;
    QTest::newRow("profile not onboarded on /exam/42") << notOnboarded << "/onboarding";
    notOnboarded.segments = { "onboarding" };
    QTest::newRow("already on onboarding") << notOnboarded << "";

    GuardState onboarded = noProfile;
    onboarded.hasProfile = true;
    onboarded.profileOnboarded = true;
    onboarded.segments = { "onboarding" };
    QTest::newRow("interests missing") << onboarded << "/soft-gate";
    // Preferences saved for another user id count as missing, so the soft-gate is still required.
    onboarded.preferencesUserId = "other";
    onboarded.hasSetPreferences = true;
    QTest::newRow("interests of another user") << onboarded << "/soft-gate";
    onboarded.segments = { "soft-gate" };
    onboarded.preferencesUserId = "u1";
    onboarded.hasSetPreferences = false;
    QTest::newRow("on soft-gate without interests") << onboarded << "";
    // While saved interests are being read back, no redirect happens. Once that ends with none
    // found, the soft-gate is required again.
    GuardState restoring = onboarded;
    restoring.segments = { "(app)" };
    restoring.restoringInterests = true;
    QTest::newRow("saved interests being read back") << restoring << "";
    restoring.restoringInterests = false;
    QTest::newRow("no saved interests came back") << restoring << "/soft-gate";

    // A fully set-up user is sent from soft-gate, onboarding or login to /(app). Other routes are
    // left alone.
    GuardState done = onboarded;
    done.hasSetPreferences = true;
    QTest::newRow("set up on soft-gate") << done << "/(app)";
    // Edit mode lets a set-up user stay on soft-gate or onboarding to change choices.
    done.mode = "edit";
    QTest::newRow("set up on soft-gate in edit mode") << done << "";
    done.segments = { "onboarding" };
    QTest::newRow("set up on onboarding in edit mode") << done << "";
    done.mode = "";
    QTest::newRow("set up on onboarding") << done << "/(app)";
    done.segments = { "login" };
    QTest::newRow("set up on login") << done << "/(app)";
    done.segments = { "exam", "[id]" };
    QTest::newRow("set up on a deep route") << done << "";

    // A password sign-in's session is held on the sign-in screen until its role check ends.
    GuardState checking = noProfile;
    // While the sign-in role check runs, a session without a profile is held on either sign-in
    // screen. Once the check ends, the usual onboarding redirect applies.
    checking.verifyingSignIn = true;
    checking.segments = { "login-email" };
    QTest::newRow("password sign-in checking its role") << checking << "";
    checking.segments = { "login" };
    QTest::newRow("password sign-in checking, on login") << checking << "";
    checking.verifyingSignIn = false;
    QTest::newRow("password sign-in checked") << checking << "/onboarding";
}

void TstNavigation::guardTargets()
{
    QFETCH(GuardState, state);
    QFETCH(QString, target);
    const std::optional<QString> t = guardTarget(state);
    // value_or maps no redirect to an empty string, matching how the rows mark it.
    QCOMPARE(t.value_or(QString()), target);
}

void TstNavigation::guardRedirectsOncePerTarget()
{
    // Breadcrumbs are cleared first so that only this test's redirects are counted at the end.
    sentry::resetForTests();
    Router r(QStringLiteral("/exam/42"));
    AuthGuard guard(r);
    GuardState s;
    s.sessionLoading = false;
    // The state carries the router's current segments. They are refreshed after each redirect so
    // each update sees where the previous one landed.
    s.segments = r.segments();
    // The guard both returns the target and applies it to the router by replacing the current
    // entry.
    QCOMPARE(guard.update(s).value_or(QString()), QStringLiteral("/login"));
    QCOMPARE(r.currentPath(), QStringLiteral("/login"));
    QCOMPARE(r.depth(), 1); // replaced
    // The same target is not acted on twice, even if the route moved meanwhile.
    r.replace("/exam/42");
    s.segments = r.segments();
    QVERIFY(!guard.update(s));
    QCOMPARE(r.currentPath(), QStringLiteral("/exam/42"));
    // A new user passes login → onboarding → soft-gate → main area.
    s.hasSession = true;
    s.sessionUserId = "u1";
    QCOMPARE(guard.update(s).value_or(QString()), QStringLiteral("/onboarding"));
    s.segments = r.segments();
    s.hasProfile = s.profileOnboarded = true;
    QCOMPARE(guard.update(s).value_or(QString()), QStringLiteral("/soft-gate"));
    s.segments = r.segments();
    s.preferencesUserId = "u1";
    s.hasSetPreferences = true;
    // The /(app) target lands on the path /, since the group segment is dropped. The redirects
    // were /login, /onboarding, /soft-gate and /(app), so four navigation.auth breadcrumbs are
    // expected.
    QCOMPARE(guard.update(s).value_or(QString()), QStringLiteral("/(app)"));
    QCOMPARE(r.currentPath(), QStringLiteral("/"));
    int redirects = 0;
    for (const auto &b : sentry::breadcrumbs()) {
        if (b.category == QLatin1String("navigation.auth")) {
            ++redirects;
            QVERIFY(b.message.startsWith(QStringLiteral("AuthGuard redirect → /")));
        }
    }
    QCOMPARE(redirects, 4);
}

// A start-up task that never finishes still lets the app become ready once the clock reaches 15000
// after start: 14999 is not enough, one more is. Ready reached this way sets no init error.
void TstNavigation::appReadySafetyTimer()
{
    QObject trigger;
    Step never;
    AppReady ready;
    ready.start([&] { return never.wait(&trigger); });
    QVERIFY(!ready.isReady());
    m_clock.advance(14'999);
    QVERIFY(!ready.isReady());
    m_clock.advance(1);
    QVERIFY(ready.isReady());
    QVERIFY(ready.initError().isEmpty());
}

void TstNavigation::appReadyEndsWithWork()
{
    QObject trigger;
    Step gate;
    AppReady ready;
    QSignalSpy spy(&ready, &AppReady::readyChanged);
    // The lambda is called by start, so the step coroutine begins only there.
    ready.start([&] { return gate.wait(&trigger); });
    m_clock.advance(1'000);
    QVERIFY(!ready.isReady());
    trigger.setObjectName("go");
    // QTRY_VERIFY spins the event loop so the awaited signal can resume the coroutine.
    QTRY_VERIFY(ready.isReady());
    QCOMPARE(spy.size(), 1);
    // The safety timer was cancelled: it does not fire later.
    m_clock.advance(20'000);
    QCOMPARE(spy.size(), 1);

    // A task that throws still ends in the ready state, with the exception's message kept as
    // initError.
    AppReady failing;
    failing.start([]() -> QCoro::Task<void> {
        throw std::runtime_error("fonts missing");
        co_return;
    });
    QTRY_VERIFY(failing.isReady());
    QCOMPARE(failing.initError(), QStringLiteral("fonts missing"));
}

// A URL stored while there is no session stays in the store, and the router stays at /. After
// setHasSession(true), navigation waits 100 clock units: nothing at 99, then at 100 the URL is
// pushed and cleared from the store.
void TstNavigation::pendingNavigationWaitsForSession()
{
    Router r;
    PendingNavigationStore store;
    PendingNavigationHandler handler(r, store);
    store.setPendingUrl("/courses/9");
    m_clock.advance(500);
    QCOMPARE(r.currentPath(), QStringLiteral("/")); // no session: it waits
    QCOMPARE(store.pendingUrl(), QStringLiteral("/courses/9"));
    handler.setHasSession(true);
    m_clock.advance(99);
    QCOMPARE(r.currentPath(), QStringLiteral("/"));
    m_clock.advance(1);
    QCOMPARE(r.currentPath(), QStringLiteral("/courses/9"));
    QCOMPARE(r.depth(), 2); // pushed
    QVERIFY(store.pendingUrl().isNull());
    QVERIFY(store.consumePendingUrl().isNull());
}

void TstNavigation::notificationTargets()
{
    // The target comes from an explicit url first, then courseId, examId, noteId and newsId in
    // that order. Ids may be numbers or strings. Data with none of these gives an empty string.
    QCOMPARE(notificationTarget({ { "url", "/news" }, { "courseId", 3 } }), QStringLiteral("/news"));
    QCOMPARE(notificationTarget({ { "courseId", 3 }, { "examId", 4 } }), QStringLiteral("/courses/3"));
    QCOMPARE(notificationTarget({ { "examId", "4" } }), QStringLiteral("/exam/4"));
    QCOMPARE(notificationTarget({ { "noteId", 8 } }), QStringLiteral("/notes/8"));
    QCOMPARE(notificationTarget({ { "newsId", 2 } }), QStringLiteral("/news/2"));
    QCOMPARE(notificationTarget({ { "other", 1 } }), QString());

    Router r;
    PendingNavigationStore store;
    // Before setReady, a tap's target is kept as pending in the store and still returned. After
    // it, a repeated notification id is ignored, and a new one navigates at once and leaves
    // nothing pending.
    NotificationObserver obs(r, store);
    QCOMPARE(obs.handleTap("n1", { { "examId", 4 } }), QStringLiteral("/exam/4"));
    QCOMPARE(store.pendingUrl(), QStringLiteral("/exam/4")); // not ready: kept
    obs.setReady(true, true);
    QCOMPARE(obs.handleTap("n1", { { "examId", 4 } }), QString()); // the same notification once
    QCOMPARE(obs.handleTap("n2", { { "courseId", 1 } }), QStringLiteral("/courses/1"));
    QCOMPARE(r.currentPath(), QStringLiteral("/courses/1"));
    QVERIFY(store.pendingUrl().isNull());
}

QTEST_GUILESS_MAIN(TstNavigation)
#include "tst_navigation.moc"
