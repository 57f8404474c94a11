/*
 * Builds the written-question list's view data from two queries. One query reads the lesson's
 * questions and is recreated whenever the course or lesson changes. The other reads reading
 * progress and is recreated only when the loaded question ids differ. Every property is computed
 * on read from the current query JSON, the filter and the language, so the queries' changed
 * signals and the setters only emit signals and QML reads again. The lesson navigation and the
 * paths depend only on the course tree passed in and the ids held here.
 */
#include "SubjectiveListLogic.h"

#include "BackendError.h"
#include "ContentQueries.h"
#include "CourseRecords.h"
#include "Localized.h"
#include "Hierarchy.h"
#include "ScreenRows.h"
#include "Query.h"
#include "Subjective.h"
#include "SubjectiveWords.h"

#include <QJSValue>
#include <QUrl>
#include <QUrlQuery>

using namespace korvana;
using namespace korvana::courses;
using namespace korvana::courses::content;
using namespace korvana::courses::subjective;

namespace korvana::courses::subjective {

// Any source type other than the two named ones, including an empty or unknown value, is labelled
// as normal.
QString sourceLabel(const QString &sourceType, const QString &language)
{
    if (sourceType == QLatin1String("PAST_EXAM"))
        return pick(language, "Old is Gold", "ओल्ड इज गोल्ड");
    if (sourceType == QLatin1String("GORKHAPATRA"))
        return pick(language, "Gorkhapatra", "गोरखापत्र");
    return pick(language, "Normal", "सामान्य");
}

// Only "ALL" has its own label; every other filter key is a source type and shares sourceLabel's
// words.
QString filterLabel(const QString &filter, const QString &language)
{
    if (filter == QLatin1String("ALL"))
        return pick(language, "All", "सबै");
    return sourceLabel(filter, language);
}

} // namespace korvana::courses::subjective

namespace {

// The chips appear in this order, and setFilter falls back to "ALL" for any value not in this
// list.
const QStringList &filters()
{
    static const QStringList all { QStringLiteral("ALL"), QStringLiteral("PAST_EXAM"), QStringLiteral("GORKHAPATRA"),
        QStringLiteral("NORMAL") };
    return all;
}

// Accepts only positive integer text: "12" passes, while "0", "-3", "abc" and "" fail, either
// because the result is not above zero or because ok stays false.
bool wellFormed(const QString &id)
{
    bool ok = false;
    return id.toLongLong(&ok) > 0 && ok;
}

QString qid(const QJsonObject &q)
{
    return idText(q.value(QLatin1String("id")));
}

// Depth-first search: each node is checked before its children, so the first match in document
// order wins, at any depth.
std::optional<QJsonObject> findNode(const QJsonArray &nodes, const QString &id)
{
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        if (nodeId(n) == id)
            return n;
        if (auto hit = findNode(childrenOf(n), id))
            return hit;
    }
    return std::nullopt;
}

// Values from QML may arrive wrapped as a QJSValue, so they are unwrapped to a plain variant
// before conversion to JSON.
QJsonValue courseJson(const QVariant &v)
{
    if (v.canConvert<QJSValue>())
        return QJsonValue::fromVariant(v.value<QJSValue>().toVariant());
    return QJsonValue::fromVariant(v);
}

} // namespace

SubjectiveListLogic::SubjectiveListLogic(QObject *parent)
    : QObject(parent)
{
}

SubjectiveListLogic::~SubjectiveListLogic() = default;

// A course change rebuilds the question query, and that rebuild also rebuilds the progress query.
void SubjectiveListLogic::setCourseId(const QString &id)
{
    if (id == m_courseId)
        return;
    m_courseId = id;
    rebuildQuestions();
    emit inputsChanged();
}

// The module id only feeds the viewer path, the lesson path and the navigation lookup, so no query
// is rebuilt.
void SubjectiveListLogic::setModuleId(const QString &id)
{
    if (id == m_moduleId)
        return;
    m_moduleId = id;
    emit inputsChanged();
}

