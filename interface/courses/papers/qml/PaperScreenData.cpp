/*
 * Backs the past-question and course screens in QML with four objects. PaperScreenData owns one
 * cached Query per data set and recreates all of them whenever the course, paper code or wanted
 * extras change. It turns the queries' current answers into screen rows through the papers
 * helpers, locking rows by course access, and re-signals access whenever the enrollment query or
 * the session changes. CourseVoteLogic reads the coming-soon list and sends one vote toggle at a
 * time through a coroutine. CourseNoticeBoard filters one course's notices by position and style
 * against a notice memory shared by the whole program, and PaperContent only forwards to helpers
 * that need no query.
 */
#include "PaperScreenData.h"

#include "AccessRules.h"
#include "AuthProvider.h"
#include "BackendError.h"
#include "ContentQueries.h"
#include "CourseQueries.h"
#include "CourseRecords.h"
#include "FrameServices.h"
#include "Localized.h"
#include "Notices.h"
#include "PaperScreens.h"
#include "ScreenRows.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

using namespace korvana;
using namespace korvana::courses;

namespace {

// Values from QML may arrive as QJSValue. Unwrapping them to a QVariant first lets
// QJsonValue::fromVariant see JS objects and arrays as maps and lists.
QJsonValue json(const QVariant &v)
{
    if (v.canConvert<QJSValue>())
        return QJsonValue::fromVariant(v.value<QJSValue>().toVariant());
    return QJsonValue::fromVariant(v);
}

// Ids are compared as text, so a string id matches a numeric JSON id; for example, 42 becomes
// "42".
QString idString(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QString::number(v.toInteger());
}

} // namespace

// ---- PaperScreenData

PaperScreenData::PaperScreenData(QObject *parent)
    : QObject(parent)
    , m_enrollment(new Query(enrollmentDetailsQuery(), this))
{
    // Access is computed on each read from the enrollment query and the session, so a change in
    // either must re-notify the three access properties.
    connect(m_enrollment, &Query::changed, this, &PaperScreenData::accessChanged);
    connect(&useSession(), &AuthProvider::changed, this, &PaperScreenData::accessChanged);
}

// Each setter ignores an unchanged value, so the queries are not thrown away and fetched again for
// nothing. Any real change rebuilds all of them.
void PaperScreenData::setWantsNotes(bool on)
{
    if (on == m_wantsNotes)
        return;
    m_wantsNotes = on;
    rebuild();
}

void PaperScreenData::setWantsStats(bool on)
{
    if (on == m_wantsStats)
        return;
    m_wantsStats = on;
    rebuild();
}

void PaperScreenData::setCourseId(const QString &id)
{
    if (id == m_courseId)
        return;
    m_courseId = id;
    rebuild();
}

void PaperScreenData::setPaperCode(const QString &code)
{
    if (code == m_paperCode)
        return;
    m_paperCode = code;
    rebuild();
}

// Replaces every query at once, not only the affected one. Deleting through the QPointers nulls
// them, so a query that is not recreated below stays null, and its getter and row methods return
// empty values. With an empty course id nothing is created; notes, stats and the paper's questions
// appear only when wanted or when a paper code is set.
void PaperScreenData::rebuild()
{
    delete m_counts;
    delete m_papers;
    delete m_notes;
    delete m_paperQuestions;
    delete m_stats;
    if (!m_courseId.isEmpty()) {
        m_counts = new Query(content::pastQuestionCountsQuery(m_courseId), this);
        m_papers = new Query(content::pastPapersQuery(m_courseId), this);
        if (m_wantsNotes)
            m_notes = new Query(content::pastQuestionNotesQuery(m_courseId), this);
        if (m_wantsStats)
            m_stats = new Query(courseStatsQuery(m_courseId), this);
        if (!m_paperCode.isEmpty())
            m_paperQuestions = new Query(content::subjectiveQuestionsByPaperQuery(m_courseId, m_paperCode), this);
    }
    // One signal covers the five query properties and the inputs, so QML rebinds all of them after
    // a rebuild.
    emit queriesChanged();
}

namespace {

// Rule 6 for the course: admin or a valid enrollment; loading while either loads.
AccessState courseAccess(const Query &enrollment, const QString &courseId)
{
    // session.profile() is read only when a profile exists; otherwise the admin rule gets nullopt
    // together with the session's loading flag.
    const AuthProvider &session = useSession();
    const AccessState admin
        = adminFromProfile(session.hasProfile() ? std::optional(session.profile()) : std::nullopt, session.isLoading());
    // Enrollment rows are matched against this course id. The query's pending flag makes the
    // enrolled part loading rather than absent.
    const AccessState enrolled = enrolledFromRows(
        EnrollmentRecord::listFromJson(enrollment.json()), QJsonValue(courseId), enrollment.isPending());
    return contentAccess(admin, enrolled);
}

} // namespace

