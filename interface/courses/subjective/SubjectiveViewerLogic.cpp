/*
 * Drives the written-question viewer behind a QML element: each setter stores one input and, where
 * a query depends on it, replaces the list or detail Query, then emits inputsChanged. The list
 * Query feeds m_list through updateList. Either the lesson's questions, filtered by source and
 * grouped, or a paper's questions. The detail Query holds the current question. Titles, entries,
 * previous/next, status and HTML are computed on each read from m_list and the detail, so
 * `changed` is their single notification. The ReadingTimer follows the question id and window
 * focus, and hands finished periods to m_recorder only after the checks in its callback pass.
 */
#include "SubjectiveViewerLogic.h"

#include "BackendError.h"
#include "ContentQueries.h"
#include "CourseRecords.h"
#include "Localized.h"
#include "NoteNavigation.h"
#include "Query.h"
#include "Subjective.h"
#include "SubjectiveWords.h"

#include <QCoroTask>
#include <QUrl>
#include <QUrlQuery>

using namespace korvana;
using namespace korvana::courses;
using namespace korvana::courses::content;
using namespace korvana::courses::subjective;

namespace {

// Used both to find the current row in m_list and to fill each entry's id, so both comparisons go
// through the same idText conversion.
QString qid(const QJsonObject &q)
{
    return idText(q.value(QLatin1String("id")));
}

// For a translation object, only that language's key counts, and only when it has non-blank text
// after trimming.
bool hasText(const QJsonValue &v, const QString &language)
{
    if (v.isObject())
        return !v.toObject().value(language).toString().trimmed().isEmpty();
    // A plain string is the same text in every language.
    return v.isString() && !v.toString().trimmed().isEmpty();
}

// Ids in an address are whole numbers; anything else names no question and is never sent.
bool wellFormed(const QString &id)
{
    // "12" passes; "0", "-3", "12a" and "" all fail, because the value must be positive and the
    // whole text must convert.
    bool ok = false;
    return id.toLongLong(&ok) > 0 && ok;
}

} // namespace

// The default recorder writes to the service; setRecorder replaces it after construction.
SubjectiveViewerLogic::SubjectiveViewerLogic(QObject *parent)
    : QObject(parent)
    , m_recorder([](const QString &question, const QString &lesson, const QString &course, qint64 seconds) {
        upsertSubjectiveReadingProgress(question, lesson, course, seconds);
    })
{
    // Parented to this object, so the timer lives exactly as long as the viewer; its callback gets
    // the question id and the seconds of one finished period.
    m_timer = new ReadingTimer(
        [this](const QString &question, qint64 seconds) {
            // Only with a lesson and a course known (the service files the time under them), and only
            // for a question that was shown: one that never loaded was not read. The period ends
            // before the detail of a new question replaces it.
            const bool shown = m_detail && idText(detail().value(QLatin1String("id"))) == question;
            if (m_recorder && shown && !m_lessonId.isEmpty() && !m_courseId.isEmpty())
                m_recorder(question, m_lessonId, m_courseId, seconds);
        },
        this);
}

SubjectiveViewerLogic::~SubjectiveViewerLogic()
{
    // Ends a running period while m_detail and the ids are still intact, so the callback's checks
    // can still pass.
    close();
}

void SubjectiveViewerLogic::close()
{
    if (m_timer)
        m_timer->close();
}

void SubjectiveViewerLogic::setCourseId(const QString &id)
{
    if (id == m_courseId)
        return;
    m_courseId = id;
    // Both list queries take the course id, so a new course always means a new list query.
    rebuildList();
    emit inputsChanged();
}

void SubjectiveViewerLogic::setModuleId(const QString &id)
{
    if (id == m_moduleId)
        return;
    // No query uses the module id; it only appears in pathFor, so nothing is rebuilt.
    m_moduleId = id;
    emit inputsChanged();
}

void SubjectiveViewerLogic::setLessonId(const QString &id)
{
    if (id == m_lessonId)
        return;
    m_lessonId = id;
    // Rebuilt even in paper mode, where the query ignores the lesson, because updateList also
    // groups lesson rows by it.
    rebuildList();
    emit inputsChanged();
}

void SubjectiveViewerLogic::setQuestionId(const QString &id)
{
    if (id == m_questionId)
        return;
    m_questionId = id;
    // Told before rebuildDetail, so a period ended by the switch is checked against the old
    // question's detail, which is still loaded.
    m_timer->setQuestion(id);
    rebuildDetail();
    emit inputsChanged();
    // Current index, title, previous/next and each entry's `current` flag depend on the id alone,
    // so they change before the new detail arrives.
    emit changed();
}

