/*
 * Past papers are grouped into a tree: paper number first, then subject, then commission. The tree
 * is flattened into the reading order that paperNeighbours walks to find the previous and next
 * paper. Only commission nodes hold papers, each list sorted by year descending and then code. The
 * file also builds ordinals and paper chips, totals the course block, decides whether a screen
 * shows the objective form, and splits a written paper's questions into sections with summed
 * marks.
 */
#include "PastPapers.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace korvana::courses::content {

namespace {

QString text(const QJsonObject &o, QLatin1String field)
{
    return o.value(field).toString();
}

// Year descending (as text), then code ascending.
bool paperBefore(const QJsonObject &a, const QJsonObject &b)
{
    // Years are compared as strings, so "2081" comes before "2080". A missing year is an empty
    // string and sorts last.
    const QString ya = text(a, QLatin1String("exam_year")), yb = text(b, QLatin1String("exam_year"));
    if (ya != yb)
        return ya > yb;
    // stable_sort keeps input order for papers that tie on both year and code.
    return text(a, QLatin1String("paper_code")) < text(b, QLatin1String("paper_code"));
}

QList<PaperTreeNode> commissionNodes(const QList<QJsonObject> &papers, const QString &keyPrefix)
{
    // QMap iterates keys in ascending order, so commissions appear alphabetically.
    QMap<QString, QList<QJsonObject>> byCommission; // sorted by name
    for (const QJsonObject &p : papers) {
        QString c = text(p, QLatin1String("commission"));
        // A paper with no commission joins any paper whose commission is literally "General
        // Commission".
        if (c.isEmpty())
            c = QStringLiteral("General Commission");
        byCommission[c] << p;
    }
    QList<PaperTreeNode> out;
    for (auto it = byCommission.begin(); it != byCommission.end(); ++it) {
        PaperTreeNode n;
        n.kind = PaperTreeNode::Commission;
        n.label = it.key();
        // Keys chain their parents' keys, for example "p:2/s:Math/c:PSC". This keeps them unique
        // as long as the labels differ.
        n.key = keyPrefix + QStringLiteral("/c:") + it.key();
        n.papers = it.value();
        std::stable_sort(n.papers.begin(), n.papers.end(), paperBefore);
        n.paperCount = int(n.papers.size());
        out << n;
    }
    return out;
}

// Children are visited before a node's own papers. Only commission nodes carry papers, so this
// yields a depth-first listing in tree order.
void flatten(const PaperTreeNode &n, QList<QJsonObject> &out)
{
    for (const PaperTreeNode &c : n.children)
        flatten(c, out);
    out << n.papers;
}

} // namespace

QString englishOrdinal(int n)
{
    const int mod100 = n % 100;
    QString suffix = QStringLiteral("th");
    // 11, 12 and 13 modulo 100 always take "th": 112 gives "112th", while 21 gives "21st" and 102
    // gives "102nd".
    if (mod100 < 11 || mod100 > 13) {
        switch (n % 10) {
        case 1:
            suffix = QStringLiteral("st");
            break;
        case 2:
            suffix = QStringLiteral("nd");
            break;
        case 3:
            suffix = QStringLiteral("rd");
            break;
        default:
            break;
        }
    }
    return QString::number(n) + suffix;
}

QString paperLabel(int number)
{
    return englishOrdinal(number) + QStringLiteral(" Paper");
}

int paperNumber(const QJsonObject &paper)
{
    const int n = paper.value(QLatin1String("paper_number")).toInt(0);
    // A missing, non-integer, zero or negative paper_number counts as paper 1.
    return n > 0 ? n : 1;
}

QList<int> paperChipNumbers(int total, const QJsonArray &papers)
{
    QSet<int> set;
    // The past-question total is attributed to paper 1, so a positive total alone yields chip [1].
    if (total > 0)
        set.insert(1);
    for (const QJsonValue &v : papers)
        set.insert(paperNumber(v.toObject()));
    QList<int> out(set.begin(), set.end());
    // QSet has no order, so the numbers are sorted here. For example, total 5 with papers numbered
    // 3 and 1 gives [1, 3].
    std::sort(out.begin(), out.end());
    return out;
}

int pastQuestionBlockTotal(int total, const QJsonArray &papers)
{
    int sum = total;
    for (const QJsonValue &v : papers)
        sum += v.toObject().value(QLatin1String("subjective_count")).toInt();
    return sum;
}