void SubjectiveListLogic::setLessonId(const QString &id)
{
    if (id == m_lessonId)
        return;
    m_lessonId = id;
    rebuildQuestions();
    emit inputsChanged();
}

// Language changes every label and card text, so both signals fire.
void SubjectiveListLogic::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    emit inputsChanged();
    emit changed();
}

// Unknown filters become "ALL" before the comparison, so setting an unknown value while already on
// "ALL" emits nothing.
void SubjectiveListLogic::setFilter(const QString &filter)
{
    const QString f = filters().contains(filter) ? filter : QStringLiteral("ALL");
    if (f == m_filter)
        return;
    m_filter = f;
    emit inputsChanged();
    emit changed();
}

void SubjectiveListLogic::rebuildQuestions()
{
    // Deleting the old query first also removes its connections, so late answers for the previous
    // lesson cannot reach this object.
    delete m_questions;
    // A malformed id in the address names no lesson: an empty list, and no call.
    const bool valid = wellFormed(m_courseId) && wellFormed(m_lessonId);
    m_questions
        = new Query(subjectiveQuestionsQuery(valid ? m_courseId : QString(), valid ? m_lessonId : QString()), this);
    // Each answer of the question query can change the id list, so progress is checked again
    // before QML is told.
    connect(m_questions, &Query::changed, this, [this] {
        rebuildProgress();
        emit changed();
    });
    rebuildProgress();
    emit changed();
}

void SubjectiveListLogic::rebuildProgress()
{
    QStringList ids;
    for (const QJsonValue &v : questions())
        ids << qid(v.toObject());
    // The progress query is kept when the ids are unchanged, so a refetch of the same questions
    // does not restart the progress read. The first call always creates one because m_progress is
    // still null.
    if (m_progress && ids == m_progressIds)
        return;
    m_progressIds = ids;
    delete m_progress;
    // Read again each time the list is shown: a reading just filed may not have reached the cache yet.
    QueryOptions options = subjectiveReadingProgressQuery(ids);
    options.refetchOnMount = QueryOptions::OnMount::Always;
    m_progress = new Query(options, this);
    connect(m_progress, &Query::changed, this, &SubjectiveListLogic::changed);
}

QJsonArray SubjectiveListLogic::questions() const
{
    return m_questions ? m_questions->json().toArray() : QJsonArray();
}

QJsonObject SubjectiveListLogic::progress() const
{
    // A failed first read leaves the marks and totals at zero (a failed later one keeps what was read).
    return m_progress ? m_progress->json().toObject() : QJsonObject();
}

QString SubjectiveListLogic::status() const
{
    // Pending with no array means there is nothing to show yet. A query that is not enabled never
    // answers, so it is reported as empty instead of loading.
    if (!m_questions || (m_questions->isPending() && !m_questions->json().isArray()))
        return m_questions && !m_questions->enabled() ? QStringLiteral("empty") : QStringLiteral("loading");
    // An error counts only when no earlier array is held; with cached questions the list keeps
    // showing them.
    if (m_questions->isError() && !m_questions->json().isArray())
        return QStringLiteral("error");
    // Emptiness is judged after the source filter, so a lesson whose questions are all of other
    // sources shows as empty.
    return filterBySource(questions(), m_filter).isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
}

QString SubjectiveListLogic::errorMessage() const
{
    if (!m_questions)
        return {};
    const auto e = m_questions->errorValue();
    return e ? e->message : QString();
}

QVariantList SubjectiveListLogic::chips() const
{
    const QJsonArray all = questions();
    QVariantList out;
    for (const QString &f : filters()) {
        const int n = countBySource(all, f);
        // A source with no questions gets no chip, but "All" is kept even at zero. For example,
        // counts of 3 past-exam, 0 Gorkhapatra and 2 normal give chips for All, PAST_EXAM and
        // NORMAL, with texts like "Old is Gold (3)" in English.
        if (n == 0 && f != QLatin1String("ALL"))
            continue;
        const QString label = filterLabel(f, m_language);
        out << QVariantMap { { QStringLiteral("filter"), f }, { QStringLiteral("label"), label },
            { QStringLiteral("count"), n }, { QStringLiteral("text"), QStringLiteral("%1 (%2)").arg(label).arg(n) } };
    }
    return out;
}

