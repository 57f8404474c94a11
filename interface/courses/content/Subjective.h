#pragma once

// Written (subjective) questions: grouping into linked groups and theme sections, the text
// conversion of questions and answers, labels, and the reading timer.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace korvana::courses::content {

// "Old is Gold", "Gorkhapatra" or "Normal".
QString getSourceLabel(const QString &sourceType);

struct SubjectiveGroup {
    QJsonObject parent;
    QList<QJsonObject> children; // by their lesson position
};

// One display row: a section header, a group (parent and children) or a standalone question.
struct SubjectiveRow {
    enum Kind { Section, Group, Standalone };
    Kind kind = Standalone;
    QString section; // the header's tag
    SubjectiveGroup group; // Group: parent and children; Standalone: parent only
    int number = 0; // groups and standalone questions 1, 2, 3 … across sections
};

// `buildGroupedNodes`: linked groups, theme sections by macro tag, ordered by the lesson positions of
// lesson `lessonId` (999 when absent).
QList<SubjectiveRow> buildGroupedNodes(const QJsonArray &questions, const QString &lessonId);
// The rows flattened into the viewer's navigation order: each group's parent, then its children,
// then standalone questions, section by section.
QList<QJsonObject> flattenGroupedRows(const QList<SubjectiveRow> &rows);
// A paper's questions grouped by `paper_section` ("General Section" when absent), sections in
// first-seen order, flattened.
QList<QJsonObject> paperNavigationList(const QJsonArray &questions);
// Questions of one source ("ALL" keeps all).
QJsonArray filterBySource(const QJsonArray &questions, const QString &filter);
int countBySource(const QJsonArray &questions, const QString &filter);

// The text conversion of question texts and answers: escapes, quotes, lists, tables, bold and
// italic, line breaks. `escapesOnly` runs step 1 alone (answer HTML).
QString convertSubjectiveText(const QString &text, bool escapesOnly = false);
// Question text without HTML tags (list entries).
QString stripTags(const QString &html);
// "[10(5+5)M]" after plain text; "10 (5+5) Marks" for the chip.
QString marksSuffix(double marks, const QString &breakdown);
QString marksChip(double marks, const QString &breakdown);
// "45s", "12m", "1h 5m".
QString formatReadingTime(qint64 seconds);

// The viewer's answer page: question card, answer label and the answer or the no-answer block.
QString subjectiveAnswerHtml(const QJsonObject &detail, int position, const QString &language);

// Measures reading periods on the current clock. A period starts when a question is shown while the
// window is active and ends when the question changes, the screen closes or the window loses focus;
// each period is reported once, rounded to whole seconds, when it lasts at least one.
class ReadingTimer : public QObject {
    Q_OBJECT
public:
    using Recorder = std::function<void(const QString &questionId, qint64 seconds)>;
    explicit ReadingTimer(Recorder recorder, QObject *parent = nullptr);
    ~ReadingTimer() override;

    void setQuestion(const QString &questionId);
    void setActive(bool windowActive);
    void close();

private:
    void start();
    void finish();

    Recorder m_record;
    QString m_question;
    bool m_active = false;
    bool m_running = false;
    qint64 m_startedMs = 0;
};

} // namespace korvana::courses::content