QString PaperTreeNode::countLabel() const
{
    // For example, "1 exam" or "3 exams".
    return QString::number(paperCount) + (paperCount == 1 ? QStringLiteral(" exam") : QStringLiteral(" exams"));
}

QList<PaperTreeNode> buildPaperTree(const QJsonArray &papers)
{
    QMap<int, QList<QJsonObject>> byNumber;
    for (const QJsonValue &v : papers)
        byNumber[paperNumber(v.toObject())] << v.toObject();
    QList<PaperTreeNode> out;
    for (auto it = byNumber.begin(); it != byNumber.end(); ++it) {
        PaperTreeNode paper;
        paper.kind = PaperTreeNode::Paper;
        paper.label = paperLabel(it.key());
        paper.key = QStringLiteral("p:") + QString::number(it.key());
        // A paper node counts every paper with that number, across all its subjects and
        // commissions.
        paper.paperCount = int(it.value().size());
        QMap<QString, QList<QJsonObject>> bySubject;
        for (const QJsonObject &p : it.value())
            bySubject[text(p, QLatin1String("subject_or_group"))] << p;
        for (auto s = bySubject.begin(); s != bySubject.end(); ++s) {
            // The empty subject sorts first in the QMap. Papers without a subject therefore appear
            // as commission nodes directly under the paper node, ahead of every subject node.
            if (s.key().isEmpty()) {
                paper.children << commissionNodes(s.value(), paper.key);
                continue;
            }
            PaperTreeNode subject;
            subject.kind = PaperTreeNode::Subject;
            subject.label = s.key();
            subject.key = paper.key + QStringLiteral("/s:") + s.key();
            subject.children = commissionNodes(s.value(), subject.key);
            subject.paperCount = int(s.value().size());
            paper.children << subject;
        }
        out << paper;
    }
    return out;
}

QList<QJsonObject> paperReadingOrder(const QJsonArray &papers)
{
    QList<QJsonObject> out;
    for (const PaperTreeNode &n : buildPaperTree(papers))
        flatten(n, out);
    return out;
}

PaperNeighbours paperNeighbours(const QJsonArray &papers, const QString &paperCode)
{
    // The whole tree is rebuilt on each call. The first paper with the matching code wins, and an
    // unknown code leaves both neighbours empty.
    const QList<QJsonObject> order = paperReadingOrder(papers);
    PaperNeighbours out;
    for (int i = 0; i < order.size(); ++i) {
        if (text(order.at(i), QLatin1String("paper_code")) != paperCode)
            continue;
        if (i > 0)
            out.previous = order.at(i - 1);
        if (i + 1 < order.size())
            out.next = order.at(i + 1);
        break;
    }
    return out;
}

QString neighbourYearLabel(const std::optional<QJsonObject> &paper, const QString &fallback)
{
    const QString year = paper ? text(*paper, QLatin1String("exam_year")) : QString();
    // For example, "2080" becomes "2080 BS". A missing paper or an empty year gives the fallback.
    return year.isEmpty() ? fallback : year + QStringLiteral(" BS");
}

bool isObjectivePaper(const std::optional<QJsonObject> &paper, bool listLoading)
{
    // While the list loads, the objective form is assumed.
    if (listLoading)
        return true;
    // The paper must be number 1, which includes a missing number, and must have a positive
    // objective_count.
    return paper && paperNumber(*paper) == 1 && paper->value(QLatin1String("objective_count")).toInt() > 0;
}

QList<PaperSection> paperSections(const QJsonArray &questions)
{
    QList<PaperSection> out;
    for (const QJsonValue &v : questions) {
        const QJsonObject q = v.toObject();
        QString name = text(q, QLatin1String("paper_section"));
        if (name.isEmpty())
            name = QStringLiteral("General Section");
        // A linear search keeps sections in the order their first question appears.
        auto it = std::find_if(out.begin(), out.end(), [&](const PaperSection &s) { return s.name == name; });
        if (it == out.end()) {
            out << PaperSection { name, {}, 0 };
            it = out.end() - 1;
        }
        it->questions << q;
        const QJsonValue m = q.value(QLatin1String("marks"));
        // Marks may be numbers or numeric strings: 5 and "2.5" sum to 7.5. Strings that do not
        // parse, and values of any other type, add nothing.
        if (m.isDouble())
            it->marks += m.toDouble();
        else if (bool ok = false; m.isString()) {
            const double d = m.toString().toDouble(&ok);
            if (ok)
                it->marks += d;
        }
    }
    return out;
}

} // namespace korvana::courses::content
