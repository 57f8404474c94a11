/*
 * Turns note rows into NoteContent, picks a view language, and works out where "previous" and
 * "next" lead from a note: the adjacent sibling note, else the adjacent lesson in the module, else
 * the neighbouring module. NoteNavigator carries out a chosen target as a coroutine. It fetches
 * lesson notes and prefetches the chosen note through injected callbacks, then passes new
 * NoteParams to the commit callback. A run that starts calls begin() on NoteTransitionController,
 * and after its awaits it checks that the navigator still exists and that isCurrent(id) holds
 * before touching state. prefetchAdjacentNotes warms the same targets without committing anything.
 */
#include "NoteNavigation.h"

#include "Clock.h"
#include "CourseRecords.h"
#include "Hierarchy.h"
#include "Localized.h"
#include "Log.h"
#include "SignalAwait.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace korvana::courses::content {

namespace {

QString localized(const QJsonValue &v, const QString &language)
{
    return frame::selectTranslation(v, language);
}

QString titleOr(const QJsonValue &v, const QString &language, const QString &fallback)
{
    const QString t = localized(v, language);
    return t.isEmpty() ? fallback : t;
}

// A value may arrive as a list, and then only its first element is used. An empty list gives an
// empty string; any other type is converted with toString.
QString firstOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        const QVariantList list = v.toList();
        return list.isEmpty() ? QString() : list.first().toString();
    }
    return v.toString();
}

// Rethrows to recover a message: BackendError's message, else what() of a standard exception, else
// fixed text.
QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const BackendError &b) {
        return b.message;
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A throwaway QObject is passed as the context of ClockTimer::singleShot. It is scheduled for
// deletion once the timeout has been awaited.
QCoro::Task<void> waitMs(int ms)
{
    auto *holder = new QObject;
    auto *timer = ClockTimer::singleShot(ms, holder, [] {});
    co_await signalOf(timer, &ClockTimer::timeout);
    holder->deleteLater();
}

} // namespace

// The layout is {content: {language: html}, contentMode, meta: {lessonId, title, isPastQuestion}},
// and fromJson reads the same layout back. title stays a raw JSON value, so a translation object
// survives the round trip.
QJsonObject NoteContent::toJson() const
{
    QJsonObject c;
    for (auto it = content.begin(); it != content.end(); ++it)
        c.insert(it.key(), it.value());
    return QJsonObject { { QStringLiteral("content"), c }, { QStringLiteral("contentMode"), contentMode },
        { QStringLiteral("meta"),
            QJsonObject { { QStringLiteral("lessonId"), lessonId }, { QStringLiteral("title"), title },
                { QStringLiteral("isPastQuestion"), isPastQuestion } } } };
}

// Missing fields become empty strings, false, or an undefined title. Non-string content values
// become empty strings.
NoteContent NoteContent::fromJson(const QJsonObject &json)
{
    NoteContent n;
    const QJsonObject c = json.value(QLatin1String("content")).toObject();
    for (auto it = c.begin(); it != c.end(); ++it)
        n.content.insert(it.key(), it.value().toString());
    n.contentMode = json.value(QLatin1String("contentMode")).toString();
    const QJsonObject meta = json.value(QLatin1String("meta")).toObject();
    n.lessonId = meta.value(QLatin1String("lessonId")).toString();
    n.title = meta.value(QLatin1String("title"));
    n.isPastQuestion = meta.value(QLatin1String("isPastQuestion")).toBool();
    return n;
}

