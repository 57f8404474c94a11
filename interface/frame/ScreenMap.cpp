/*
 * Defines the fixed table of known screen patterns and matches URLs against it. buildMap lists
 * each pattern with its group, nested stack, accepted query names, title and modal flag. screenMap
 * builds the table once and hands out references, so the ScreenDef pointers kept in RouteMatch
 * stay valid for the program's life. matchRoute strips groups, the query and the fragment from a
 * URL, scores each pattern with the same number of segments, keeps the best, and collects path and
 * query parameters. The remaining helpers fill patterns back into paths and pick the active
 * primary destination and header title for a path.
 */
#include "ScreenMap.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace korvana::frame {

namespace {

// The defaults give no query names, an empty title and not modal.
ScreenDef def(const char *pattern, const char *group, const char *stack, QStringList query = {}, const char *title = "",
    bool modal = false)
{
    ScreenDef d;
    d.pattern = QString::fromUtf8(pattern);
    d.group = QString::fromUtf8(group);
    d.stack = QString::fromUtf8(stack);
    d.query = std::move(query);
    d.title = QString::fromUtf8(title);
    d.modal = modal;
    return d;
}

QList<ScreenDef> buildMap()
{
    using L = QStringList;
    // The MCQ list and session screens share one set of accepted query names.
    const L mcqParams { "lessonId", "courseId", "title", "limit", "source", "isPastQuestion", "paperCode",
        "pastCommission", "pastExamYear", "pastLevel", "pastOrgCode", "pastServiceSector" };
    return {
        // Main area: the four destinations and the screens living beside them.
        def("/", "(app)", "home"),
        def("/courses", "(app)", "course"),
        def("/courses/[id]", "(app)", "course-detail"),
        def("/courses/[id]/course-info", "(app)", "course-detail", {}, "", true),
        def("/courses/[id]/modules/[module-id]", "(app)", "course-detail"),
        def("/courses/[id]/modules/[module-id]/subjectives", "(app)", "course-detail"),
        def("/courses/[id]/modules/[module-id]/subjective-viewer", "(app)", "course-detail"),
        def("/courses/[id]/past-questions", "(app)", "course-detail"),
        def("/courses/[id]/past-papers/[paper_code]", "(app)", "course-detail", { "title" }),
        def("/courses/[id]/practice-sets", "(app)", "course-detail"),
        def("/courses/[id]/study-materials", "(app)", "course-detail"),
        def("/courses/[id]/checkout", "(app)", "course-detail", {}, "", true),
        def("/courses/[id]/payment-upload", "(app)", "course-detail"),
        def("/exam", "(app)", "exam-hub", { "categoryId" }),
        def("/settings", "(app)", "settings"),
        def("/settings/payment-history", "(app)", "settings"),
        def("/payments/success", "(app)", "main", { "amount", "courseTitle", "currency" }),
        def("/notifications", "(app)", "main"),
        def("/analytics", "(app)", "main"),
        // Sign-in and the two set-up gates.
        def("/login", "login", "login"),
        def("/login-email", "login", "login"),
        def("/onboarding", "onboarding", "onboarding", { "mode" }),
        def("/soft-gate", "soft-gate", "soft-gate", { "mode" }),
        // Leaderboards and exams.
        def("/leaderboard/[exam-id]", "leaderboard", "leaderboard", { "categoryId" }),
        def("/exam/[id]", "exam", "exam"),
        def("/exam/[id]/exam-confirmation", "exam", "exam", { "examTitle", "answeredCount", "skippedCount" }),
        def("/exam/[id]/exam-session", "exam", "exam", { "language" }),
        def("/exam/review/[id]", "exam", "exam"),
        def("/exam/statistics/[id]", "exam", "exam", {}, "Statistics"),
        def("/exam/exam-history/all-exams", "exam", "exam"),
        def("/exam/exam-history/my-attempts", "exam", "exam"),
        def("/exam/exam-history/my-results", "exam", "exam"),
        def("/exam/performance-report", "exam", "exam", { "examId", "courseId" }),
        def("/exam/old-questions", "exam", "exam"),
        def("/exam/leaderboards", "exam", "exam"),
        def("/exam/top-performers", "exam", "exam"),
        // Small screens.
        def("/news", "(quick)", "quick", {}, "News"),
        def("/job-vacancy", "(quick)", "quick", {}, "Job Vacancy"),
        def("/tips", "(quick)", "quick", {}, "Tips & Tricks"),
        def("/gorkha-pattra", "(quick)", "quick"),
        def("/help-videos", "(quick)", "quick", {}, "Help Videos"),
        def("/watch-video", "(quick)", "quick", { "videoId", "returnUrl" }),
        def("/about-us", "(quick)", "quick"),
        def("/question-leaderboard", "(quick)", "quick"),
        // Study content.
        def("/mcq", "(content)", "mcq", mcqParams),
        def("/mcq/session", "(content)", "mcq", mcqParams),
        def("/mcq/mistakes-hub", "(content)", "mcq", {}, "Mistakes Hub"),
        def("/mcq/mistakes", "(content)", "mcq"),
        def("/mcq/mistakes-review", "(content)", "mcq", {}, "Review Mistakes"),
        def("/mcq/flash-card", "(content)", "mcq", { "lessonId", "title" }),
        def("/mcq/read-mode", "(content)", "mcq",
            { "lessonId", "title", "isPastQuestion", "paperCode", "pastCommission", "pastExamYear", "pastLevel",
                "pastOrgCode", "pastServiceSector" }),
        def("/notes", "(content)", "content", { "lessonId" }, "Lesson Notes"),
        def("/notes/[id]", "(content)", "content"),
        def("/video", "(content)", "content", { "videoId", "title" }, "Lesson Video"),
        def("/sets/[id]/setup", "(content)", "sets", { "courseId" }),
        def("/sets/[id]/session", "(content)", "sets", { "courseId", "filter", "language", "practiceMode", "resume" }),
        def("/about", "about", "about"),
    };
}

QStringList splitPath(const QString &path)
{
    // Empty parts are skipped, so "/", "" and "//" all give no segments, and "/a//b/" gives [a,
    // b].
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isGroup(const QString &segment)
{
    // At least one character must sit between the brackets, so "()" is not a group. isParam
    // applies the same rule.
    return segment.size() > 2 && segment.startsWith(QLatin1Char('(')) && segment.endsWith(QLatin1Char(')'));
}

bool isParam(const QString &segment)
{
    return segment.size() > 2 && segment.startsWith(QLatin1Char('[')) && segment.endsWith(QLatin1Char(']'));
}

} // namespace

QStringList ScreenDef::pathParams() const
{
    // For example, "/courses/[id]/modules/[module-id]" gives [id, module-id].
    QStringList out;
    for (const QString &s : splitPath(pattern)) {
        if (isParam(s))
            out << s.mid(1, s.size() - 2);
    }
    return out;
}

const QList<ScreenDef> &screenMap()
{
    // Built on first use; C++ makes the initialisation of a static local thread-safe.
    static const QList<ScreenDef> map = buildMap();
    return map;
}

const ScreenDef *findScreen(const QString &pattern)
{
    // A linear search by exact pattern text that returns a pointer into the static table, or null.
    for (const ScreenDef &d : screenMap()) {
        if (d.pattern == pattern)
            return &d;
    }
    return nullptr;
}

const QStringList &rootStackOrder()
{
    // The order ends with the catch-all "[...messing]", the same segment matchRoute gives an
    // address no pattern matches.
    static const QStringList order { "(app)", "login", "onboarding", "soft-gate", "leaderboard", "exam", "(quick)",
        "(content)", "about", "[...messing]" };
    return order;
}

QString RouteMatch::param(const QString &name) const
{
    // Path parameters win over query values of the same name.
    if (pathParams.contains(name))
        return pathParams.value(name);
    const QStringList values = query.value(name);
    // A name that is absent gives an empty non-null string, and a repeated query key gives its
    // first value.
    return values.isEmpty() ? QString(QLatin1String("")) : values.first();
}

QVariantMap RouteMatch::params() const
{
    QVariantMap out;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        out.insert(it.key(), it.value().isEmpty() ? QString() : it.value().first());
    // Path parameters are inserted last, so they overwrite query values of the same name, just as
    // in param.
    for (auto it = pathParams.cbegin(); it != pathParams.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QString normalizePath(const QString &url)
{
    QString path = url;
    // The cut is at the first ? or #. For example, "/(app)/courses/42?tab=info" becomes
    // "/(app)/courses/42", and dropping the group then gives "/courses/42".
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
    QStringList kept;
    for (const QString &s : splitPath(path)) {
        if (!isGroup(s))
            kept << s;
    }
    // The result always starts with "/" and has no trailing slash. A path with no segments gives
    // "/".
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QMap<QString, QStringList> parseQuery(const QString &query)
{
    QMap<QString, QStringList> out;
    const QUrlQuery q(query);
    // Values are percent-decoded, and a repeated key collects its values in order.
    for (const auto &[key, value] : q.queryItems(QUrl::FullyDecoded))
        out[key].append(value);
    return out;
}

RouteMatch matchRoute(const QString &url)
{
    RouteMatch m;
    m.url = url;
    m.path = normalizePath(url);
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        // The query is taken from the raw URL after the first ?, stopping at #.
        QString query = url.mid(q + 1);
        const qsizetype hash = query.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            query.truncate(hash);
        m.query = parseQuery(query);
    }
    const QStringList parts = splitPath(m.path);
    // A group written in the address picks among screens of the same path (none share one today).
    QString askedGroup;
    // Only the part before ? is scanned, and the first group found is the one used.
    for (const QString &s : splitPath(url.left(q >= 0 ? q : url.size()))) {
        if (isGroup(s)) {
            askedGroup = s;
            break;
        }
    }

    // Starting at -1 lets a pattern with no static segments, such as "/" with score 0, still win.
    int bestScore = -1;
    for (const ScreenDef &d : screenMap()) {
        const QStringList pat = splitPath(d.pattern);
        // Only patterns with exactly as many segments as the path can match, because there is no
        // wildcard segment.
        if (pat.size() != parts.size())
            continue;
        // Static segment i adds 2^(8-i), and segments from i=8 on add 1. For
        // "/exam/review/exam-session", "/exam/review/[id]" scores 256+128=384, while
        // "/exam/[id]/exam-session" scores 256+64=320, so review wins.
        int score = 0;
        bool ok = true;
        QMap<QString, QString> params;
        for (qsizetype i = 0; i < pat.size() && ok; ++i) {
            if (isParam(pat[i])) {
                // A parameter segment matches anything, adds no score, and its value is
                // percent-decoded.
                params.insert(pat[i].mid(1, pat[i].size() - 2), QUrl::fromPercentEncoding(parts[i].toUtf8()));
            } else if (pat[i] == parts[i]) {
                // Earlier static segments weigh more: "/exam/review/[id]" beats "/exam/[id]/exam-session".
                score += 1 << (8 - std::min<qsizetype>(i, 8));
            } else {
                ok = false;
            }
        }
        if (!ok)
            continue;
        // A group named in the URL adds 1, which can decide between patterns of equal score.
        if (!askedGroup.isEmpty() && d.group == askedGroup)
            score += 1;
        // The strict comparison keeps the earlier table entry when two scores tie.
        if (score > bestScore) {
            bestScore = score;
            m.screen = &d;
            m.pathParams = params;
        }
    }
    // An unmatched address leaves screen null. For example, "/courses/42" matches "/courses/[id]"
    // in group "(app)" and gets the segments [(app), courses, [id]].
    if (m.screen) {
        // Groups in parentheses are route segments of their own; named containers are the path's first.
        if (isGroup(m.screen->group))
            m.segments << m.screen->group;
        m.segments << splitPath(m.screen->pattern);
    } else {
        m.segments << QStringLiteral("[...messing]");
    }
    return m;
}

// Works the other way from matching: parameter values are percent-encoded, and a name missing from
// params gives an empty segment, so "/courses/[id]" with no id becomes "/courses/".
QString fillPattern(const QString &pattern, const QMap<QString, QString> &params)
{
    QStringList out;
    for (const QString &s : splitPath(pattern)) {
        if (isParam(s))
            out << QString::fromUtf8(QUrl::toPercentEncoding(params.value(s.mid(1, s.size() - 2))));
        else
            out << s;
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

bool isNavItemActive(const QString &currentPath, const QString &itemPath)
{
    // Home is active only on exactly "/" or "/(app)", because every path starts with "/".
    if (itemPath == QLatin1String("/"))
        return currentPath == QLatin1String("/") || currentPath == QLatin1String("/(app)");
    // Other items match their own path or a deeper one at a segment boundary, so "/courses/42"
    // activates "/courses" but "/coursesX" does not.
    return currentPath == itemPath || currentPath.startsWith(itemPath + QLatin1Char('/'));
}

const QList<PrimaryDestination> &primaryDestinations()
{
    static const QList<PrimaryDestination> list {
        { QStringLiteral("home"), QStringLiteral("/"), QStringLiteral("Home"), QStringLiteral("होम") },
        { QStringLiteral("courses"), QStringLiteral("/courses"), QStringLiteral("Courses"), QStringLiteral("कोर्स") },
        { QStringLiteral("exam"), QStringLiteral("/exam"), QStringLiteral("Exam"), QStringLiteral("परीक्षा") },
        { QStringLiteral("settings"), QStringLiteral("/settings"), QStringLiteral("Settings"), QStringLiteral("सेटिङ") },
    };
    return list;
}

const PrimaryDestination *activeDestination(const QString &currentPath)
{
    for (const PrimaryDestination &d : primaryDestinations()) {
        // The first match in list order wins; home's exact rule keeps it from matching the other
        // destinations' paths.
        if (isNavItemActive(currentPath, d.path))
            return &d;
    }
    return nullptr;
}

QString quickHeaderTitle(const QString &path)
{
    // Takes the first segment of the normalised path and upper-cases its first character, so
    // "/job-vacancy?x=1" gives "Job-vacancy" and "/" gives "".
    QString name = splitPath(normalizePath(path)).value(0);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

} // namespace korvana::frame