// Both accessors recompute the whole rule on each call, so there is no cached access state to keep
// in step.
bool PaperScreenData::accessLoading() const
{
    return courseAccess(*m_enrollment, m_courseId).isLoading;
}

bool PaperScreenData::accessHeld() const
{
    return courseAccess(*m_enrollment, m_courseId).value;
}

void PaperScreenData::toggle(const QString &key)
{
    // QSet::remove reports whether the key was present, so one call flips it: an open key closes
    // and a closed key opens.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    emit expandedChanged();
}

QVariantMap PaperScreenData::block() const
{
    // Stays empty until both the counts and papers queries exist, that is, until a course id is
    // set.
    if (!m_counts || !m_papers)
        return {};
    return papers::pastQuestionsBlock(m_counts->json().toObject(), m_papers->json().toArray());
}

QVariantList PaperScreenData::treeRows() const
{
    if (!m_papers)
        return {};
    // accessLocked is true only once access is known and not held, so rows are drawn unlocked
    // while access still loads.
    return papers::paperTreeRows(m_papers->json().toArray(), m_expanded, accessLocked());
}

QVariantList PaperScreenData::categories() const
{
    return m_counts ? papers::categoryCards(m_counts->json().toObject()) : QVariantList();
}

QVariantList PaperScreenData::tiles(const QString &language) const
{
    // Empty unless wantsNotes caused rebuild to create the notes query.
    return m_notes ? papers::analysisTiles(m_notes->json().toArray(), language, accessLocked()) : QVariantList();
}

QVariantMap PaperScreenData::paper(const QString &titleParam) const
{
    // Loading covers both the time before any course is set and a pending fetch. paperScreen still
    // receives an empty array then, so the screen always gets a map to bind to.
    const bool loading = !m_papers || m_papers->isPending();
    return papers::paperScreen(m_papers ? m_papers->json().toArray() : QJsonArray(), m_paperCode, titleParam, loading);
}

QVariantList PaperScreenData::writtenRows(const QString &language) const
{
    if (!m_paperQuestions)
        return {};
    // Needs both the course id and the paper code, since rebuild creates this query only when both
    // are set.
    return papers::writtenPaperRows(
        m_paperQuestions->json().toArray(), m_courseId, m_paperCode, accessLocked(), language);
}

QString PaperScreenData::objectivePath(const QString &screen, const QString &title, int objectiveCount) const
{
    return papers::objectivePaperPath(screen, m_courseId, m_paperCode, title, objectiveCount);
}

// Takes the paper code as an argument rather than using m_paperCode, so the tree can link to any
// paper of the course.
QString PaperScreenData::paperPath(const QString &paperCode, const QString &title) const
{
    return papers::paperPath(m_courseId, paperCode, title);
}

QVariantMap PaperScreenData::categoryOverview(
    const QString &param, const QString &name, int count, const QString &language) const
{
    // Only the past count is set, so the overview builds its past-question form. The course id
    // also serves as the lesson id in the target.
    content::LessonCounts counts;
    counts.past = count;
    const content::LessonTarget target { m_courseId, QString(), QString(), m_courseId, name };
    QVariantMap overview = content::lessonOverview(counts, QStringLiteral("past"), true, target, language);
    QVariantList sections = overview.value(QStringLiteral("sections")).toList();
    // Built with a leading '&', which is swapped for '?' when the path has no query string. For
    // example, with param "category" and name "Old papers", "/read" becomes
    // "/read?category=Old%20papers" and "/read?x=1" becomes "/read?x=1&category=Old%20papers".
    const QString extra
        = QLatin1Char('&') + param + QLatin1Char('=') + QString::fromUtf8(QUrl::toPercentEncoding(name));
    // The nested maps are copies, so each entry is changed and written back into its list, and
    // each list back into its section and the overview. Entries without a path are left as they
    // are.
    for (QVariant &sv : sections) {
        QVariantMap section = sv.toMap();
        QVariantList entries = section.value(QStringLiteral("entries")).toList();
        for (QVariant &ev : entries) {
            QVariantMap entry = ev.toMap();
            const QString path = entry.value(QStringLiteral("path")).toString();
            if (!path.isEmpty())
                entry.insert(QStringLiteral("path"),
                    path + (path.contains(QLatin1Char('?')) ? extra : QLatin1Char('?') + extra.mid(1)));
            ev = entry;
        }
        section.insert(QStringLiteral("entries"), entries);
        sv = section;
    }
    overview.insert(QStringLiteral("sections"), sections);
    return overview;
}

