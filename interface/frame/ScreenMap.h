#pragma once

// The screen map: every screen's path pattern, the container that holds it, and the rules that turn an
// address ("/courses/42/modules/7?isPastQuestions=true", also written with its group, "/(app)/courses")
// into a screen and its parameters.
//
//   RouteMatch m = matchRoute(QStringLiteral("/(quick)/watch-video?videoId=abc"));
//   m.screen->pattern == "/watch-video"; m.param("videoId") == "abc"; m.segments == {"(quick)", "watch-video"}

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace korvana::frame {

// A screen of the map. `pattern` is the path without its group; segments in square brackets are
// parameters filled from the path; `query` lists the parameters that travel as query parameters.
struct ScreenDef {
    QString pattern;
    QString group; // root container: "(app)", "login", "exam", "(quick)", "(content)", …
    QString stack; // nested stack inside it: "course", "course-detail", "settings", "mcq", "exam", …
    QStringList query;
    bool modal = false; // course information and checkout slide in from the bottom
    QString title; // header title where the map fixes one

    QStringList pathParams() const;
};

// The whole table, in the order of the root stack; the catch-all is not part of it.
const QList<ScreenDef> &screenMap();
const ScreenDef *findScreen(const QString &pattern);

// Root containers in order, outermost first.
const QStringList &rootStackOrder();

struct RouteMatch {
    const ScreenDef *screen = nullptr; // null: the not-found screen
    QString url; // as asked for
    QString path; // without groups, query and trailing slash; "/" at least
    QMap<QString, QStringList> query; // every query parameter with all its values, in order
    QMap<QString, QString> pathParams;
    // Route segments as the guard reads them: the group (when there is one) and then the pattern's
    // segments ("/courses/[id]" in "(app)" → {"(app)", "courses", "[id]"}); the not-found screen gives
    // {"[...messing]"}.
    QStringList segments;

    bool isNotFound() const { return screen == nullptr; }
    // A parameter from the path, else the first value of the query parameter, else "".
    QString param(const QString &name) const;
    QVariantMap params() const; // every parameter as text (path parameters win)
};

// The path part without groups: "/(app)/courses/" → "/courses"; query and fragment dropped.
QString normalizePath(const QString &url);
// Splits "a=1&b=x%20y&a=2" into its values, decoded.
QMap<QString, QStringList> parseQuery(const QString &query);
// Static segments beat parameters, so "/exam/leaderboards" is not the pre-exam screen of exam "leaderboards".
RouteMatch matchRoute(const QString &url);
// Fills a pattern's parameters: fillPattern("/courses/[id]", {{"id","42"}}) == "/courses/42".
QString fillPattern(const QString &pattern, const QMap<QString, QString> &params);

// `isNavItemActive`: "/" is active on "/" and "/(app)"; any other item on itself and below it.
bool isNavItemActive(const QString &currentPath, const QString &itemPath);

// The four primary destinations of the main area, in order.
struct PrimaryDestination {
    QString key; // "home", "courses", "exam", "settings"
    QString path;
    QString titleEn;
    QString titleNp;
    QString title(const QString &language) const { return language == QLatin1String("en") ? titleEn : titleNp; }
};
const QList<PrimaryDestination> &primaryDestinations();
// The destination whose item is active on this path (the first match), or null.
const PrimaryDestination *activeDestination(const QString &currentPath);

// The quick stack's header: the screen name with its first letter capitalised ("news" → "News").
QString quickHeaderTitle(const QString &path);

} // namespace korvana::frame