bool SubjectiveListLogic::chipsVisible() const
{
    // Chips stay visible while loading and whenever the lesson has any question, even when the
    // current filter leaves the list empty, so the user can switch back.
    return status() == QLatin1String("loading") || !questions().isEmpty();
}

QVariantMap SubjectiveListLogic::card(const QJsonObject &q) const
{
    const QString text = frame::selectTranslation(q.value(QLatin1String("question_text")), m_language);
    // A "$" anywhere in the translated text also sets rich, so a question with math but no
    // has_math flag is still marked rich.
    const bool rich = q.value(QLatin1String("has_markdown")).toBool() || q.value(QLatin1String("has_math")).toBool()
        || text.contains(QLatin1Char('$'));
    const double marks = q.value(QLatin1String("marks")).toDouble();
    const QString breakdown = q.value(QLatin1String("marks_breakdown")).toString();
    // Only an explicit true is_free unlocks a question; a missing field counts as locked.
    const bool locked = !q.value(QLatin1String("is_free")).toBool();
    // Read state is looked up in the progress object by question id; a question absent there
    // counts as unread.
    const bool read = progress().value(qid(q)).toObject().value(QLatin1String("is_read")).toBool();
    const QString source = q.value(QLatin1String("source_type")).toString();
    const QString sourceName = q.value(QLatin1String("source_name")).toString();

    QVariantList tags;
    const auto tag = [&tags](const QString &name, const QString &label, const QString &tone) {
        tags << QVariantMap { { QStringLiteral("name"), name }, { QStringLiteral("text"), label },
            { QStringLiteral("tone"), tone } };
    };
    if (locked)
        tag(QStringLiteral("locked"), pick(m_language, "Locked", "लक गरिएको"), QStringLiteral("warning"));
    if (q.value(QLatin1String("has_answer")).toBool())
        tag(QStringLiteral("answer"), pick(m_language, "Ans", "उत्तर"), QStringLiteral("success"));
    else
        tag(QStringLiteral("answer"), pick(m_language, "Qn Only", "प्रश्न मात्र"), QStringLiteral("neutral"));
    tag(QStringLiteral("source"), sourceLabel(source, m_language), QStringLiteral("accent"));
    // Normal questions never get the source-name tag, and an empty name adds nothing.
    if (source != QLatin1String("NORMAL") && !sourceName.isEmpty())
        tag(QStringLiteral("sourceName"), QStringLiteral("• ") + sourceName, QStringLiteral("neutral"));
    if (read)
        tag(QStringLiteral("read"), pick(m_language, "Read", "पढिएको"), QStringLiteral("success"));

    // A question without marks carries none (an empty "[0M]" says nothing).
    QString marksText;
    if (marks > 0) {
        // Rich cards use the chip form of the marks, plain cards the suffix form trimmed of its
        // padding. The Nepali swap only touches the chip's " Marks" word.
        marksText = rich ? marksChip(marks, breakdown) : marksSuffix(marks, breakdown).trimmed();
        if (rich && m_language == QLatin1String("np"))
            marksText.replace(QStringLiteral(" Marks"), QStringLiteral(" अङ्क"));
    }
    return { { QStringLiteral("id"), qid(q) }, { QStringLiteral("text"), text },
        { QStringLiteral("content"), q.value(QLatin1String("question_text")).toVariant() },
        { QStringLiteral("rich"), rich }, { QStringLiteral("hasMath"), q.value(QLatin1String("has_math")).toBool() },
        { QStringLiteral("hasMarkdown"), q.value(QLatin1String("has_markdown")).toBool() },
        { QStringLiteral("marks"), marksText }, { QStringLiteral("locked"), locked }, { QStringLiteral("read"), read },
        { QStringLiteral("tags"), tags } };
}

