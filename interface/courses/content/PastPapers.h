#pragma once

// Past papers: ordinals, the paper chips of the course block, the paper tree and its reading order.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvana::courses::content {

// 1st, 2nd, 3rd, 4th … 11th, 12th, 13th, 21st … 111th, 112th.
QString englishOrdinal(int n);
// "1st Paper"
QString paperLabel(int number);
// `paper_number`, 1 when absent.
int paperNumber(const QJsonObject &paper);

// Chip numbers: 1 when the past-question total is above 0, plus every paper's number; ascending,
// without repeats.
QList<int> paperChipNumbers(int pastQuestionTotal, const QJsonArray &papers);
// Questions of the course block: past-question total plus every paper's written questions.
int pastQuestionBlockTotal(int pastQuestionTotal, const QJsonArray &papers);

// One node of the paper tree: a paper group, a subject or a commission, with the papers below it.
struct PaperTreeNode {
    enum Kind { Paper, Subject, Commission };
    Kind kind = Paper;
    QString label; // "2nd Paper", the subject, the commission ("General Commission" when absent)
    QString key; // unique within the tree, for expansion state
    QList<PaperTreeNode> children;
    QList<QJsonObject> papers; // a commission's papers, in order
    int paperCount = 0;
    QString countLabel() const;
};
QList<PaperTreeNode> buildPaperTree(const QJsonArray &papers);
// The papers in the tree's order, flattened (paper number, subject, commission, year descending, code).
QList<QJsonObject> paperReadingOrder(const QJsonArray &papers);

struct PaperNeighbours {
    std::optional<QJsonObject> previous;
    std::optional<QJsonObject> next;
};
PaperNeighbours paperNeighbours(const QJsonArray &papers, const QString &paperCode);
// "2080 BS", else the fallback ("Prev" / "Next").
QString neighbourYearLabel(const std::optional<QJsonObject> &paper, const QString &fallback);
// A paper screen shows the objective form while the list loads, or for paper 1 with objective questions.
bool isObjectivePaper(const std::optional<QJsonObject> &paper, bool listLoading);

// Sections of a written paper: name ("General Section" when absent) with the questions and their
// summed numeric marks, in first-seen order.
struct PaperSection {
    QString name;
    QList<QJsonObject> questions;
    double marks = 0;
};
QList<PaperSection> paperSections(const QJsonArray &questions);

} // namespace korvana::courses::content
