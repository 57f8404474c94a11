/*
 * Turns the server's past-paper and course JSON into plain QVariantMap and QVariantList rows for
 * the QML screens, plus the addresses those rows open. Small local helpers read fields leniently
 * and build query strings. Each exported function takes raw JSON and returns one screen's model,
 * leaving grouping, neighbours, sections and chip numbers to the content helpers. paperTitle and
 * paperMeta are shared by the paper tree and the paper screen, and withQuery by every path
 * builder. No function keeps state, so they can be called in any order and called again on every
 * data change.
 */
#include "PaperScreens.h"

#include "Localized.h"
#include "PastPapers.h"
#include "Subjective.h"
#include "Translations.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>

namespace korvana::courses::papers {

using content::PaperTreeNode;

namespace {

// Reads a field as text. A missing field, or one holding a number, gives an empty string, because
// QJsonValue::toString only converts JSON strings.
QString str(const QJsonObject &o, const char *field)
{
    return o.value(QLatin1String(field)).toString();
}

// Counts arrive either as JSON numbers or as numeric strings. A string such as "40" becomes 40,
// and a non-numeric string or a missing field becomes 0.
int count(const QJsonObject &o, const char *field)
{
    const QJsonValue v = o.value(QLatin1String(field));
    return v.isString() ? v.toString().toInt() : v.toInt();
}

// Each value is percent-encoded before addQueryItem so that '&', '=' or '+' in a title stay inside
// their value; a title "A&B" gives "?title=A%26B". Keys are added as given and in the listed
// order.
QString withQuery(const QString &path, const QList<QPair<QString, QString>> &items)
{
    QUrlQuery q;
    for (const auto &[k, v] : items)
        q.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
    return path + QLatin1Char('?') + q.query(QUrl::FullyEncoded);
}

} // namespace

// Keys are looked up under the "papers." prefix, so "info.notes" is translated as
// "papers.info.notes".
QString text(const QString &key, const QString &language, const QVariantMap &args)
{
    return frame::Translations::instance().translate(QStringLiteral("papers.") + key, args, language);
}

// The locale is fixed to US English so the digits are always grouped with commas, whatever the
// system locale: 12345 gives "12,345".
QString groupedDigits(qint64 n)
{
    QLocale en(QLocale::English, QLocale::UnitedStates);
    return en.toString(n);
}

// pastTotal is read from counts.total. The block's total and its chips come from the content
// helpers, which use that number and the papers. visible is just total > 0, so the block hides
// when nothing adds up.
QVariantMap pastQuestionsBlock(const QJsonObject &counts, const QJsonArray &papers)
{
    const int pastTotal = count(counts, "total");
    const int total = content::pastQuestionBlockTotal(pastTotal, papers);
    QVariantList chips;
    for (int n : content::paperChipNumbers(pastTotal, papers))
        chips << content::paperLabel(n);
    return { { QStringLiteral("visible"), total > 0 }, { QStringLiteral("total"), total },
        { QStringLiteral("totalText"), groupedDigits(total) }, { QStringLiteral("chips"), chips } };
}

QString paperTitle(const QJsonObject &paper)
{
    // Falls back to paper_code only when raw_citation is missing or empty.
    const QString citation = str(paper, "raw_citation");
    return citation.isEmpty() ? str(paper, "paper_code") : citation;
}

// A paper with exam_year "2080", objective_count 40 and subjective_count 0 gives "2080 BS • 40
// MCQs". A paper with no year and no counts gives an empty string.
QString paperMeta(const QJsonObject &paper)
{
    QStringList parts;
    const QString year = str(paper, "exam_year");
    if (!year.isEmpty())
        parts << year + QStringLiteral(" BS");
    if (const int o = count(paper, "objective_count"); o > 0)
        parts << QString::number(o) + QStringLiteral(" MCQs");
    if (const int s = count(paper, "subjective_count"); s > 0)
        parts << QString::number(s) + QStringLiteral(" Qs");
    return parts.join(QStringLiteral(" • "));
}

QVariantList paperTreeRows(const QJsonArray &papers, const QSet<QString> &expanded, bool accessLocked)
{
    QVariantList rows;
    // The walk is a std::function so the lambda can call itself for nested groups. Each node first
    // adds its own row. Only when its key is in expanded does it add its child groups and then its
    // papers, one level deeper, so a collapsed node hides its whole subtree.
    const std::function<void(const PaperTreeNode &, int)> walk = [&](const PaperTreeNode &n, int depth) {
        // kinds is indexed by n.kind, so this order must match the node kind values: paper,
        // subject, commission.
        static const char *kinds[] = { "paper", "subject", "commission" };
        const bool open = expanded.contains(n.key);
        rows << QVariantMap { { QStringLiteral("kind"), QLatin1String(kinds[n.kind]) },
            { QStringLiteral("key"), n.key }, { QStringLiteral("depth"), depth }, { QStringLiteral("label"), n.label },
            { QStringLiteral("countLabel"), n.countLabel() }, { QStringLiteral("expanded"), open } };
        if (!open)
            return;
        for (const PaperTreeNode &c : n.children)
            walk(c, depth + 1);
        for (const QJsonObject &p : n.papers) {
            // An entry key is its parent's key plus "/e:" and the paper code, which keeps it apart
            // from group keys. Every entry gets the same locked flag, taken from accessLocked.
            rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("entry") },
                { QStringLiteral("key"), n.key + QStringLiteral("/e:") + str(p, "paper_code") },
                { QStringLiteral("depth"), depth + 1 }, { QStringLiteral("label"), paperTitle(p) },
                { QStringLiteral("code"), str(p, "paper_code") }, { QStringLiteral("title"), paperTitle(p) },
                { QStringLiteral("meta"), paperMeta(p) }, { QStringLiteral("locked"), accessLocked } };
        }
    };
    for (const PaperTreeNode &n : content::buildPaperTree(papers))
        walk(n, 0);
    return rows;
}