QVariantList SubjectiveListLogic::rows() const
{
    // Grouping runs on the filtered list, so sections and linked groups hold only questions of the
    // current source.
    const QList<SubjectiveRow> grouped = buildGroupedNodes(filterBySource(questions(), m_filter), m_lessonId);
    QVariantList out;
    for (const SubjectiveRow &r : grouped) {
        if (r.kind == SubjectiveRow::Section) {
            QString title = r.section;
            // Only the default "General" title is translated. The key keeps the raw title, so it
            // stays the same in every language.
            if (title == QLatin1String("General") && m_language == QLatin1String("np"))
                title = QStringLiteral("सामान्य");
            out << QVariantMap { { QStringLiteral("kind"), QStringLiteral("section") },
                { QStringLiteral("title"), title }, { QStringLiteral("key"), QStringLiteral("section-") + r.section } };
            continue;
        }
        QVariantList children;
        for (const QJsonObject &c : r.group.children)
            children << card(c);
        const QVariantMap parent = card(r.group.parent);
        // Group and standalone rows use the parent card's id as their key.
        out << QVariantMap { { QStringLiteral("kind"),
                                 r.kind == SubjectiveRow::Group ? QStringLiteral("group")
                                                                : QStringLiteral("standalone") },
            { QStringLiteral("number"), r.number }, { QStringLiteral("question"), parent },
            { QStringLiteral("children"), children }, { QStringLiteral("key"), parent.value(QStringLiteral("id")) } };
    }
    return out;
}

int SubjectiveListLogic::readCount() const
{
    int n = 0;
    const QJsonObject p = progress();
    // Counts every entry whose is_read is true across the whole progress object, whatever the
    // current filter.
    for (auto it = p.begin(); it != p.end(); ++it)
        n += it.value().toObject().value(QLatin1String("is_read")).toBool() ? 1 : 0;
    return n;
}

QString SubjectiveListLogic::readingTime() const
{
    qint64 seconds = 0;
    const QJsonObject p = progress();
    for (auto it = p.begin(); it != p.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        if (e.value(QLatin1String("is_read")).toBool())
            seconds += qint64(e.value(QLatin1String("total_reading_time_seconds")).toDouble());
    }
    return formatReadingTime(seconds);
}

QString SubjectiveListLogic::emptyText() const
{
    return pick(m_language, "No questions found for the selected filter.", "छानिएको फिल्टरमा कुनै प्रश्न भेटिएन।");
}

QString SubjectiveListLogic::viewerPath(const QString &questionId) const
{
    for (const QJsonValue &v : questions()) {
        const QJsonObject q = v.toObject();
        if (qid(q) != questionId)
            continue;
        if (!q.value(QLatin1String("is_free")).toBool())
            return {};
        QUrlQuery query;
        const auto add = [&query](const char *key, const QString &value) {
            query.addQueryItem(QLatin1String(key), QString::fromUtf8(QUrl::toPercentEncoding(value)));
        };
        add("questionId", questionId);
        add("lessonId", m_lessonId);
        add("activeFilter", m_filter);
        return QStringLiteral("/courses/%1/modules/%2/subjective-viewer?").arg(m_courseId, m_moduleId)
            + query.toString(QUrl::FullyEncoded);
    }
    // A question id that is not in the loaded list also gives an empty path.
    return {};
}

void SubjectiveListLogic::refreshProgress()
{
    // With no ids the progress query has nothing to read, so no refetch is issued.
    if (m_progress && !m_progressIds.isEmpty())
        m_progress->refetch();
}

void SubjectiveListLogic::retry()
{
    // Progress follows on its own: the changed handler rebuilds it once the refetched ids differ.
    if (m_questions)
        m_questions->refetch();
}