// Any content_mode other than "rawhtml", including a missing one, is treated as richtext. In
// richtext, HTML comments are removed (non-greedy, across lines) and each run of blank lines
// collapses to one newline. Example: "a\n\n  \nb" becomes "a\nb". rawhtml text is only trimmed.
// Non-string and whitespace-only entries are skipped.
NoteContent normaliseNoteContent(const QJsonObject &row)
{
    static const QRegularExpression comments(QStringLiteral("<!--[\\s\\S]*?-->"));
    static const QRegularExpression blankRuns(QStringLiteral("\\n\\s*\\n"));
    NoteContent n;
    n.contentMode = row.value(QLatin1String("content_mode")).toString() == QLatin1String("rawhtml")
        ? QStringLiteral("rawhtml")
        : QStringLiteral("richtext");
    const QJsonObject html = row.value(QLatin1String("content_html")).toObject();
    for (auto it = html.begin(); it != html.end(); ++it) {
        if (!it.value().isString() || it.value().toString().trimmed().isEmpty())
            continue;
        QString text = it.value().toString();
        if (n.contentMode == QLatin1String("richtext")) {
            text.remove(comments);
            text.replace(blankRuns, QStringLiteral("\n"));
        }
        text = text.trimmed();
        // Removing comments can leave nothing, for example text that is only a comment, so the
        // check is repeated after cleaning.
        if (!text.isEmpty())
            n.content.insert(it.key(), text);
    }
    n.lessonId = idText(row.value(QLatin1String("lesson_id")));
    n.title = row.value(QLatin1String("title"));
    n.isPastQuestion = row.value(QLatin1String("is_past_question")).toBool();
    return n;
}

// A missing language gives the fixed placeholder paragraph; no other language is tried.
QString noteTextFor(const NoteContent &note, const QString &language)
{
    const QString t = note.content.value(language);
    return t.isEmpty() ? QStringLiteral("<p>Content not found.</p>") : t;
}

// Keeps the current language if it is offered. Otherwise it uses the app language if that is
// offered or if the list is empty, and else the first offered language. Example: available ["ne"],
// app "en", current "en" gives "ne".
QString resolveViewLanguage(const QStringList &available, const QString &appLanguage, const QString &current)
{
    if (available.contains(current))
        return current;
    if (available.contains(appLanguage) || available.isEmpty())
        return appLanguage;
    return available.first();
}

// Empty fields are left out, so the map holds only the params that are set.
QVariantMap NoteParams::toMap() const
{
    QVariantMap m;
    auto put = [&m](const char *k, const QString &v) {
        if (!v.isEmpty())
            m.insert(QLatin1String(k), v);
    };
    put("id", id);
    put("title", title);
    put("courseId", courseId);
    put("moduleId", moduleId);
    put("lessonNodeId", lessonNodeId);
    put("lessonEntityId", lessonEntityId);
    put("lessonTitle", lessonTitle);
    return m;
}

// Every field goes through firstOf, so missing keys become empty strings.
NoteParams NoteParams::fromMap(const QVariantMap &m)
{
    return NoteParams { firstOf(m.value(QStringLiteral("id"))), firstOf(m.value(QStringLiteral("title"))),
        firstOf(m.value(QStringLiteral("courseId"))), firstOf(m.value(QStringLiteral("moduleId"))),
        firstOf(m.value(QStringLiteral("lessonNodeId"))), firstOf(m.value(QStringLiteral("lessonEntityId"))),
        firstOf(m.value(QStringLiteral("lessonTitle"))) };
}