QVariantList categoryCards(const QJsonObject &counts)
{
    struct Map {
        const char *key, *title, *icon, *param;
    };
    // Each entry maps a stats key to its card title, its icon and the query parameter its rows
    // filter by. The order of this array is the order of the cards.
    static const Map maps[] = {
        { "by_year", "By Exam Year", "📅", "pastExamYear" },
        { "by_commission", "By Commission", "🏛️", "pastCommission" },
        { "by_level", "By Level", "📊", "pastLevel" },
        { "by_sector", "By Service Sector", "🏢", "pastServiceSector" },
        { "by_org", "By Organization", "🏗️", "pastOrgCode" },
    };
    const QJsonObject stats = counts.value(QLatin1String("stats")).toObject();
    QVariantList cards;
    for (const Map &m : maps) {
        const QJsonObject map = stats.value(QLatin1String(m.key)).toObject();
        // A stats map that is missing, is not an object, or is empty gives no card.
        if (map.isEmpty())
            continue;
        QList<QPair<QString, int>> entries;
        for (auto it = map.begin(); it != map.end(); ++it)
            entries << qMakePair(it.key(), it.value().isString() ? it.value().toString().toInt() : it.value().toInt());
        // stable_sort keeps QJsonObject's alphabetical key order among equal counts. For example
        // {"2080": 5, "2078": 9, "2079": 5} lists 2078, then 2079, then 2080.
        std::stable_sort(
            entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        QVariantList rows;
        for (const auto &[name, n] : entries) {
            // The label uses the singular only for exactly 1: "Practice 1 Question", but "Practice
            // 3 Questions".
            rows << QVariantMap { { QStringLiteral("name"), name }, { QStringLiteral("count"), n },
                { QStringLiteral("label"),
                    QStringLiteral("Practice %1 %2")
                        .arg(n)
                        .arg(n == 1 ? QStringLiteral("Question") : QStringLiteral("Questions")) } };
        }
        cards << QVariantMap { { QStringLiteral("key"), QLatin1String(m.key) },
            { QStringLiteral("title"), QLatin1String(m.title) }, { QStringLiteral("icon"), QString::fromUtf8(m.icon) },
            { QStringLiteral("param"), QLatin1String(m.param) },
            { QStringLiteral("countLabel"), QStringLiteral("%1 Categories").arg(entries.size()) },
            { QStringLiteral("rows"), rows } };
    }
    return cards;
}

QVariantList analysisTiles(const QJsonArray &notes, const QString &language, bool accessSettledAndAbsent)
{
    QSet<QString> seen;
    QVariantList tiles;
    for (const QJsonValue &v : notes) {
        const QJsonObject n = v.toObject();
        const QJsonValue idValue = n.value(QLatin1String("note_id"));
        // note_id may be a string or a number. A number is turned into text, so 12 and "12" count
        // as the same note and only the first tile for it is kept.
        const QString id = idValue.isString() ? idValue.toString() : QString::number(idValue.toInteger());
        // Only an empty string id is skipped; a missing note_id reads as 0 through toInteger and
        // becomes the id "0".
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        const QJsonValue hv = n.value(QLatin1String("hierarchy_id"));
        // A tile is locked only when accessSettledAndAbsent holds and the note is not marked
        // is_free, so while access is unsettled every tile shows as open.
        tiles << QVariantMap { { QStringLiteral("noteId"), id },
            { QStringLiteral("title"), frame::selectTranslation(n.value(QLatin1String("note_title")), language) },
            { QStringLiteral("hierarchyId"), hv.isString() ? hv.toString() : QString::number(hv.toInteger()) },
            { QStringLiteral("locked"), accessSettledAndAbsent && !n.value(QLatin1String("is_free")).toBool() } };
    }
    return tiles;
}

QVariantMap paperScreen(const QJsonArray &papers, const QString &paperCode, const QString &titleParam, bool listLoading)
{
    std::optional<QJsonObject> paper;
    // The loop does not stop at the first match, so when codes repeat the last matching paper
    // wins.
    for (const QJsonValue &v : papers)
        if (str(v.toObject(), "paper_code") == paperCode)
            paper = v.toObject();
    QVariantMap out;
    out.insert(QStringLiteral("known"), paper.has_value());
    // When no paper matches, p is an empty object, so every field reads as empty or 0. citation
    // then falls back to titleParam, and to paperCode when that is empty too.
    const QJsonObject p = paper.value_or(QJsonObject());
    out.insert(QStringLiteral("commission"), str(p, "commission"));
    QString citation = str(p, "raw_citation");
    if (citation.isEmpty())
        citation = titleParam.isEmpty() ? paperCode : titleParam;
    out.insert(QStringLiteral("citation"), citation);
    QStringList chips;
    if (!str(p, "exam_year").isEmpty())
        chips << QStringLiteral("Year: %1 BS").arg(str(p, "exam_year"));
    // Level and service-sector chips follow the year chip, each only when the field is non-empty.
    for (const char *f : { "level", "service_sector" })
        if (!str(p, f).isEmpty())
            chips << str(p, f);
    out.insert(QStringLiteral("chips"), chips);
    out.insert(QStringLiteral("subject"), str(p, "subject_or_group"));
    out.insert(QStringLiteral("objective"), content::isObjectivePaper(paper, listLoading));
    const int objective = count(p, "objective_count");
    out.insert(QStringLiteral("objectiveCount"), objective);
    out.insert(QStringLiteral("countText"), QStringLiteral("%1 questions available").arg(objective));
    // Navigation shows only when the list holds more than one paper.
    out.insert(QStringLiteral("showNavigation"), papers.size() > 1);
    const content::PaperNeighbours nb = content::paperNeighbours(papers, paperCode);
    // enabled tells whether a neighbour exists. Without one, code and title are empty, and the
    // label is left to neighbourYearLabel with "Prev" or "Next" as its fallback.
    const auto side = [](const std::optional<QJsonObject> &n, const QString &fallback) {
        return QVariantMap { { QStringLiteral("enabled"), n.has_value() },
            { QStringLiteral("code"), n ? str(*n, "paper_code") : QString() },
            { QStringLiteral("title"), n ? paperTitle(*n) : QString() },
            { QStringLiteral("label"), content::neighbourYearLabel(n, fallback) } };
    };
    out.insert(QStringLiteral("previous"), side(nb.previous, QStringLiteral("Prev")));
    out.insert(QStringLiteral("next"), side(nb.next, QStringLiteral("Next")));
    return out;
}

QString objectivePaperPath(
    const QString &screen, const QString &courseId, const QString &paperCode, const QString &title, int objectiveCount)
{
    // limit is the objective count, or 50 when that count is 0 or less. courseId is sent both as
    // lessonId and as courseId.
    return withQuery(screen,
        { { QStringLiteral("lessonId"), courseId }, { QStringLiteral("title"), title },
            { QStringLiteral("limit"), QString::number(objectiveCount > 0 ? objectiveCount : 50) },
            { QStringLiteral("source"), QStringLiteral("all") },
            { QStringLiteral("isPastQuestion"), QStringLiteral("true") }, { QStringLiteral("paperCode"), paperCode },
            { QStringLiteral("courseId"), courseId } });
}

QString paperPath(const QString &courseId, const QString &paperCode, const QString &title)
{
    // The paper code is percent-encoded inside the path, so a code containing '/' stays one
    // segment. courseId goes in as given.
    return withQuery(QStringLiteral("/courses/%1/past-papers/%2")
                         .arg(courseId, QString::fromUtf8(QUrl::toPercentEncoding(paperCode))),
        { { QStringLiteral("title"), title } });
}

QVariantList writtenPaperRows(const QJsonArray &questions, const QString &courseId, const QString &paperCode,
    bool accessLocked, const QString &language)
{
    QVariantList rows;
    // Each section adds a header row and then its question rows, giving one flat list that a
    // single view can show.
    for (const content::PaperSection &s : content::paperSections(questions)) {
        rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("section") },
            { QStringLiteral("name"), QStringLiteral("Section: ") + s.name },
            { QStringLiteral("marksText"), s.marks > 0 ? QStringLiteral("%1 marks").arg(s.marks) : QString() } };
        for (const QJsonObject &q : s.questions) {
            const QJsonValue idv = q.value(QLatin1String("id"));
            // A numeric id is turned into text, so a missing id reads as "0".
            const QString id = idv.isString() ? idv.toString() : QString::number(idv.toInteger());
            QString number = str(q, "question_number");
            if (number.isEmpty())
                number = QStringLiteral("Q");
            // Picks the question text in the language, strips its tags and collapses whitespace,
            // giving one plain line.
            const QString plain
                = content::stripTags(frame::selectTranslation(q.value(QLatin1String("question_text")), language))
                      .simplified();
            const QJsonValue marks = q.value(QLatin1String("marks"));
            // marks may be a number or a numeric string. The marks suffix is added only when the
            // result is above 0.
            const double m = marks.isString() ? marks.toString().toDouble() : marks.toDouble();
            // The first lesson of the question, else empty (present in the address, not left out).
            const QString lessonId
                = q.value(QLatin1String("lesson_sorting")).toObject().keys().value(0, QLatin1String(""));
            rows << QVariantMap { { QStringLiteral("kind"), QStringLiteral("question") }, { QStringLiteral("id"), id },
                { QStringLiteral("number"), number },
                { QStringLiteral("text"),
                    plain + (m > 0 ? content::marksSuffix(m, str(q, "marks_breakdown")) : QString()) },
                { QStringLiteral("locked"), accessLocked || !q.value(QLatin1String("is_free")).toBool() },
                { QStringLiteral("guided"), q.value(QLatin1String("has_answer")).toBool() },
                { QStringLiteral("path"),
                    withQuery(QStringLiteral("/courses/%1/modules/past-paper/subjective-viewer").arg(courseId),
                        { { QStringLiteral("questionId"), id }, { QStringLiteral("lessonId"), lessonId },
                            { QStringLiteral("paperCode"), paperCode } }) } };
        }
    }
    return rows;
}