void SubjectiveViewerLogic::setActiveFilter(const QString &filter)
{
    // An empty filter is stored as "ALL", so setting "" after "ALL" is a no-op.
    const QString f = filter.isEmpty() ? QStringLiteral("ALL") : filter;
    if (f == m_filter)
        return;
    m_filter = f;
    // The filter is applied locally to the rows already fetched, so no new query is needed.
    updateList();
    emit inputsChanged();
}

void SubjectiveViewerLogic::setPaperCode(const QString &code)
{
    if (code == m_paperCode)
        return;
    m_paperCode = code;
    // A non-empty code switches to the paper query; clearing it returns to the lesson query.
    rebuildList();
    emit inputsChanged();
}

void SubjectiveViewerLogic::setAppLanguage(const QString &language)
{
    if (language == m_appLanguage)
        return;
    m_appLanguage = language;
    emit inputsChanged();
    // Labels, badges and the fallback of the view language all read m_appLanguage.
    emit changed();
}

void SubjectiveViewerLogic::setWindowActive(bool active)
{
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    m_timer->setActive(active);
    emit inputsChanged();
}

void SubjectiveViewerLogic::rebuildList()
{
    // Deleting clears the QPointer; the new Query is parented to this object, so it is freed with
    // the viewer.
    delete m_questions;
    m_questions = new Query(m_paperCode.isEmpty() ? subjectiveQuestionsQuery(m_courseId, m_lessonId)
                                                  : subjectiveQuestionsByPaperQuery(m_courseId, m_paperCode),
        this);
    connect(m_questions, &Query::changed, this, &SubjectiveViewerLogic::updateList);
    // Run at once so m_list reflects whatever the new query already holds, possibly nothing yet,
    // instead of keeping rows from the old inputs.
    updateList();
}

void SubjectiveViewerLogic::updateList()
{
    const QJsonArray all = m_questions ? m_questions->json().toArray() : QJsonArray();
    // Paper lists ignore both the source filter and the lesson grouping.
    if (!m_paperCode.isEmpty())
        m_list = paperNavigationList(all);
    else
        m_list = flattenGroupedRows(buildGroupedNodes(filterBySource(all, m_filter), m_lessonId));
    emit changed();
}

void SubjectiveViewerLogic::rebuildDetail()
{
    // After delete, the QPointer reads null. A malformed id therefore leaves no detail, and status
    // reports "error", not "loading".
    delete m_detail;
    if (!wellFormed(m_questionId))
        return;
    m_detail = new Query(subjectiveQuestionByIdQuery(m_questionId), this);
    connect(m_detail, &Query::changed, this, &SubjectiveViewerLogic::changed);
}

QJsonObject SubjectiveViewerLogic::detail() const
{
    return m_detail ? m_detail->json().toObject() : QJsonObject();
}

QStringList SubjectiveViewerLogic::availableLanguages() const
{
    const QJsonObject d = detail();
    QStringList out;
    // Checked in the order en, then np. A language is offered when any one of the three fields has
    // text in it.
    for (const QString &language : { QStringLiteral("en"), QStringLiteral("np") }) {
        if (hasText(d.value(QLatin1String("question_text")), language)
            || hasText(d.value(QLatin1String("answer_content_html")), language)
            || hasText(d.value(QLatin1String("answer_content")), language))
            out << language;
    }
    return out;
}

QString SubjectiveViewerLogic::viewLanguage() const
{
    // A language picked by the user wins over the interface language. resolveViewLanguage then
    // reconciles that choice with what the question offers.
    return resolveViewLanguage(
        availableLanguages(), m_appLanguage, m_chosenLanguage.isEmpty() ? m_appLanguage : m_chosenLanguage);
}

void SubjectiveViewerLogic::setViewLanguage(const QString &language)
{
    // The choice is kept even if the question has no text in it; viewLanguage decides what is
    // actually shown.
    if (language == m_chosenLanguage)
        return;
    m_chosenLanguage = language;
    emit changed();
}

QString SubjectiveViewerLogic::status() const
{
    // Tested first, so an empty or non-numeric id is an error even while nothing is loading.
    if (!wellFormed(m_questionId))
        return QStringLiteral("error");
    // Only a pending query with no data yet counts as loading; a pending refresh over data already
    // held falls through and can be "ready".
    if (!m_detail || (m_detail->isPending() && m_detail->json().isUndefined()))
        return QStringLiteral("loading");
    if (m_detail->isError() || !detail().contains(QLatin1String("id")))
        return QStringLiteral("error");
    return QStringLiteral("ready");
}

QString SubjectiveViewerLogic::errorMessage() const
{
    // An empty id skips this fixed text and falls through to the backend message or the generic
    // one.
    if (!m_questionId.isEmpty() && !wellFormed(m_questionId))
        return QString::fromLatin1(QUESTION_NOT_FOUND);
    if (m_detail) {
        if (const auto e = m_detail->errorValue(); e && !e->message.isEmpty())
            return e->message;
    }
    return pick(m_appLanguage, "Question not found.", "प्रश्न भेटिएन।");
}

