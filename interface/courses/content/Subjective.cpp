/*
 * Turns a lesson's subjective questions into the rows the subjective list shows, and turns their
 * light text markup into HTML. Linked questions become parent-with-children groups. Groups and
 * standalone questions are filed into theme sections named from their macro tags, then ordered by
 * each question's position in the lesson and numbered in one running sequence. The markup
 * conversion runs fixed steps in order: escapes, quotes, lists, pipe tables, emphasis, then line
 * breaks. ReadingTimer measures how long a question stays shown while the window is active, and
 * hands whole seconds to its recorder whenever that span ends.
 */
#include "Subjective.h"

#include "Clock.h"
#include "CourseRecords.h"
#include "Localized.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace korvana::courses::content {

namespace {

QString qid(const QJsonObject &q)
{
    return idText(q.value(QLatin1String("id")));
}

// Numbers under the lesson's key in lesson_sorting are used as they are, and numeric strings are
// parsed. Anything else, including a missing key, sorts late at 999: "3" gives 3, "x" gives 999.
double position(const QJsonObject &q, const QString &lessonId)
{
    const QJsonValue v = q.value(QLatin1String("lesson_sorting")).toObject().value(lessonId);
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : 999;
}

// Only non-empty string entries count; they keep their listed order.
QStringList tagsOf(const QJsonObject &q)
{
    QStringList out;
    for (const QJsonValue &t : q.value(QLatin1String("macro_tags")).toArray()) {
        if (t.isString() && !t.toString().isEmpty())
            out << t.toString();
    }
    return out;
}

// The tag with the highest count; the first listed among equals.
QString bestTag(const QStringList &tags, const QHash<QString, int> &counts)
{
    // Starting below zero lets the first tag win even when counts lacks it and so yields 0; an
    // empty tag list gives an empty string.
    QString best;
    int bestCount = -1;
    for (const QString &t : tags) {
        if (counts.value(t) > bestCount) {
            best = t;
            bestCount = counts.value(t);
        }
    }
    return best;
}

QString htmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

// Step 5: bold, then italic.
QString emphasis(QString text)
{
    // Bold must run before italic: on "**x**" the italic pattern alone would match the inner
    // "*x*".
    static const QRegularExpression bold(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    // Italic needs one run with no space or asterisk between the stars, so "*a b*" stays literal.
    static const QRegularExpression italic(QStringLiteral("\\*([^\\s*]+)\\*"));
    text.replace(bold, QStringLiteral("<strong>\\1</strong>"));
    text.replace(italic, QStringLiteral("<em>\\1</em>"));
    return text;
}

bool isSeparatorRow(const QString &line)
{
    static const QRegularExpression sep(QStringLiteral("^[|\\-:\\s]+$"));
    // Only pipes, dashes, colons and spaces, with at least one dash: "|---|:-:|" qualifies, and a
    // line of bare pipes does not.
    return sep.match(line).hasMatch() && line.contains(QLatin1Char('-'));
}

QStringList cellsOf(const QString &line)
{
    const QString t = line.trimmed();
    // Only empty edge cells from an outer pipe are dropped: "| a | b |" and "a | b" both give [a,
    // b], while "a||b" keeps its empty middle cell.
    QStringList cells = t.split(QLatin1Char('|'));
    if (t.startsWith(QLatin1Char('|')) && !cells.isEmpty() && cells.first().trimmed().isEmpty())
        cells.removeFirst();
    if (t.endsWith(QLatin1Char('|')) && !cells.isEmpty() && cells.last().trimmed().isEmpty())
        cells.removeLast();
    for (QString &c : cells)
        c = c.trimmed();
    return cells;
}

QString tableHtml(const QStringList &lines)
{
    QList<QStringList> rows;
    bool separator = false;
    // Separator lines are dropped wherever they appear; seeing one anywhere is enough to mark a
    // header.
    for (const QString &l : lines) {
        if (isSeparatorRow(l))
            separator = true;
        else
            rows << cellsOf(l);
    }
    // A header needs a separator and at least two rows; a lone row goes into the body even after a
    // separator.
    const bool header = rows.size() > 1 && separator;
    QString html = QStringLiteral("<table class=\"note-table\">");
    for (int i = 0; i < rows.size(); ++i) {
        const bool th = header && i == 0;
        if (th)
            html += QStringLiteral("<thead>");
        else if (i == (header ? 1 : 0))
            html += QStringLiteral("<tbody>");
        html += QStringLiteral("<tr>");
        for (const QString &c : rows.at(i)) {
            html += th ? QStringLiteral("<th class=\"note-table-cell-header\">")
                       : QStringLiteral("<td class=\"note-table-cell\">");
            html += emphasis(c);
            html += th ? QStringLiteral("</th>") : QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
        if (th)
            html += QStringLiteral("</thead>");
    }
    // With a header and no further rows, no empty tbody is written.
    if (rows.size() > (header ? 1 : 0))
        html += QStringLiteral("</tbody>");
    return html + QStringLiteral("</table>");
}

bool isTableLine(const QString &line)
{
    const QString t = line.trimmed();
    // Lines starting with '<' or ending with '>' are never table lines, so blockquote and list
    // HTML from the earlier steps is not split on pipes.
    return t.contains(QLatin1Char('|')) && !t.startsWith(QLatin1Char('<')) && !t.endsWith(QLatin1Char('>'));
}

// A newline next to one of these tags gets no <br />, since the block already breaks the line.
const QSet<QString> &blockTags()
{
    static const QSet<QString> tags { QStringLiteral("p"), QStringLiteral("blockquote"), QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("li"), QStringLiteral("table"), QStringLiteral("thead"),
        QStringLiteral("tbody"), QStringLiteral("tr"), QStringLiteral("th"), QStringLiteral("td"),
        QStringLiteral("div"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("br") };
    return tags;
}

// Reads the name after the '<' at lt, skipping a closing slash and lowercasing: "</TD>" gives
// "td". Reading stops at the first non-alphanumeric, so "<br />" gives "br".
QString tagName(const QString &s, qsizetype lt)
{
    qsizetype i = lt + 1;
    if (i < s.size() && s.at(i) == QLatin1Char('/'))
        ++i;
    QString name;
    while (i < s.size() && s.at(i).isLetterOrNumber())
        name += s.at(i++).toLower();
    return name;
}

// Looks back past whitespace for a '>', then takes the tag opened by the last '<' before it.
bool blockTagBefore(const QString &s, qsizetype at)
{
    qsizetype i = at - 1;
    while (i >= 0 && s.at(i).isSpace())
        --i;
    if (i < 0 || s.at(i) != QLatin1Char('>'))
        return false;
    const qsizetype lt = s.lastIndexOf(QLatin1Char('<'), i);
    return lt >= 0 && blockTags().contains(tagName(s, lt));
}

// True when the first non-space character after `at` opens a block tag.
bool blockTagAfter(const QString &s, qsizetype at)
{
    qsizetype i = at + 1;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i < s.size() && s.at(i) == QLatin1Char('<') && blockTags().contains(tagName(s, i));
}

// Step 7: line breaks outside tags and TeX, and not next to a block tag, become <br />.
QString lineBreaks(const QString &s)
{
    QString out;
    out.reserve(s.size() + s.size() / 8);
    bool inTag = false;
    bool display = false;
    bool inlineMath = false;
    // Angle brackets count as tag bounds only outside TeX, so "a<b" inside $...$ does not swallow
    // the following text as a tag.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!display && !inlineMath) {
            if (c == QLatin1Char('<'))
                inTag = true;
            else if (c == QLatin1Char('>'))
                inTag = false;
        }
        if (!inTag && c == QLatin1Char('$')) {
            // "$$" toggles display math and is copied whole, so its second dollar is not read as
            // an inline delimiter; inside inline math it is left to the single-dollar toggle.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('$') && !inlineMath) {
                display = !display;
                out += QStringLiteral("$$");
                ++i;
                continue;
            }
            // Inside display math single dollars do nothing.
            if (!display)
                inlineMath = !inlineMath;
        }
        if (c == QLatin1Char('\n') && !inTag && !display && !inlineMath && !blockTagBefore(s, i)
            && !blockTagAfter(s, i)) {
            out += QStringLiteral("<br />");
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

// Any other value, empty included, is labelled "Normal".
QString getSourceLabel(const QString &sourceType)
{
    if (sourceType == QLatin1String("PAST_EXAM"))
        return QStringLiteral("Old is Gold");
    if (sourceType == QLatin1String("GORKHAPATRA"))
        return QStringLiteral("Gorkhapatra");
    return QStringLiteral("Normal");
}

QList<SubjectiveRow> buildGroupedNodes(const QJsonArray &questions, const QString &lessonId)
{
    // Everything the steps compare is read once per question; the steps then work on indexes.
    const int n = int(questions.size());
    // Everything is kept in parallel lists by server position. indexOf keeps the last position of
    // each id, since insert overwrites duplicates.
    QList<QJsonObject> list;
    QStringList ids;
    QList<double> pos;
    QList<QStringList> tags;
    list.reserve(n);
    ids.reserve(n);
    pos.reserve(n);
    tags.reserve(n);
    QHash<QString, int> indexOf;
    indexOf.reserve(n);
    for (const QJsonValue &v : questions) {
        const QJsonObject q = v.toObject();
        indexOf.insert(qid(q), int(list.size()));
        ids << qid(q);
        pos << position(q, lessonId);
        tags << tagsOf(q);
        list << q;
    }
    // Copies of one id share a single position, so parent and taken flags apply to every copy.
    const auto at = [&](int i) { return indexOf.value(ids.at(i)); }; // one index per id
    const auto byPos = [&](int a, int b) { return pos.at(a) < pos.at(b); };

    // 1. Linked groups.
    QList<bool> parent(n, false);
    QList<bool> taken(n, false);
    QList<std::pair<int, QList<int>>> groups; // parent, children
    // Server order decides claims: the first question to link another takes it. Self-links,
    // unknown ids, questions already taken and questions already heading a group are skipped.
    // Example: A links B and B links C; A takes B, B is skipped as taken, and C ends up
    // standalone.
    for (int i = 0; i < n; ++i) {
        const int self = at(i);
        if (taken.at(self))
            continue;
        QList<int> kids;
        for (const QJsonValue &l : list.at(i).value(QLatin1String("linked_question_ids")).toArray()) {
            const auto it = indexOf.constFind(idText(l));
            if (it == indexOf.cend())
                continue;
            const int other = *it;
            if (other == self || parent.at(other) || taken.at(other))
                continue;
            taken[other] = true;
            kids << other;
        }
        if (!kids.isEmpty()) {
            parent[self] = true;
            // Stable, so children with equal positions keep their link order.
            std::stable_sort(kids.begin(), kids.end(), byPos);
            groups.append({ i, kids });
        }
    }

    // 2. Theme sections; tags counted over parents and standalone questions.
    QHash<QString, int> counts;
    // Counts cover parents and standalone questions only; children's tags do not sway a parent's
    // choice among several tags.
    for (int i = 0; i < n; ++i) {
        if (!taken.at(at(i)))
            for (const QString &t : tags.at(i))
                ++counts[t];
    }
    // One own tag names the section outright. Several pick the one most counted overall. None fall
    // back to the children, then to "General"; standalones pass no children, so an untagged
    // standalone lands in "General".
    const auto sectionFor = [&](int p, const QList<int> &kids) {
        const QStringList &own = tags.at(p);
        if (own.size() == 1)
            return own.first();
        if (own.size() > 1)
            return bestTag(own, counts);
        // The tag occurring most often among the children, the first seen among equals.
        QStringList seen;
        QHash<QString, int> childCounts;
        for (int c : kids) {
            for (const QString &t : tags.at(c)) {
                if (!childCounts.contains(t))
                    seen << t;
                ++childCounts[t];
            }
        }
        return seen.isEmpty() ? QStringLiteral("General") : bestTag(seen, childCounts);
    };

    struct Section {
        QString name;
        QList<int> groups; // into `groups`
        QList<int> standalone; // question indexes
    };
    QList<Section> sections;
    QHash<QString, int> sectionIndex;
    // Sections are created on first request, which fixes the first-seen order that the later
    // stable sort keeps for ties.
    const auto sectionNamed = [&](const QString &name) -> Section & {
        auto it = sectionIndex.constFind(name);
        if (it == sectionIndex.cend()) {
            it = sectionIndex.insert(name, int(sections.size()));
            sections.append(Section { name, {}, {} });
        }
        return sections[*it];
    };
    // Sections are first seen in server order of the questions that land in them.
    QHash<int, int> groupOf; // parent question index -> group
    for (int g = 0; g < groups.size(); ++g)
        groupOf.insert(groups.at(g).first, g);
    for (int i = 0; i < n; ++i) {
        // A question heading a group files its group; otherwise it is filed alone only if it is
        // neither a child nor a copy of a parent's id.
        if (const auto g = groupOf.constFind(i); g != groupOf.cend())
            sectionNamed(sectionFor(i, groups.at(*g).second)).groups << *g;
        else if (!taken.at(at(i)) && !parent.at(at(i)))
            sectionNamed(sectionFor(i, {})).standalone << i;
    }

    // 3. Order within and across sections.
    for (Section &sec : sections) {
        // Groups and standalones are sorted separately, and groups are later emitted first even
        // when a standalone has a lower position.
        std::stable_sort(sec.groups.begin(), sec.groups.end(),
            [&](int a, int b) { return byPos(groups.at(a).first, groups.at(b).first); });
        std::stable_sort(sec.standalone.begin(), sec.standalone.end(), byPos);
    }
    // After the sorts, the first group parent and the first standalone hold the section's lowest
    // positions, so the smaller of the two is the section's minimum.
    const auto sectionKey = [&](const Section &sec) {
        double k = 1e300;
        if (!sec.groups.isEmpty())
            k = std::min(k, pos.at(groups.at(sec.groups.first()).first));
        if (!sec.standalone.isEmpty())
            k = std::min(k, pos.at(sec.standalone.first()));
        return k;
    };
    std::stable_sort(sections.begin(), sections.end(),
        [&](const Section &a, const Section &b) { return sectionKey(a) < sectionKey(b); });

    // Each section gives a heading row numbered 0, then its groups, then its standalones. Numbers
    // run on across sections, one per group: a group with two children plus one standalone give 1
    // and 2.
    QList<SubjectiveRow> rows;
    rows.reserve(n + sections.size());
    int number = 0;
    for (const Section &sec : sections) {
        rows << SubjectiveRow { SubjectiveRow::Section, sec.name, {}, 0 };
        for (int g : sec.groups) {
            SubjectiveGroup group { list.at(groups.at(g).first), {} };
            for (int c : groups.at(g).second)
                group.children << list.at(c);
            rows << SubjectiveRow { SubjectiveRow::Group, sec.name, group, ++number };
        }
        for (int q : sec.standalone)
            rows << SubjectiveRow { SubjectiveRow::Standalone, sec.name, SubjectiveGroup { list.at(q), {} }, ++number };
    }
    return rows;
}

// Gives questions in reading order: each parent followed by its children, with section rows left
// out.
QList<QJsonObject> flattenGroupedRows(const QList<SubjectiveRow> &rows)
{
    QList<QJsonObject> out;
    for (const SubjectiveRow &r : rows) {
        if (r.kind == SubjectiveRow::Section)
            continue;
        out << r.group.parent;
        out << r.group.children;
    }
    return out;
}

// Sections keep the order they are first seen, and questions keep server order within them.
// Sections A, B, A give A1, A3, B2; an empty paper_section reads "General Section".
QList<QJsonObject> paperNavigationList(const QJsonArray &questions)
{
    QStringList order;
    QHash<QString, QList<QJsonObject>> bySection;
    for (const QJsonValue &v : questions) {
        QString s = v.toObject().value(QLatin1String("paper_section")).toString();
        if (s.isEmpty())
            s = QStringLiteral("General Section");
        if (!bySection.contains(s))
            order << s;
        bySection[s] << v.toObject();
    }
    QList<QJsonObject> out;
    for (const QString &s : order)
        out << bySection.value(s);
    return out;
}

QJsonArray filterBySource(const QJsonArray &questions, const QString &filter)
{
    // "ALL" returns the input as it is; any other filter needs an exact source_type match.
    if (filter == QLatin1String("ALL"))
        return questions;
    QJsonArray out;
    for (const QJsonValue &v : questions) {
        if (v.toObject().value(QLatin1String("source_type")).toString() == filter)
            out.append(v);
    }
    return out;
}

int countBySource(const QJsonArray &questions, const QString &filter)
{
    return int(filterBySource(questions, filter).size());
}

QString convertSubjectiveText(const QString &input, bool escapesOnly)
{
    // 1. Escapes.
    static const QRegularExpression quoteEscapes(QStringLiteral("\\\\+\""));
    QString text = input;
    // Literal backslash sequences from the stored text become real newlines; the CRLF pair goes
    // first so it yields one newline rather than a stray "\r".
    text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // Any run of backslashes before a quote collapses to a bare quote.
    text.replace(quoteEscapes, QStringLiteral("\""));
    // Answer HTML arriving already formatted takes only these unescapes.
    if (escapesOnly)
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList out;

    // 2. Quotes.
    QStringList quoted;
    auto flushQuote = [&] {
        if (quoted.isEmpty())
            return;
        out << QStringLiteral("<blockquote class=\"note-quote\">") + quoted.join(QStringLiteral("<br />"))
                + QStringLiteral("</blockquote>");
        quoted.clear();
    };
    // Consecutive lines starting with '>' after trimming join into one blockquote with <br />
    // between them, losing the marker.
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('>'))) {
            quoted << t.mid(1).trimmed();
            continue;
        }
        flushQuote();
        out << line;
    }
    flushQuote();

    // 3. Lists.
    static const QRegularExpression bullet(QStringLiteral("^[-*+]\\s+(.*)$"));
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s+(.*)$"));
    QStringList listed;
    QString openList; // "ul", "ol" or empty
    QString current;
    auto closeList = [&] {
        if (openList.isEmpty())
            return;
        listed << current + QStringLiteral("</") + openList + QLatin1Char('>');
        current.clear();
        openList.clear();
    };
    // Consecutive items of one kind share one list, and a change of kind closes it and opens the
    // other. Blank lines inside an open list are dropped, so "- a", "", "- b" make one list.
    // Source numbers are discarded, and each list comes out on a single line.
    for (const QString &line : std::as_const(out)) {
        const QString t = line.trimmed();
        const auto b = bullet.match(t);
        const auto n = b.hasMatch() ? QRegularExpressionMatch() : numbered.match(t);
        if (b.hasMatch() || n.hasMatch()) {
            const QString kind = b.hasMatch() ? QStringLiteral("ul") : QStringLiteral("ol");
            if (openList != kind) {
                closeList();
                openList = kind;
                current = QLatin1Char('<') + kind + QStringLiteral(" class=\"note-list\">");
            }
            current += QStringLiteral("<li>") + (b.hasMatch() ? b : n).captured(1) + QStringLiteral("</li>");
            continue;
        }
        if (t.isEmpty() && !openList.isEmpty())
            continue;
        closeList();
        listed << line;
    }
    closeList();

    // 4. Tables.
    QStringList blocks;
    QStringList table;
    auto flushTable = [&] {
        if (table.isEmpty())
            return;
        blocks << tableHtml(table);
        table.clear();
    };
    // Consecutive table lines make one table; any other line ends it.
    for (const QString &line : std::as_const(listed)) {
        if (isTableLine(line)) {
            table << line;
            continue;
        }
        flushTable();
        blocks << line;
    }
    flushTable();

    // 5. Bold and italic (table cells already have theirs; their markup holds no asterisks).
    text = emphasis(blocks.join(QLatin1Char('\n')));
    // 6. Runs of line breaks become one.
    static const QRegularExpression runs(QStringLiteral("\\n{2,}"));
    // Runs of blank lines collapse to one newline: three newlines in a row become one break.
    text.replace(runs, QStringLiteral("\n"));
    // 7. The rest become <br /> where they are text.
    return lineBreaks(text.trimmed());
}

// Block tags turn into a space, so "<td>a</td><td>b</td>" gives "a b" rather than "ab". The \b
// keeps tags like "<pre>" out of the block pattern, so they are removed without a space;
// simplified() then collapses the whitespace.
QString stripTags(const QString &html)
{
    // Block tags (table cells, list items, breaks) part words; inline tags do not.
    static const QRegularExpression blocks(
        QStringLiteral("</?(?:p|br|div|li|ul|ol|table|thead|tbody|tr|td|th|blockquote|h[1-6])\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString s = html;
    s.replace(blocks, QStringLiteral(" "));
    s.remove(tags);
    return s.simplified();
}

namespace {
QString marksText(double marks, const QString &breakdown, const QString &sep)
{
    // QString::number drops a zero fraction: 5.0 gives "5".
    QString s = QString::number(marks);
    if (!breakdown.isEmpty())
        s += sep + QLatin1Char('(') + breakdown + QLatin1Char(')');
    return s;
}
} // namespace

QString marksSuffix(double marks, const QString &breakdown)
{
    // 5 with breakdown "2+3" gives " [5(2+3)M]", and with no breakdown " [5M]".
    return QStringLiteral(" [") + marksText(marks, breakdown, QString()) + QStringLiteral("M]");
}

QString marksChip(double marks, const QString &breakdown)
{
    // 5 with breakdown "2+3" gives "5 (2+3) Marks"; the np label swap below relies on this ending.
    return marksText(marks, breakdown, QStringLiteral(" ")) + QStringLiteral(" Marks");
}

QString formatReadingTime(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QLatin1Char('s');
    // Under an hour only minutes show, so 125 gives "2m"; 3725 gives m=62, h=1, and so "1h 2m".
    const qint64 m = seconds / 60;
    const qint64 h = m / 60;
    if (h > 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m % 60);
    return QString::number(m) + QLatin1Char('m');
}

QString subjectiveAnswerHtml(const QJsonObject &detail, int position, const QString &language)
{
    const QString question
        = convertSubjectiveText(frame::selectTranslation(detail.value(QLatin1String("question_text")), language));
    const double marks = detail.value(QLatin1String("marks")).toDouble();
    // Without a source name the bullet would stand alone.
    const QString sourceName = detail.value(QLatin1String("source_name")).toString();
    QString meta = sourceName.isEmpty()
        ? QString()
        : QStringLiteral("• <span class=\"source-name\">") + htmlEscape(sourceName) + QStringLiteral("</span>");
    if (marks > 0)
        meta += QStringLiteral(" <span class=\"marks-chip\">")
            + htmlEscape(marksChip(marks, detail.value(QLatin1String("marks_breakdown")).toString()))
            + QStringLiteral("</span>");
    // The page's own labels follow the view language.
    const bool np = language == QLatin1String("np");
    if (np)
        meta.replace(QStringLiteral(" Marks</span>"), QStringLiteral(" अङ्क</span>"));
    // The position fills %1 first; the multi-argument arg then fills %2 to %5 in one pass, so
    // percent signs inside the question or meta are not substituted again.
    QString html = QStringLiteral("<div class=\"question-card\"><div class=\"question-label\">%4 %1</div>"
                                  "<div class=\"question-body\">%2</div><div class=\"question-meta\">%3</div></div>"
                                  "<div class=\"answer-label\">%5</div>")
                       .arg(position)
                       .arg(question, meta, np ? QStringLiteral("प्रश्न") : QStringLiteral("Question"),
                           np ? QStringLiteral("उत्तर") : QStringLiteral("Answer"));
    const QString answerHtml = frame::selectTranslation(detail.value(QLatin1String("answer_content_html")), language);
    const QString answer = frame::selectTranslation(detail.value(QLatin1String("answer_content")), language);
    // Whitespace-only content counts as missing. Ready HTML is preferred and only unescaped; plain
    // content gets the full conversion; with neither, a notice in the view language follows.
    if (!answerHtml.trimmed().isEmpty())
        return html + convertSubjectiveText(answerHtml, true);
    if (!answer.trimmed().isEmpty())
        return html + convertSubjectiveText(answer);
    if (np)
        return html
            + QStringLiteral("<div class=\"no-answer\"><div>📄</div><div>उत्तर अझै उपलब्ध छैन</div><div>हाम्रो "
                             "शैक्षिक टोली यस प्रश्नको विस्तृत, उच्च अङ्क ल्याउने नमुना उत्तर तयार गर्दैछ। यो "
                             "छिट्टै यहाँ उपलब्ध हुनेछ।</div></div>");
    return html
        + QStringLiteral(
            "<div class=\"no-answer\"><div>📄</div><div>No Answer Provided Yet</div><div>Our academic team is "
            "currently preparing a detailed, high-scoring model answer for this subjective question. It "
            "will be available here soon.</div></div>");
}

ReadingTimer::ReadingTimer(Recorder recorder, QObject *parent)
    : QObject(parent)
    , m_record(std::move(recorder))
{
}

ReadingTimer::~ReadingTimer()
{
    // A span still running when the timer is destroyed is recorded, not lost.
    finish();
}

void ReadingTimer::setQuestion(const QString &questionId)
{
    // The same id keeps the running span going.
    if (questionId == m_question)
        return;
    // Finishing before m_question changes records the span under the question it belongs to.
    finish();
    m_question = questionId;
    start();
}

void ReadingTimer::setActive(bool windowActive)
{
    // Repeated calls with the same state neither restart nor record.
    if (windowActive == m_active)
        return;
    m_active = windowActive;
    if (m_active)
        start();
    else
        finish();
}

void ReadingTimer::close()
{
    finish();
    // Clearing the question keeps a later activation from timing anything until setQuestion names
    // one.
    m_question.clear();
}

void ReadingTimer::start()
{
    // Starting twice would reset the start mark and lose the time already run; no timing happens
    // while inactive or without a question.
    if (m_running || !m_active || m_question.isEmpty())
        return;
    m_running = true;
    // A monotonic clock keeps wall-clock changes from stretching or shrinking the span.
    m_startedMs = Clock::instance().monotonicMs();
}

void ReadingTimer::finish()
{
    if (!m_running)
        return;
    m_running = false;
    // Rounds to the nearest second: 1.4 s records 1, while 0.4 s rounds to 0 and records nothing.
    // No recorder means nothing is recorded.
    const qint64 seconds = qRound64((Clock::instance().monotonicMs() - m_startedMs) / 1000.0);
    if (seconds >= 1 && m_record)
        m_record(m_question, seconds);
}

} // namespace korvana::courses::content