// ---- CourseVoteLogic

CourseVoteLogic::CourseVoteLogic(QObject *parent)
    : QObject(parent)
    , m_list(new Query(comingSoonCoursesQuery(), this))
{
    // All properties share this one signal, so any change to the list makes QML re-read every one
    // of them.
    connect(m_list, &Query::changed, this, &CourseVoteLogic::changed);
}

QVariantMap CourseVoteLogic::section() const
{
    // Recomputed from the list on every read; rows, voted and inList each call it afresh.
    return papers::voteSection(m_list->json().toArray(), m_courseId, m_language);
}

bool CourseVoteLogic::loading() const
{
    return m_list->isPending();
}

bool CourseVoteLogic::hasCourses() const
{
    return !m_list->json().toArray().isEmpty();
}

QVariantList CourseVoteLogic::rows() const
{
    return section().value(QStringLiteral("rows")).toList();
}

bool CourseVoteLogic::voted() const
{
    return section().value(QStringLiteral("voted")).toBool();
}

bool CourseVoteLogic::inList() const
{
    return section().value(QStringLiteral("inList")).toBool();
}

void CourseVoteLogic::toggle()
{
    if (m_busy)
        return;
    QJsonValue id;
    bool hasVoted = false;
    // The loop does not stop at a match, so with duplicate ids the last one decides. The raw id is
    // kept so the vote call receives it in its original JSON type.
    for (const QJsonValue &v : m_list->json().toArray()) {
        const QJsonObject c = v.toObject();
        if (idString(c.value(QLatin1String("id"))) == m_courseId) {
            id = c.value(QLatin1String("id"));
            hasVoted = c.value(QLatin1String("user_has_voted")).toBool();
        }
    }
    // An undefined id means the course is not in the coming-soon list, so nothing is sent.
    if (id.isUndefined())
        return;
    // busy is set and announced before the call so the screen can disable its control; a second
    // toggle in the meantime returns at the top.
    m_busy = true;
    emit changed();
    // The lambda captures nothing and takes its arguments by value, so they live in the coroutine
    // frame after toggle returns. self is a QPointer, so an object destroyed during the await is
    // detected and left untouched.
    [](QPointer<CourseVoteLogic> self, QJsonValue id, bool hasVoted) -> QCoro::Task<void> {
        QString error;
        // Both error kinds are turned into one message string for the failed signal.
        try {
            co_await toggleCourseVote(id, hasVoted);
        } catch (const BackendError &e) {
            error = e.message;
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self)
            co_return;
        // busy is cleared and announced before failed is emitted, so a handler that retries is not
        // turned away.
        self->m_busy = false;
        emit self->changed();
        if (!error.isEmpty())
            emit self->failed(error);
    }(this, id, hasVoted);
}

// ---- CourseNoticeBoard

namespace {

// One function-local static, created on first use over the app's key-value store and shared by
// every CourseNoticeBoard.
content::NoticeMemory &noticeMemory()
{
    static content::NoticeMemory memory(&frame::appKeyValueStore());
    return memory;
}

} // namespace

CourseNoticeBoard::CourseNoticeBoard(QObject *parent)
    : QObject(parent)
{
    // changed fires for both courseId and language. The query's key ends with the course id, so a
    // change of language alone keeps the current query. Until a property is first written there is
    // no query, and list() is empty.
    connect(this, &CourseNoticeBoard::changed, this, [this] {
        if (m_query && m_query->options().key.last().toString() == m_courseId)
            return;
        // The old query is replaced, and queryChanged tells QML that notices and every list
        // derived from it are new.
        delete m_query;
        m_query = new Query(courseNoticesQuery(m_courseId), this);
        connect(m_query, &Query::changed, this, &CourseNoticeBoard::queryChanged);
        emit queryChanged();
    });
}

QJsonArray CourseNoticeBoard::list() const
{
    return m_query ? m_query->json().toArray() : QJsonArray();
}

QJsonObject CourseNoticeBoard::at(int index) const
{
    return list().at(index).toObject();
}