QVariantMap SubjectiveListLogic::lessonNavigation(const QVariant &course, const QString &lessonNodeId) const
{
    const QJsonObject c = courseJson(course).toObject();
    const auto module = findNode(childrenOf(c), m_moduleId);
    // A module missing from the tree yields found false and a hidden footer, with no outline.
    if (!module)
        return { { QStringLiteral("found"), false }, { QStringLiteral("footerVisible"), false } };
    const auto title = [this](const QJsonObject &n) {
        return frame::selectTranslation(n.value(QLatin1String("title")), m_language);
    };
    // is_accessible defaults to true, so only an explicit false locks a lesson.
    const auto locked = [](const QJsonObject &n) { return !n.value(QLatin1String("is_accessible")).toBool(true); };
    QVariantList outline;
    for (const OutlineRow &r : lessonOutlineRows(childrenOf(*module))) {
        // Heading rows are never locked; only lesson rows take their node's access flag.
        outline << QVariantMap { { QStringLiteral("heading"), r.heading }, { QStringLiteral("level"), r.level },
            { QStringLiteral("id"), nodeId(r.node) }, { QStringLiteral("entityId"), lessonEntityId(r.node) },
            { QStringLiteral("title"), title(r.node) }, { QStringLiteral("locked"), !r.heading && locked(r.node) },
            { QStringLiteral("current"), nodeId(r.node) == lessonNodeId } };
    }
    const QList<QJsonObject> lessons = moduleLessons(*module);
    int at = -1;
    // The loop keeps the last match, and at stays -1 when the current lesson is not among the
    // module's lessons.
    for (int i = 0; i < lessons.size(); ++i) {
        if (nodeId(lessons.at(i)) == lessonNodeId)
            at = i;
    }
    const auto neighbour = [&](int i, bool previous) {
        // An out-of-range neighbour, or any neighbour when the current lesson was not found,
        // becomes a disabled placeholder with a start or end caption and exists set to false.
        if (at < 0 || i < 0 || i >= lessons.size()) {
            return QVariantMap { { QStringLiteral("caption"),
                                     previous ? pick(m_language, "Start of Module", "मोड्युलको सुरु")
                                              : pick(m_language, "End of Module", "मोड्युलको अन्त्य") },
                { QStringLiteral("title"),
                    previous ? pick(m_language, "First Lesson", "पहिलो पाठ")
                             : pick(m_language, "Last Lesson", "अन्तिम पाठ") },
                { QStringLiteral("enabled"), false }, { QStringLiteral("exists"), false } };
        }
        const QJsonObject n = lessons.at(i);
        return QVariantMap { { QStringLiteral("caption"),
                                 previous ? pick(m_language, "Previous Lesson", "अघिल्लो पाठ")
                                          : pick(m_language, "Next Lesson", "अर्को पाठ") },
            { QStringLiteral("title"), title(n) }, { QStringLiteral("id"), nodeId(n) },
            { QStringLiteral("entityId"), lessonEntityId(n) }, { QStringLiteral("enabled"), !locked(n) },
            { QStringLiteral("exists"), true } };
    };
    // With lessons A, B and C and the current one B (at 1), previous is A and next is C. On A,
    // previous is the "Start of Module" placeholder.
    const QVariantMap previous = neighbour(at - 1, true);
    const QVariantMap next = neighbour(at + 1, false);
    // The footer shows when either neighbour exists, so a module with a single lesson hides it.
    return { { QStringLiteral("found"), true }, { QStringLiteral("outline"), outline },
        { QStringLiteral("previous"), previous }, { QStringLiteral("next"), next },
        { QStringLiteral("footerVisible"),
            previous.value(QStringLiteral("exists")).toBool() || next.value(QStringLiteral("exists")).toBool() } };
}

QString SubjectiveListLogic::lessonPath(
    const QString &lessonNodeId, const QString &entityId, const QString &title) const
{
    return subjectivePath({ m_courseId, m_moduleId, lessonNodeId, entityId, title });
}