namespace {

int indexById(const QJsonArray &items, const QString &id)
{
    for (int i = 0; i < items.size(); ++i) {
        if (idText(items.at(i).toObject().value(QLatin1String("id"))) == id)
            return i;
    }
    return -1;
}

int lessonIndex(const QList<QJsonObject> &lessons, const QString &nodeId)
{
    for (int i = 0; i < lessons.size(); ++i) {
        if (content::nodeId(lessons.at(i)) == nodeId)
            return i;
    }
    return -1;
}

// Priority is sibling note, then adjacent lesson, then neighbouring module. The sibling step
// applies only when the current id is found among the siblings. Stepping off either end falls
// through to the lessons. Example: siblings [a, b, c] at c going forward gives index 3, which is
// out of range, so the next lesson is tried.
NoteTarget target(const NoteNavContext &ctx, const QString &language, bool forward)
{
    NoteTarget t;
    const int at = ctx.params.id.isEmpty() ? -1 : indexById(ctx.siblings, ctx.params.id);
    const int sibling = at < 0 ? -1 : at + (forward ? 1 : -1);
    if (sibling >= 0 && sibling < ctx.siblings.size()) {
        t.kind = NoteTarget::Sibling;
        t.note = ctx.siblings.at(sibling).toObject();
        t.title = titleOr(t.note.value(QLatin1String("title")), language, QStringLiteral("Note"));
        t.caption = forward ? QStringLiteral("Next") : QStringLiteral("Previous");
        return t;
    }
    if (!ctx.params.lessonNodeId.isEmpty()) {
        const int l = lessonIndex(ctx.moduleLessons, ctx.params.lessonNodeId);
        const int other = l < 0 ? -1 : l + (forward ? 1 : -1);
        if (other >= 0 && other < ctx.moduleLessons.size()) {
            t.kind = NoteTarget::Lesson;
            t.node = ctx.moduleLessons.at(other);
            t.title = (forward ? QStringLiteral("Next: ") : QStringLiteral("Prev: "))
                + localized(t.node.value(QLatin1String("title")), language);
            t.caption = forward ? QStringLiteral("Next") : QStringLiteral("Previous");
            // A locked lesson is still returned, so the module step is never reached; go() then
            // does nothing for it.
            t.locked = !t.node.value(QLatin1String("is_accessible")).toBool();
            return t;
        }
    }
    // Reached only when neither a sibling nor a lesson step applies, including when lessonNodeId
    // is not found among the module's lessons.
    const std::optional<QJsonObject> &module = forward ? ctx.nextModule : ctx.previousModule;
    if (module) {
        t.kind = NoteTarget::Chapter;
        t.node = *module;
        t.title = localized(module->value(QLatin1String("title")), language);
        t.caption = forward ? QStringLiteral("Start Next Chapter") : QStringLiteral("Previous Chapter");
    }
    return t;
}

} // namespace

NoteTarget previousTarget(const NoteNavContext &context, const QString &language)
{
    return target(context, language, false);
}

NoteTarget nextTarget(const NoteNavContext &context, const QString &language)
{
    return target(context, language, true);
}

NoteTransitionController::NoteTransitionController(QObject *parent)
    : QObject(parent)
    , m_clear(new ClockTimer(this))
{
    // Single shot, so a failure is cleared once, FAILURE_CLEAR_MS after fail().
    m_clear->setSingleShot(true);
    connect(m_clear, &ClockTimer::timeout, this, &NoteTransitionController::clearFailure);
}

bool NoteTransitionController::running() const
{
    // "idle", "failed" and any other stage string count as not running.
    return m_stage == QLatin1String("resolving") || m_stage == QLatin1String("prefetching")
        || m_stage == QLatin1String("committing");
}

QString NoteTransitionController::overlayText() const
{
    if (m_stage == QLatin1String("resolving"))
        return QStringLiteral("Preparing content...");
    if (m_stage == QLatin1String("prefetching"))
        return QStringLiteral("Loading note...");
    if (m_stage == QLatin1String("committing"))
        return QStringLiteral("Opening note...");
    return {};
}

int NoteTransitionController::begin(const QString &source, const QString &label)
{
    // The pending clear is stopped so an earlier failure's timer cannot reset the stage of this
    // new run. The incremented id stops matching the ids handed to earlier runs.
    m_clear->stop();
    ++m_requestId;
    m_stage = QStringLiteral("resolving");
    m_source = source;
    m_label = label;
    m_message.clear();
    emit changed();
    return m_requestId;
}

void NoteTransitionController::setStage(int id, const QString &stage)
{
    // Stale ids and unchanged stages are ignored, so changed() fires only on real transitions.
    if (!isCurrent(id) || m_stage == stage)
        return;
    m_stage = stage;
    emit changed();
}

void NoteTransitionController::complete(int id)
{
    setStage(id, QStringLiteral("idle"));
}

void NoteTransitionController::fail(int id, const QString &message)
{
    if (!isCurrent(id))
        return;
    m_stage = QStringLiteral("failed");
    m_message = message;
    m_clear->start(FAILURE_CLEAR_MS);
    emit changed();
}

