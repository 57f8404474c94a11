#pragma once

#include "NoteNavigation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

// The note viewer's state for its screen (/notes/[id]): the note and its view language, the
// previous / next targets, the jumps through the transition controller, the contents panel's rows and
// the prefetching of neighbours. Moving between notes changes the parameters in place and asks the
// screen to replace its address (navigate); the screen only draws what this decides.
class NoteViewer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap params READ params WRITE setParams NOTIFY paramsChanged)
    Q_PROPERTY(QString appLanguage READ appLanguage WRITE setAppLanguage NOTIFY changed)
    // "loading" (no note shown yet), "error" or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString noteId READ noteId NOTIFY paramsChanged)
    Q_PROPERTY(QString courseId READ courseId NOTIFY paramsChanged)
    Q_PROPERTY(QString title READ title NOTIFY paramsChanged)
    Q_PROPERTY(QString contentMode READ contentMode NOTIFY changed)
    Q_PROPERTY(QStringList availableLanguages READ availableLanguages NOTIFY changed)
    Q_PROPERTY(QString viewLanguage READ viewLanguage WRITE setViewLanguage NOTIFY changed)
    Q_PROPERTY(QString pageHtml READ pageHtml NOTIFY changed)
    // Footer targets: kind ("none", "sibling", "lesson", "chapter"), title, caption, locked, busy.
    Q_PROPERTY(QVariantMap previous READ previous NOTIFY changed)
    Q_PROPERTY(QVariantMap next READ next NOTIFY changed)
    Q_PROPERTY(bool showFooter READ showFooter NOTIFY paramsChanged)
    // The running jump ("Preparing content...", "Loading note...", "Opening note..." with the target)
    // or the failure card's message.
    Q_PROPERTY(bool transitionRunning READ transitionRunning NOTIFY changed)
    Q_PROPERTY(QString overlayText READ overlayText NOTIFY changed)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    Q_PROPERTY(QString loadingLessonId READ loadingLessonId NOTIFY changed)
    // The contents panel: shown when the note's module is in the course store.
    Q_PROPERTY(bool moduleKnown READ moduleKnown NOTIFY changed)
    Q_PROPERTY(QVariantList outline READ outline NOTIFY changed)
    Q_PROPERTY(QString readModePath READ readModePath NOTIFY changed)
    Q_PROPERTY(QString practicePath READ practicePath NOTIFY changed)

public:
    // Where the viewer reads from: the query cache and the course store in the program, fakes in tests.
    struct Sources {
        // fetchNoteHtml through "noteHtml": NoteContent JSON, or null when there is no such note.
        std::function<QCoro::Task<QJsonValue>(QString noteId)> note;
        // The cached answer, when there is one (a prefetched note opens without loading).
        std::function<std::optional<QJsonValue>(QString noteId)> cachedNote;
        std::function<QCoro::Task<QJsonArray>(QString lessonEntityId)> siblings;
        std::function<QCoro::Task<QJsonArray>(QString lessonEntityId)> lessonNotes;
        std::function<QCoro::Task<void>(QString noteId)> prefetch;
        // The loaded course's detail (with `children`), or an empty object; loadCourse asks for it.
        std::function<QJsonObject(QString courseId)> course;
        std::function<void(QString courseId)> loadCourse;
    };
    static Sources programSources();

    explicit NoteViewer(QObject *parent = nullptr);
    NoteViewer(Sources sources, QObject *parent);

    QVariantMap params() const { return m_params.toMap(); }
    void setParams(const QVariantMap &params);
    QString appLanguage() const { return m_appLanguage; }
    void setAppLanguage(const QString &language);
    QString status() const;
    QString noteId() const { return m_params.id; }
    QString courseId() const { return m_params.courseId; }
    QString title() const;
    QString contentMode() const { return m_note ? m_note->contentMode : QString(); }
    QStringList availableLanguages() const;
    QString viewLanguage() const { return m_viewLanguage; }
    void setViewLanguage(const QString &language);
    QString pageHtml() const;
    QVariantMap previous() const { return targetMap(m_previous, false); }
    QVariantMap next() const { return targetMap(m_next, true); }
    bool showFooter() const;
    korvana::courses::content::NoteTransitionController *transition() const { return m_transition; }
    bool transitionRunning() const { return m_transition->running(); }
    QString overlayText() const { return m_transition->overlayText(); }
    QString targetLabel() const { return m_transition->targetLabel(); }
    QString failureMessage() const { return m_transition->message(); }
    QString loadingLessonId() const;
    bool moduleKnown() const { return !m_module.isEmpty(); }
    QVariantList outline() const;
    QString readModePath() const { return lessonPath(QStringLiteral("/mcq/read-mode")); }
    QString practicePath() const { return lessonPath(QStringLiteral("/mcq")); }

    // Footer presses. A locked lesson asks for the "Access required" dialog (accessRequired) instead.
    Q_INVOKABLE void goPrevious();
    Q_INVOKABLE void goNext();
    // A contents-panel entry: "ignored" while a jump runs, "locked", "current", or "opening" (the
    // lesson opens 120 ms later, after the panel has closed).
    Q_INVOKABLE QString openLesson(const QString &lessonNodeId);
    Q_INVOKABLE void retry();
    // Pressing the failure card.
    Q_INVOKABLE void clearFailure() { m_transition->clearFailure(); }

    // The viewer's address for a set of parameters.
    static QString noteUrl(const korvana::courses::content::NoteParams &params);
    // A note id in an address is a positive whole number; anything else is malformed.
    static bool isWellFormedId(const QString &id);

signals:
    void paramsChanged();
    void changed();
    // Replace the screen's address (same screen, new parameters).
    void navigate(const QString &url);
    void accessRequired();

private:
    void applyParams(const korvana::courses::content::NoteParams &params, bool fromCommit);
    void loadNote();
    void loadSiblings();
    void refreshCourse();
    void recompute();
    void schedulePrefetch();
    void press(bool forward);
    QVariantMap targetMap(const korvana::courses::content::NoteTarget &t, bool forward) const;
    QString lessonPath(const QString &path) const;
    korvana::courses::content::NoteNavContext context() const;

    Sources m_sources;
    korvana::courses::content::NoteTransitionController *m_transition;
    korvana::courses::content::NoteNavigator *m_navigator;
    korvana::courses::content::NoteParams m_params;
    QString m_appLanguage = QStringLiteral("np");
    QString m_viewLanguage = QStringLiteral("np");
    std::optional<korvana::courses::content::NoteContent> m_note;
    bool m_failed = false;
    int m_noteGeneration = 0;
    QString m_siblingsFor;
    QJsonArray m_siblings;
    int m_siblingGeneration = 0;
    QJsonObject m_course;
    QJsonObject m_module;
    korvana::courses::content::NoteTarget m_previous;
    korvana::courses::content::NoteTarget m_next;
    bool m_prefetchPending = false;
};