QVariantList CourseNoticeBoard::banners(const QString &position) const
{
    QVariantList out;
    const QJsonArray all = list();
    // The index is the notice's position in the full list, not in the output, so closeBanner can
    // find the same notice again through at().
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject n = all.at(i).toObject();
        // A banner shows only when it is active, at this position, in banner style, and still
        // visible for this course in the notice memory.
        if (!n.value(QLatin1String("is_active")).toBool() || n.value(QLatin1String("position")).toString() != position
            || n.value(QLatin1String("display_style")).toString() != QLatin1String("banner")
            || !noticeMemory().bannerVisible(n, m_courseId))
            continue;
        // The tone passes the type through except that "error" becomes "danger". Icons are mapped
        // for warning, error and success, and any other type gets "info".
        const QString type = content::noticeType(n);
        out << QVariantMap { { QStringLiteral("index"), i },
            { QStringLiteral("key"), content::noticeDismissalKey(n, m_courseId, QStringLiteral("banner")) },
            { QStringLiteral("title"), content::bannerTitle(n, m_language) },
            { QStringLiteral("message"), frame::selectTranslation(n.value(QLatin1String("message")), m_language) },
            { QStringLiteral("tone"), type == QLatin1String("error") ? QStringLiteral("danger") : type },
            { QStringLiteral("icon"),
                type == QLatin1String("warning")       ? QStringLiteral("triangle-alert")
                    : type == QLatin1String("error")   ? QStringLiteral("circle-alert")
                    : type == QLatin1String("success") ? QStringLiteral("circle-check")
                                                       : QStringLiteral("info") },
            { QStringLiteral("dismissible"), n.value(QLatin1String("dismissible")).toBool() } };
    }
    return out;
}

void CourseNoticeBoard::closeBanner(int index)
{
    noticeMemory().closeBanner(at(index), m_courseId);
    // The notice data is unchanged, so queryChanged is emitted by hand to make QML re-read the
    // banners and modals.
    emit queryChanged();
}

// Not const, because takeToast is the call through which the notice memory records a toast. Call
// it only when the toasts are about to be shown.
QVariantList CourseNoticeBoard::takeToasts(const QString &position)
{
    QVariantList out;
    const QJsonArray all = list();
    for (const QJsonValue &v : all) {
        const QJsonObject n = v.toObject();
        if (!n.value(QLatin1String("is_active")).toBool() || n.value(QLatin1String("position")).toString() != position
            || n.value(QLatin1String("display_style")).toString() != QLatin1String("toast")
            || !noticeMemory().takeToast(n, m_courseId))
            continue;
        out << QVariantMap { { QStringLiteral("title"), content::toastTitle(n, m_language) },
            { QStringLiteral("message"), frame::selectTranslation(n.value(QLatin1String("message")), m_language) },
            { QStringLiteral("tone"), content::toastTone(n) },
            { QStringLiteral("durationMs"), content::toastDurationMs(n) } };
    }
    return out;
}

QVariantList CourseNoticeBoard::modals(const QString &position) const
{
    QVariantList out;
    const QJsonArray all = list();
    // Uses the same filter as banners but with modal style and modalVisible. The index again
    // points into the full list, for readLater and neverAgain.
    for (int i = 0; i < all.size(); ++i) {
        const QJsonObject n = all.at(i).toObject();
        if (!n.value(QLatin1String("is_active")).toBool() || n.value(QLatin1String("position")).toString() != position
            || n.value(QLatin1String("display_style")).toString() != QLatin1String("modal")
            || !noticeMemory().modalVisible(n, m_courseId))
            continue;
        out << QVariantMap { { QStringLiteral("index"), i },
            { QStringLiteral("title"), frame::selectTranslation(n.value(QLatin1String("title")), m_language) },
            { QStringLiteral("message"), frame::selectTranslation(n.value(QLatin1String("message")), m_language) },
            { QStringLiteral("dismissible"), n.value(QLatin1String("dismissible")).toBool() } };
    }
    return out;
}

void CourseNoticeBoard::readLater(int index)
{
    // Emits queryChanged for the same reason as closeBanner; neverAgain does the same.
    noticeMemory().readLater(at(index), m_courseId);
    emit queryChanged();
}

void CourseNoticeBoard::neverAgain(int index)
{
    noticeMemory().neverAgain(at(index), m_courseId);
    emit queryChanged();
}

// ---- PaperContent

QVariantMap PaperContent::courseInfo(const QVariant &course, const QVariant &stats, const QString &language) const
{
    // The course and stats come from QML, hence the json() unwrapping before each is turned into
    // an object.
    return papers::courseInfo(json(course).toObject(), json(stats).toObject(), language);
}

QString PaperContent::text(const QString &key, const QString &language) const
{
    return papers::text(key, language);
}