QVariantMap voteSection(const QJsonArray &comingSoon, const QString &courseId, const QString &language)
{
    QList<QJsonObject> list;
    for (const QJsonValue &v : comingSoon)
        list << v.toObject();
    const auto votes = [](const QJsonObject &c) { return c.value(QLatin1String("vote_count")).toDouble(); };
    std::stable_sort(
        list.begin(), list.end(), [&](const QJsonObject &a, const QJsonObject &b) { return votes(a) > votes(b); });
    // largest starts at 1, so the ratio never divides by zero and stays between 0 and 1. Counts 8
    // and 2 give ratios 1 and 0.25, and all-zero counts give 0.
    double largest = 1;
    for (const QJsonObject &c : list)
        largest = std::max(largest, votes(c));
    QVariantList rows;
    bool voted = false, inList = false;
    for (const QJsonObject &c : list) {
        const QJsonValue idv = c.value(QLatin1String("id"));
        const QString id = idv.isString() ? idv.toString() : QString::number(idv.toInteger());
        // The current course is matched by its id text. voted comes from that row's
        // user_has_voted, and inList tells whether the course appears at all.
        const bool current = id == courseId;
        if (current) {
            inList = true;
            voted = c.value(QLatin1String("user_has_voted")).toBool();
        }
        rows << QVariantMap { { QStringLiteral("id"), id },
            { QStringLiteral("title"),
                frame::selectTranslation(c.value(QLatin1String("title")), language)
                    + (current ? QStringLiteral(" (This Course)") : QString()) },
            { QStringLiteral("votes"), qint64(votes(c)) }, { QStringLiteral("ratio"), votes(c) / largest },
            { QStringLiteral("current"), current } };
    }
    return { { QStringLiteral("rows"), rows }, { QStringLiteral("voted"), voted },
        { QStringLiteral("inList"), inList } };
}

