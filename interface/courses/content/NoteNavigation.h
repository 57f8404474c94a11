#pragma once

// The note viewer's logic: the note's content and languages, its previous and next targets, the
// transition controller that runs one jump at a time, the jumps themselves and the prefetching of
// neighbours.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace korvana {
class ClockTimer;
}

namespace korvana::courses::content {

// `fetchNoteHtml`'s answer, normalised: language → HTML, only languages with text. Raw pages are
// trimmed; rich text loses comments and the blank lines between its lines.
struct NoteContent {
    QMap<QString, QString> content;
    QString contentMode; // "rawhtml" or "richtext"
    QString lessonId;
    QJsonValue title;
    bool isPastQuestion = false;
    QJsonObject toJson() const;
    static NoteContent fromJson(const QJsonObject &json); // the cached form
};
NoteContent normaliseNoteContent(const QJsonObject &row);
// The text shown for a language: its HTML, or "<p>Content not found.</p>".
QString noteTextFor(const NoteContent &note, const QString &language);
// The view language: kept while available, else the application's language if available, else the
// first available one (the application's language when none is).
QString resolveViewLanguage(const QStringList &available, const QString &appLanguage, const QString &current);

// The viewer's parameters; moving between notes replaces them in place.
struct NoteParams {
    QString id;
    QString title;
    QString courseId;
    QString moduleId;
    QString lessonNodeId;
    QString lessonEntityId;
    QString lessonTitle;
    QVariantMap toMap() const;
    // A parameter given as a list counts as its first element.
    static NoteParams fromMap(const QVariantMap &map);
    bool operator==(const NoteParams &) const = default;
};

struct NoteTarget {
    enum Kind { None, Sibling, Lesson, Chapter };
    Kind kind = None;
    QJsonObject note; // Sibling: the note item
    QJsonObject node; // Lesson: the lesson node; Chapter: the module node
    QString title;
    QString caption; // "Previous", "Next", "Previous Chapter", "Start Next Chapter"
    bool locked = false; // a lesson the caller may not open: the footer shows a lock and the dialog
};

struct NoteNavContext {
    NoteParams params;
    QJsonArray siblings; // notes of the lesson entity, in creation order
    QList<QJsonObject> moduleLessons; // lesson rows of the module, in order
    std::optional<QJsonObject> previousModule;
    std::optional<QJsonObject> nextModule;
};
// A locked previous lesson is drawn locked like a locked next lesson: its notes are withheld, so
// the jump could only fail.
NoteTarget previousTarget(const NoteNavContext &context, const QString &language);
NoteTarget nextTarget(const NoteNavContext &context, const QString &language);

// One jump at a time: a newer request supersedes an older one, which then ends silently. A failure
// shows its message and clears itself after 2,400 ms unless a newer request began.
class NoteTransitionController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int requestId READ requestId NOTIFY changed)
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString overlayText READ overlayText NOTIFY changed)
public:
    static constexpr int FAILURE_CLEAR_MS = 2400;
    explicit NoteTransitionController(QObject *parent = nullptr);

    int requestId() const { return m_requestId; }
    QString stage() const { return m_stage; }
    QString source() const { return m_source; }
    QString targetLabel() const { return m_label; }
    QString message() const { return m_message; }
    bool running() const;
    // "Preparing content...", "Loading note..." or "Opening note..." while running.
    QString overlayText() const;

    int begin(const QString &source, const QString &label);
    bool isCurrent(int id) const { return id == m_requestId; }
    void setStage(int id, const QString &stage);
    void complete(int id);
    void fail(int id, const QString &message);
    Q_INVOKABLE void clearFailure();

signals:
    void changed();

private:
    int m_requestId = 0;
    QString m_stage = QStringLiteral("idle");
    QString m_source;
    QString m_label;
    QString m_message;
    ClockTimer *m_clear = nullptr;
};

// The jumps. The reads go through the injected functions (the query cache in the program, fakes in
// tests); each step checks that its request is still the newest.
class NoteNavigator : public QObject {
    Q_OBJECT
public:
    using LessonNotes = std::function<QCoro::Task<QJsonArray>(QString lessonEntityId)>;
    using Prefetch = std::function<QCoro::Task<void>(QString noteId)>;
    using Commit = std::function<void(const NoteParams &params)>;

    NoteNavigator(NoteTransitionController *controller, LessonNotes lessonNotes, Prefetch prefetch, Commit commit,
        QObject *parent = nullptr);

    // To the previous or next note of the same lesson.
    QCoro::Task<void> siblingJump(NoteParams current, QJsonObject note, bool forward);
    // To the first ("first") or last note of another lesson of the module.
    QCoro::Task<void> cousinNav(NoteParams current, QJsonObject lessonNode, bool first);
    // To the first note of the next module's accessible lessons, or the last of the previous one's.
    QCoro::Task<void> moduleNav(NoteParams current, QJsonObject module, bool forward);
    // A lesson chosen in the contents panel, opened 120 ms after the panel closes.
    QCoro::Task<void> sidebarOpen(NoteParams current, QJsonObject lessonNode);
    // Pressing a target of the footer (not for locked targets).
    QCoro::Task<void> go(NoteParams current, NoteTarget target, bool forward);

    // Language of the titles handed to the viewer.
    void setLanguage(const QString &language) { m_language = language; }

    // The lesson node being opened from the panel, while its request runs.
    QString loadingLessonId() const { return m_loadingLesson; }

signals:
    void loadingLessonChanged();

private:
    NoteTransitionController *m_controller;
    LessonNotes m_lessonNotes;
    Prefetch m_prefetch;
    Commit m_commit;
    QString m_language = QStringLiteral("np");
    QString m_loadingLesson;
};

// Neighbours fetched ahead: the previous and next sibling notes, and, when the next target is not a
// sibling and not locked, the first note of the next lesson when it is accessible. Failures are ignored.
QCoro::Task<void> prefetchAdjacentNotes(NoteNavContext context, NoteNavigator::LessonNotes lessonNotes,
    NoteNavigator::Prefetch prefetch, std::function<bool(QString)> isCached);

} // namespace korvana::courses::content