void NoteTransitionController::clearFailure()
{
    // The timer is stopped as well, so a direct call leaves no later timeout. The call does
    // nothing unless the stage is "failed", so it never cancels a running transition.
    m_clear->stop();
    if (m_stage != QLatin1String("failed"))
        return;
    m_stage = QStringLiteral("idle");
    m_message.clear();
    emit changed();
}

NoteNavigator::NoteNavigator(
    NoteTransitionController *controller, LessonNotes lessonNotes, Prefetch prefetch, Commit commit, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_lessonNotes(std::move(lessonNotes))
    , m_prefetch(std::move(prefetch))
    , m_commit(std::move(commit))
{
}

QCoro::Task<void> NoteNavigator::siblingJump(NoteParams current, QJsonObject note, bool forward)
{
    // The QPointer shows whether the navigator was destroyed while a call was awaited.
    QPointer<NoteNavigator> self(this);
    const QString title = titleOr(note.value(QLatin1String("title")), m_language, QStringLiteral("Note"));
    const int id = m_controller->begin(forward ? QStringLiteral("next") : QStringLiteral("prev"), title);
    m_controller->setStage(id, QStringLiteral("prefetching"));
    const QString noteId = idText(note.value(QLatin1String("id")));
    // The failure is stored rather than reported inside the catch. That way the staleness check
    // runs first, and a superseded or destroyed run reports nothing, not even an error.
    std::exception_ptr failure;
    try {
        co_await m_prefetch(noteId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_controller->isCurrent(id))
        co_return;
    if (failure) {
        logError(
            QStringLiteral("useNoteNavigation"), QStringLiteral("Failed to navigate sibling note"), errorText(failure));
        m_controller->fail(id, QStringLiteral("Unable to open this note. Please try again."));
        co_return;
    }
    // Order matters: the stage changes to committing, then commit receives the new params, then
    // complete returns the controller to idle.
    m_controller->setStage(id, QStringLiteral("committing"));
    NoteParams next = current;
    next.id = noteId;
    next.title = title;
    m_commit(next);
    m_controller->complete(id);
}

// With first true the lesson's first note opens (moving forward); with false, its last note opens
// (moving back).
QCoro::Task<void> NoteNavigator::cousinNav(NoteParams current, QJsonObject lessonNode, bool first)
{
    QPointer<NoteNavigator> self(this);
    const QString lessonTitle = localized(lessonNode.value(QLatin1String("title")), m_language);
    const int id = m_controller->begin(first ? QStringLiteral("next") : QStringLiteral("prev"),
        lessonTitle.isEmpty() ? QStringLiteral("Note") : lessonTitle);
    const QString entity = lessonEntityId(lessonNode);
    QJsonArray notes;
    std::exception_ptr failure;
    try {
        notes = co_await m_lessonNotes(entity);
        // The check comes before prefetching so a superseded run cannot change the stage of the
        // run that replaced it. An empty list skips the prefetch and is reported after the checks.
        if (self && m_controller->isCurrent(id) && !notes.isEmpty()) {
            const QJsonObject note = (first ? notes.first() : notes.last()).toObject();
            m_controller->setStage(id, QStringLiteral("prefetching"));
            co_await m_prefetch(idText(note.value(QLatin1String("id"))));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_controller->isCurrent(id))
        co_return;
    if (failure) {
        logError(QStringLiteral("useNoteNavigation"), QStringLiteral("Failed to navigate cousin"), errorText(failure));
        m_controller->fail(id, QStringLiteral("Failed to load lesson notes."));
        co_return;
    }
    if (notes.isEmpty()) {
        m_controller->fail(id, QStringLiteral("No notes found in the selected lesson."));
        co_return;
    }
    const QJsonObject note = (first ? notes.first() : notes.last()).toObject();
    m_controller->setStage(id, QStringLiteral("committing"));
    NoteParams next = current;
    next.id = idText(note.value(QLatin1String("id")));
    next.title = titleOr(note.value(QLatin1String("title")), m_language, QStringLiteral("Note"));
    next.lessonNodeId = nodeId(lessonNode);
    next.lessonEntityId = entity;
    next.lessonTitle = lessonTitle;
    m_commit(next);
    m_controller->complete(id);
}

// Without a courseId nothing happens and begin() is never called. Only accessible LESSON nodes are
// tried, in reverse order when going back. The first lesson that has notes wins, taking its first
// note forward or its last note backward. Example: going back over [L1 with no notes, L2 with n1
// and n2] tries L2 first and opens n2. moduleId changes to the new module.
QCoro::Task<void> NoteNavigator::moduleNav(NoteParams current, QJsonObject module, bool forward)
{
    if (current.courseId.isEmpty())
        co_return;
    QPointer<NoteNavigator> self(this);
    const QString moduleTitle = localized(module.value(QLatin1String("title")), m_language);
    const int id = m_controller->begin(forward ? QStringLiteral("chapter-next") : QStringLiteral("chapter-prev"),
        moduleTitle.isEmpty() ? QStringLiteral("Chapter") : moduleTitle);
    QList<QJsonObject> lessons;
    for (const QJsonObject &l : collectLessonNodes(module)) {
        if (l.value(QLatin1String("is_accessible")).toBool())
            lessons << l;
    }
    if (!forward)
        std::reverse(lessons.begin(), lessons.end());
    bool anyFailed = false;
    for (const QJsonObject &lesson : std::as_const(lessons)) {
        QJsonArray notes;
        QJsonObject note;
        std::exception_ptr failure;
        try {
            notes = co_await m_lessonNotes(lessonEntityId(lesson));
            if (self && m_controller->isCurrent(id) && !notes.isEmpty()) {
                note = (forward ? notes.first() : notes.last()).toObject();
                m_controller->setStage(id, QStringLiteral("prefetching"));
                co_await m_prefetch(idText(note.value(QLatin1String("id"))));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !m_controller->isCurrent(id))
            co_return;
        if (failure) {
            anyFailed = true;
            logError(QStringLiteral("useNoteNavigation"),
                QStringLiteral("Failed to resolve notes during chapter navigation"), errorText(failure));
            // The stage may already say prefetching, so it goes back to resolving while the next
            // lesson is tried.
            m_controller->setStage(id, QStringLiteral("resolving"));
            continue;
        }
        // Lessons without notes are skipped and do not count as failures.
        if (notes.isEmpty())
            continue;
        m_controller->setStage(id, QStringLiteral("committing"));
        NoteParams next = current;
        next.id = idText(note.value(QLatin1String("id")));
        next.title = titleOr(note.value(QLatin1String("title")), m_language, QStringLiteral("Note"));
        next.moduleId = nodeId(module);
        next.lessonNodeId = nodeId(lesson);
        next.lessonEntityId = lessonEntityId(lesson);
        next.lessonTitle = localized(lesson.value(QLatin1String("title")), m_language);
        m_commit(next);
        m_controller->complete(id);
        co_return;
    }
    // The message depends on whether any lesson threw, or whether none had notes.
    m_controller->fail(id,
        anyFailed ? QStringLiteral("Failed to load chapter notes. Please try again.")
                  : QStringLiteral("No notes are available in the selected chapter."));
}

// The loading lesson is marked for the sidebar. After a 120 ms wait, if no newer run has begun,
// the first note of the lesson opens. The note title is set to the lesson title.
QCoro::Task<void> NoteNavigator::sidebarOpen(NoteParams current, QJsonObject lessonNode)
{
    QPointer<NoteNavigator> self(this);
    const QString lessonTitle = localized(lessonNode.value(QLatin1String("title")), m_language);
    const int id
        = m_controller->begin(QStringLiteral("sidebar"), lessonTitle.isEmpty() ? QStringLiteral("Note") : lessonTitle);
    m_loadingLesson = nodeId(lessonNode);
    emit loadingLessonChanged();
    // Clears the mark only while this run is current, so a newer run's mark is left in place.
    auto clearMark = [this, self, id] {
        if (self && m_controller->isCurrent(id)) {
            m_loadingLesson.clear();
            emit loadingLessonChanged();
        }
    };
    co_await waitMs(120);
    if (!self || !m_controller->isCurrent(id))
        co_return;
    // Uses only resource.id, with no fallback to the node id as lessonEntityId has, so a lesson
    // with no resource fails.
    const QString entity = idText(lessonNode.value(QLatin1String("resource")).toObject().value(QLatin1String("id")));
    if (entity.isEmpty()) {
        m_controller->fail(id, QStringLiteral("No notes are available in the selected lesson."));
        clearMark();
        co_return;
    }
    QJsonArray notes;
    std::exception_ptr failure;
    try {
        notes = co_await m_lessonNotes(entity);
        if (self && m_controller->isCurrent(id) && !notes.isEmpty()) {
            m_controller->setStage(id, QStringLiteral("prefetching"));
            co_await m_prefetch(idText(notes.first().toObject().value(QLatin1String("id"))));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_controller->isCurrent(id))
        co_return;
    if (failure) {
        logError(QStringLiteral("NoteSidebar"), QStringLiteral("Failed to navigate to lesson:"), errorText(failure));
        m_controller->fail(id, QStringLiteral("Failed to open selected lesson."));
    } else if (notes.isEmpty()) {
        m_controller->fail(id, QStringLiteral("No notes are available in the selected lesson."));
    } else {
        m_controller->setStage(id, QStringLiteral("committing"));
        NoteParams next = current;
        next.id = idText(notes.first().toObject().value(QLatin1String("id")));
        next.title = lessonTitle;
        next.lessonNodeId = nodeId(lessonNode);
        next.lessonEntityId = entity;
        next.lessonTitle = lessonTitle;
        m_commit(next);
        m_controller->complete(id);
    }
    clearMark();
}

QCoro::Task<void> NoteNavigator::go(NoteParams current, NoteTarget target, bool forward)
{
    switch (target.kind) {
    case NoteTarget::Sibling:
        co_await siblingJump(current, target.note, forward);
        break;
    case NoteTarget::Lesson:
        // A locked lesson target does nothing at all: no begin() and no failure message.
        if (!target.locked)
            co_await cousinNav(current, target.node, forward);
        break;
    case NoteTarget::Chapter:
        co_await moduleNav(current, target.node, forward);
        break;
    case NoteTarget::None:
        break;
    }
}

// Titles are irrelevant here, so the targets are worked out in "en". Sibling targets are
// prefetched next first. Ids that isCached reports are skipped, and errors are swallowed.
QCoro::Task<void> prefetchAdjacentNotes(NoteNavContext context, NoteNavigator::LessonNotes lessonNotes,
    NoteNavigator::Prefetch prefetch, std::function<bool(QString)> isCached)
{
    const NoteTarget prev = previousTarget(context, QStringLiteral("en"));
    const NoteTarget next = nextTarget(context, QStringLiteral("en"));
    for (const NoteTarget *t : { &next, &prev }) {
        if (t->kind != NoteTarget::Sibling)
            continue;
        const QString id = idText(t->note.value(QLatin1String("id")));
        // An empty isCached function counts as nothing cached.
        if (isCached && isCached(id))
            continue;
        try {
            co_await prefetch(id);
        } catch (...) {
        }
    }
    // Goes on only when next is a lesson or module step that is not locked. The following checks
    // then keep just the lesson case.
    if (next.kind == NoteTarget::Sibling || next.locked || context.params.lessonNodeId.isEmpty())
        co_return;
    const int at = lessonIndex(context.moduleLessons, context.params.lessonNodeId);
    // Example: with three lessons and the current one at index 2, at + 1 is 3 and nothing is
    // warmed. Only the first note of the next accessible lesson is prefetched; the previous lesson
    // is never warmed.
    if (at < 0 || at + 1 >= context.moduleLessons.size())
        co_return;
    const QJsonObject lesson = context.moduleLessons.at(at + 1);
    if (!lesson.value(QLatin1String("is_accessible")).toBool())
        co_return;
    try {
        const QJsonArray notes = co_await lessonNotes(lessonEntityId(lesson));
        if (!notes.isEmpty()) {
            const QString id = idText(notes.first().toObject().value(QLatin1String("id")));
            if (!isCached || !isCached(id))
                co_await prefetch(id);
        }
    } catch (...) {
    }
}

} // namespace korvana::courses::content