QStringList bulletLines(const QString &text)
{
    // The pattern is anchored, so only one leading dash and the whitespace after it are removed;
    // "--x" becomes "-x".
    static const QRegularExpression lead(QStringLiteral("^-\\s*"));
    QStringList out;
    // "- Videos\n\n  -  Notes\n-" gives ["Videos", "Notes"]. A line that was only "-" becomes
    // empty once the dash is removed, and is dropped.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        line.remove(lead);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QVariantMap courseInfo(const QJsonObject &course, const QJsonObject &stats, const QString &language)
{
    const auto local
        = [&](const char *f) { return frame::selectTranslation(course.value(QLatin1String(f)), language); };
    QVariantList counts;
    static const char *fields[][2] = { { "videos", "videos" }, { "notes", "notes" }, { "questions", "questions" } };
    // Count rows are added only for stats above 0, in the order videos, notes, questions. Each
    // label is translated from "papers.info.<field>".
    for (const auto &f : fields) {
        const int n = count(stats, f[0]);
        if (n > 0)
            counts << QVariantMap { { QStringLiteral("label"),
                                        text(QStringLiteral("info.") + QLatin1String(f[1]), language) },
                { QStringLiteral("value"), groupedDigits(n) } };
    }
    QString subtitle = local("sub_title");
    // The subtitle prefers sub_title and falls back to subtitle when that one is empty in the
    // chosen language.
    if (subtitle.isEmpty())
        subtitle = local("subtitle");
    return { { QStringLiteral("title"), local("title") }, { QStringLiteral("subtitle"), subtitle },
        { QStringLiteral("counts"), counts }, { QStringLiteral("description"), local("description") },
        { QStringLiteral("includes"), bulletLines(local("course_includes")) },
        { QStringLiteral("outcomes"), bulletLines(local("learning_outcomes")) } };
}

} // namespace korvana::courses::papers