int SubjectiveViewerLogic::currentIndex() const
{
    for (int i = 0; i < m_list.size(); ++i) {
        // The first matching row wins; -1 while the list is empty or does not hold the current
        // question.
        if (qid(m_list.at(i)) == m_questionId)
            return i;
    }
    return -1;
}

QString SubjectiveViewerLogic::title() const
{
    const int i = currentIndex();
    if (i < 0)
        return pick(m_appLanguage, "Subjective Question", "विषयगत प्रश्न");
    if (m_appLanguage == QLatin1String("np"))
        return QStringLiteral("प्रश्न %1 / %2").arg(i + 1).arg(m_list.size());
    return QStringLiteral("Question %1 of %2").arg(i + 1).arg(m_list.size());
}

QString SubjectiveViewerLogic::listTitle() const
{
    return pick(m_appLanguage, "Questions", "प्रश्नहरू");
}

QString SubjectiveViewerLogic::listTotal() const
{
    if (m_appLanguage == QLatin1String("np"))
        return QStringLiteral("जम्मा %1").arg(m_list.size());
    return QStringLiteral("%1 Total").arg(m_list.size());
}

QVariantList SubjectiveViewerLogic::entries() const
{
    const QString language = viewLanguage();
    QVariantList out;
    for (int i = 0; i < m_list.size(); ++i) {
        const QJsonObject q = m_list.at(i);
        // Badges use the interface language, while the question text below uses the view language.
        QString badges = sourceLabel(q.value(QLatin1String("source_type")).toString(), m_appLanguage);
        if (!q.value(QLatin1String("is_free")).toBool())
            badges += QLatin1Char(' ') + pick(m_appLanguage, "Locked", "लक गरिएको");
        badges += QLatin1Char(' ')
            + (q.value(QLatin1String("has_answer")).toBool() ? pick(m_appLanguage, "Ans", "उत्तर")
                                                             : pick(m_appLanguage, "Qn Only", "प्रश्न मात्र"));
        const double marks = q.value(QLatin1String("marks")).toDouble();
        // A zero or missing mark adds nothing; 2.5 becomes " • 2.5M". A free question with an
        // answer might read "Normal Ans • 5M".
        if (marks > 0)
            badges += QStringLiteral(" • %1M").arg(marks);
        const QString text = stripTags(
            convertSubjectiveText(frame::selectTranslation(q.value(QLatin1String("question_text")), language)));
        out << QVariantMap { { QStringLiteral("id"), qid(q) }, { QStringLiteral("position"), i + 1 },
            { QStringLiteral("text"), QStringLiteral("Q%1. %2").arg(i + 1).arg(text) },
            { QStringLiteral("badges"), badges }, { QStringLiteral("current"), qid(q) == m_questionId },
            { QStringLiteral("locked"), !q.value(QLatin1String("is_free")).toBool() } };
    }
    return out;
}

QString SubjectiveViewerLogic::previousId() const
{
    const int i = currentIndex();
    // Empty on the first row and when the current question is not in the list.
    return i > 0 ? qid(m_list.at(i - 1)) : QString();
}

QString SubjectiveViewerLogic::nextId() const
{
    const int i = currentIndex();
    // Empty on the last row and when the current question is not in the list.
    return i >= 0 && i + 1 < m_list.size() ? qid(m_list.at(i + 1)) : QString();
}

QString SubjectiveViewerLogic::html() const
{
    if (status() != QLatin1String("ready"))
        return {};
    const int i = currentIndex();
    // When the question is missing from the list, the page is numbered 1.
    return subjectiveAnswerHtml(detail(), i < 0 ? 1 : i + 1, viewLanguage());
}

QString SubjectiveViewerLogic::pathFor(const QString &questionId) const
{
    QUrlQuery query;
    const auto add = [&query](const char *key, const QString &value) {
        if (!value.isEmpty())
            query.addQueryItem(QLatin1String(key), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    add("questionId", questionId);
    add("lessonId", m_lessonId);
    // Paper lists ignore the filter, so it is left out of the address in paper mode.
    add("activeFilter", m_paperCode.isEmpty() ? m_filter : QString());
    add("paperCode", m_paperCode);
    // With course c, module m, question 42, lesson 7 and filter ALL, this gives
    // "/courses/c/modules/m/subjective-viewer?questionId=42&lessonId=7&activeFilter=ALL".
    return QStringLiteral("/courses/%1/modules/%2/subjective-viewer?").arg(m_courseId, m_moduleId)
        + query.toString(QUrl::FullyEncoded);
}
