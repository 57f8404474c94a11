/*
 * Drives the note screen. It loads one note's content, the sibling notes of its lesson and the
 * surrounding course module, and from them computes the previous and next targets the footer
 * shows. All data comes through the injected Sources functions, which programSources wires to the
 * query client and the course store. A change of parameters fans out to loadNote, loadSiblings and
 * refreshCourse. Each asynchronous load carries a generation number, so an answer that arrives
 * after newer parameters is dropped, and each completed load or parameter change ends in
 * recompute, which emits changed and schedules prefetching. NoteNavigator makes the moves and
 * feeds committed parameters back through applyParams.
 */
#include "NoteViewer.h"

#include "ContentQueries.h"
#include "CourseServices.h"
#include "CourseStore.h"
#include "Hierarchy.h"
#include "Localized.h"
#include "QueryClient.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

#include <functional>

using namespace korvana;
using namespace korvana::courses::content;

namespace {

QString localized(const QJsonValue &v, const QString &language)
{
    return frame::selectTranslation(v, language);
}

// The node with this id anywhere under `nodes`.
QJsonObject findNode(const QJsonArray &nodes, const QString &id)
{
    // Depth first in array order, checking each node before its children. The first match wins,
    // and an empty object means no match.
    for (const QJsonValue &v : nodes) {
        const QJsonObject n = v.toObject();
        if (nodeId(n) == id)
            return n;
        const QJsonObject inner = findNode(childrenOf(n), id);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

// Gives the strings for targetMap's kind field; None gives "none".
QString kindName(NoteTarget::Kind kind)
{
    switch (kind) {
    case NoteTarget::Sibling:
        return QStringLiteral("sibling");
    case NoteTarget::Lesson:
        return QStringLiteral("lesson");
    case NoteTarget::Chapter:
        return QStringLiteral("chapter");
    case NoteTarget::None:
        break;
    }
    return QStringLiteral("none");
}

} // namespace

NoteViewer::Sources NoteViewer::programSources()
{
    Sources s;
    // Fetching and the cached read use the same noteHtmlQuery key, so a prefetched note is found
    // by cachedNote.
    s.note
        = [](QString id) -> QCoro::Task<QJsonValue> { co_return co_await queryClient().fetchQuery(noteHtmlQuery(id)); };
    s.cachedNote = [](QString id) -> std::optional<QJsonValue> {
        const QJsonValue v = queryClient().getQueryData(noteHtmlQuery(id).key);
        // Undefined marks a key absent from the cache. Any other cached value is returned, and
        // loadNote accepts only objects.
        if (v.isUndefined())
            return std::nullopt;
        return v;
    };
    s.siblings = [](QString entity) -> QCoro::Task<QJsonArray> {
        const QJsonValue v = co_await queryClient().fetchQuery(siblingNotesQuery(entity));
        co_return v.toArray();
    };
    s.lessonNotes = [](QString entity) -> QCoro::Task<QJsonArray> {
        const QJsonValue v = co_await queryClient().fetchQuery(lessonResourcesQuery(entity));
        co_return v.toArray();
    };
    // Through the query cache: a failure reaches the jump, which reports it.
    s.prefetch = [](QString id) -> QCoro::Task<void> { co_await queryClient().fetchQuery(noteHtmlQuery(id)); };
    // Only a course whose store entry succeeded yields data. A missing, loading or failed entry
    // gives an empty object, which makes refreshCourse ask for a load.
    s.course = [](QString courseId) {
        const courses::CourseEntry *e = courses::useCourseStore().courseById(courseId);
        return e && e->status == QLatin1String("success") ? e->data : QJsonObject();
    };
    s.loadCourse = [](QString courseId) { courses::useCourseStore().fetchCourseData(courseId); };
    return s;
}

NoteViewer::NoteViewer(QObject *parent)
    : NoteViewer(programSources(), parent)
{
    // Only this constructor listens to the store, so a course that finishes loading after
    // refreshCourse requested it is picked up here. A viewer built from other sources gets no such
    // refresh.
    connect(&courses::useCourseStore(), &courses::CourseStore::changed, this, [this](const QString &courseId) {
        if (courseId == m_params.courseId)
            refreshCourse();
    });
}

NoteViewer::NoteViewer(Sources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_transition(new NoteTransitionController(this))
{
    // The commit callback runs when the navigator settles on new parameters: they are applied as a
    // commit and the matching address is emitted through navigate.
    m_navigator = new NoteNavigator(
        m_transition, m_sources.lessonNotes, m_sources.prefetch,
        [this](const NoteParams &p) {
            applyParams(p, true);
            emit navigate(noteUrl(p));
        },
        this);
    // Passes the starting application language before any setAppLanguage call.
    m_navigator->setLanguage(m_appLanguage);
    connect(m_transition, &NoteTransitionController::changed, this, &NoteViewer::changed);
    connect(m_navigator, &NoteNavigator::loadingLessonChanged, this, &NoteViewer::changed);
}

bool NoteViewer::isWellFormedId(const QString &id)
{
    // One to eighteen digits without a leading zero: "42" passes, while "0", "042", "abc" and a
    // 19-digit string fail.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    return digits.match(id).hasMatch();
}

QString NoteViewer::noteUrl(const NoteParams &p)
{
    QUrlQuery query;
    // Empty values are left out, so id "12" with only courseId "7" set gives
    // "/notes/12?courseId=7".
    auto put = [&query](const char *key, const QString &value) {
        if (!value.isEmpty())
            query.addQueryItem(QString::fromLatin1(key), QString::fromUtf8(QUrl::toPercentEncoding(value)));
    };
    put("title", p.title);
    put("courseId", p.courseId);
    put("moduleId", p.moduleId);
    put("lessonNodeId", p.lessonNodeId);
    put("lessonEntityId", p.lessonEntityId);
    put("lessonTitle", p.lessonTitle);
    const QString q = query.toString(QUrl::FullyEncoded);
    return QStringLiteral("/notes/") + QString::fromUtf8(QUrl::toPercentEncoding(p.id))
        + (q.isEmpty() ? QString() : QStringLiteral("?") + q);
}

void NoteViewer::setParams(const QVariantMap &params)
{
    applyParams(NoteParams::fromMap(params), false);
}

void NoteViewer::applyParams(const NoteParams &params, bool fromCommit)
{
    Q_UNUSED(fromCommit)
    if (params == m_params && (m_note || m_failed))
        return;
    const NoteParams before = m_params;
    m_params = params;
    emit paramsChanged();
    // The note reloads when its id changes or nothing has arrived yet. Siblings reload when the
    // lesson entity changes or the last fetch was for another entity. The course is reread when
    // the course or module changes.
    if (before.id != params.id || !(m_note || m_failed))
        loadNote();
    if (before.lessonEntityId != params.lessonEntityId || m_siblingsFor != params.lessonEntityId)
        loadSiblings();
    if (before.courseId != params.courseId || before.moduleId != params.moduleId)
        refreshCourse();
    recompute();
}

void NoteViewer::setAppLanguage(const QString &language)
{
    if (language.isEmpty() || language == m_appLanguage)
        return;
    m_appLanguage = language;
    m_navigator->setLanguage(language);
    // The view language follows only when the note has it.
    m_viewLanguage = resolveViewLanguage(availableLanguages(), m_appLanguage, language);
    recompute();
}

QString NoteViewer::status() const
{
    if (m_failed)
        return QStringLiteral("error");
    return m_note ? QStringLiteral("ready") : QStringLiteral("loading");
}

QString NoteViewer::title() const
{
    return m_params.title.isEmpty() ? QStringLiteral("Note") : m_params.title;
}

QStringList NoteViewer::availableLanguages() const
{
    return m_note ? QStringList(m_note->content.keys()) : QStringList();
}

void NoteViewer::setViewLanguage(const QString &language)
{
    if (!availableLanguages().contains(language) || language == m_viewLanguage)
        return;
    m_viewLanguage = language;
    emit changed();
}

QString NoteViewer::pageHtml() const
{
    return m_note ? noteTextFor(*m_note, m_viewLanguage) : QString();
}

bool NoteViewer::showFooter() const
{
    return !m_params.lessonNodeId.isEmpty() || !m_params.lessonEntityId.isEmpty() || !m_params.id.isEmpty();
}

QString NoteViewer::loadingLessonId() const
{
    return m_navigator->loadingLessonId();
}

void NoteViewer::loadNote()
{
    // The generation is bumped before every exit, so an answer still on its way for an earlier id
    // is discarded even when this call fails early or hits the cache.
    const int generation = ++m_noteGeneration;
    const QString id = m_params.id;
    m_failed = false;
    if (!isWellFormedId(id)) {
        // Nothing to ask the service: an address like /notes/abc names no note.
        m_note.reset();
        m_failed = true;
        emit changed();
        return;
    }
    // A cached object is shown at once without a request. The view language is resolved again
    // because the new note may lack the current one.
    if (const std::optional<QJsonValue> cached = m_sources.cachedNote(id); cached && cached->isObject()) {
        m_note = NoteContent::fromJson(cached->toObject());
        m_viewLanguage = resolveViewLanguage(availableLanguages(), m_appLanguage, m_viewLanguage);
        emit changed();
        return;
    }
    // While another note loads, the one shown stays (keepPreviousData).
    emit changed();
    // The coroutine takes a QPointer plus copies of the id and generation, since it outlives this
    // call. After the await it stops if the viewer is gone or a newer load has started.
    [](QPointer<NoteViewer> self, int generation, QString id) -> QCoro::Task<void> {
        QJsonValue answer;
        bool failed = false;
        try {
            answer = co_await self->m_sources.note(id);
        } catch (...) {
            failed = true;
        }
        if (!self || generation != self->m_noteGeneration)
            co_return;
        // A thrown fetch and a non-object answer both clear the note and show the error state.
        if (failed || !answer.isObject()) {
            self->m_note.reset();
            self->m_failed = true;
        } else {
            self->m_note = NoteContent::fromJson(answer.toObject());
            self->m_viewLanguage
                = resolveViewLanguage(self->availableLanguages(), self->m_appLanguage, self->m_viewLanguage);
        }
        self->recompute();
    }(this, generation, id);
}

void NoteViewer::loadSiblings()
{
    const int generation = ++m_siblingGeneration;
    // Recorded before fetching, so applyParams does not start a second fetch for the same entity
    // while this one runs.
    m_siblingsFor = m_params.lessonEntityId;
    const QString entity = m_params.lessonEntityId;
    // No lesson entity means no siblings; recompute is left to the caller.
    if (entity.isEmpty()) {
        m_siblings = {};
        return;
    }
    [](QPointer<NoteViewer> self, int generation, QString entity) -> QCoro::Task<void> {
        QJsonArray siblings;
        try {
            siblings = co_await self->m_sources.siblings(entity);
        } catch (...) {
            // Logged by the read; without siblings the footer offers lessons and chapters.
        }
        if (!self || generation != self->m_siblingGeneration)
            co_return;
        // A failed fetch stores an empty array, replacing siblings kept from the previous entity.
        self->m_siblings = siblings;
        self->recompute();
    }(this, generation, entity);
}

void NoteViewer::refreshCourse()
{
    // An empty course object, whether no id is set or the store has no successful entry, triggers
    // a store load. The store's changed signal then calls this again.
    m_course = m_params.courseId.isEmpty() ? QJsonObject() : m_sources.course(m_params.courseId);
    if (m_course.isEmpty() && !m_params.courseId.isEmpty() && m_sources.loadCourse)
        m_sources.loadCourse(m_params.courseId);
    // The module is searched anywhere under the course's children, so a course that is not loaded
    // yet gives no module.
    m_module = m_params.moduleId.isEmpty()
        ? QJsonObject()
        : findNode(m_course.value(QLatin1String("children")).toArray(), m_params.moduleId);
    recompute();
}

NoteNavContext NoteViewer::context() const
{
    NoteNavContext ctx;
    ctx.params = m_params;
    ctx.siblings = m_siblings;
    // Module lessons and the previous and next modules are filled only when the module was found.
    // Otherwise the context holds just the parameters and siblings.
    if (!m_module.isEmpty()) {
        ctx.moduleLessons = moduleLessons(m_module);
        const CourseNavigation nav
            = useCourseNavigation(m_course.value(QLatin1String("children")).toArray(), m_params.moduleId);
        ctx.previousModule = nav.previous;
        ctx.nextModule = nav.next;
    }
    return ctx;
}

void NoteViewer::recompute()
{
    const NoteNavContext ctx = context();
    // Both targets are computed with the application language, not the note's view language.
    m_previous = previousTarget(ctx, m_appLanguage);
    m_next = nextTarget(ctx, m_appLanguage);
    emit changed();
    schedulePrefetch();
}

void NoteViewer::schedulePrefetch()
{
    // Several recompute calls in one event-loop turn share one queued prefetch, and none is
    // scheduled before a note is shown.
    if (m_prefetchPending || !m_note)
        return;
    m_prefetchPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_prefetchPending = false;
            // The cache read is copied into a predicate that reports whether a note id is already
            // cached.
            auto cached = m_sources.cachedNote;
            prefetchAdjacentNotes(context(), m_sources.lessonNotes, m_sources.prefetch,
                [cached](QString id) { return cached(id).has_value(); });
        },
        Qt::QueuedConnection);
}

QVariantMap NoteViewer::targetMap(const NoteTarget &t, bool forward) const
{
    const QString source = m_transition->source();
    // A target owns the running transition when the transition came from its direction, so
    // "chapter-next" belongs to the forward target.
    const bool mine = forward ? (source == QLatin1String("next") || source == QLatin1String("chapter-next"))
                              : (source == QLatin1String("prev") || source == QLatin1String("chapter-prev"));
    return { { QStringLiteral("kind"), kindName(t.kind) }, { QStringLiteral("title"), t.title },
        { QStringLiteral("caption"), t.caption }, { QStringLiteral("locked"), t.locked },
        { QStringLiteral("busy"), m_transition->running() && mine },
        // Only the running target stays drawn as active, with its progress; it ignores presses too.
        { QStringLiteral("enabled"), t.kind != NoteTarget::None && (!m_transition->running() || mine) } };
}

void NoteViewer::press(bool forward)
{
    const NoteTarget t = forward ? m_next : m_previous;
    // Presses are ignored for an empty target and while any move runs; a locked target only asks
    // for access.
    if (t.kind == NoteTarget::None || m_transition->running())
        return;
    if (t.locked) {
        emit accessRequired();
        return;
    }
    m_navigator->go(m_params, t, forward);
}

void NoteViewer::goPrevious()
{
    press(false);
}

void NoteViewer::goNext()
{
    press(true);
}

QString NoteViewer::openLesson(const QString &lessonNodeId)
{
    // Checks run in this order: a running move, an id not under the current module, an
    // inaccessible lesson, then the current lesson. A locked current lesson therefore reports
    // "locked".
    if (m_transition->running())
        return QStringLiteral("ignored");
    const QJsonObject node = findNode(childrenOf(m_module), lessonNodeId);
    if (node.isEmpty())
        return QStringLiteral("ignored");
    if (!node.value(QLatin1String("is_accessible")).toBool())
        return QStringLiteral("locked");
    if (lessonNodeId == m_params.lessonNodeId)
        return QStringLiteral("current");
    m_navigator->sidebarOpen(m_params, node);
    return QStringLiteral("opening");
}

void NoteViewer::retry()
{
    // Clearing the note and the error first makes applyParams treat the viewer as loading again.
    // All three loads then restart.
    m_note.reset();
    m_failed = false;
    loadNote();
    loadSiblings();
    refreshCourse();
}

QVariantList NoteViewer::outline() const
{
    QVariantList rows;
    if (m_module.isEmpty())
        return rows;
    const QString loading = m_navigator->loadingLessonId();
    // Heading rows are never locked, current or loading; those flags apply to lesson rows only.
    for (const OutlineRow &r : lessonOutlineRows(childrenOf(m_module))) {
        const QString id = nodeId(r.node);
        rows << QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("heading"), r.heading },
            { QStringLiteral("level"), r.level },
            { QStringLiteral("title"), localized(r.node.value(QLatin1String("title")), m_appLanguage) },
            { QStringLiteral("locked"), !r.heading && !r.node.value(QLatin1String("is_accessible")).toBool() },
            { QStringLiteral("current"), !r.heading && id == m_params.lessonNodeId },
            { QStringLiteral("loading"), !r.heading && id == loading } };
    }
    return rows;
}

QString NoteViewer::lessonPath(const QString &path) const
{
    // The lesson comes from the parameters, or else from the loaded note; with neither, the result
    // is empty. Path "/x", lesson "5" and lesson title "Intro" give "/x?lessonId=5&title=Intro".
    const QString lesson = !m_params.lessonEntityId.isEmpty() ? m_params.lessonEntityId
        : m_note                                              ? m_note->lessonId
                                                              : QString();
    if (lesson.isEmpty())
        return {};
    // Without a lesson title the note title is used, which itself falls back to "Note".
    const QString name = m_params.lessonTitle.isEmpty() ? title() : m_params.lessonTitle;
    QString url = path + QStringLiteral("?lessonId=") + QString::fromUtf8(QUrl::toPercentEncoding(lesson))
        + QStringLiteral("&title=") + QString::fromUtf8(QUrl::toPercentEncoding(name));
    if (!m_params.courseId.isEmpty())
        url += QStringLiteral("&courseId=") + QString::fromUtf8(QUrl::toPercentEncoding(m_params.courseId));
    return url;
}
