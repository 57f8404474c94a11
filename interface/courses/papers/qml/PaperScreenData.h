#pragma once

#include "Query.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>

// The reads of the past-question screens and of the course screen's extra sections, each a cached query
// this object owns for its screen: past-question counts, papers, analysis notes, a paper's written
// questions, the course statistics and the coming-soon list; and content access for the course (admin
// or a valid enrollment), which decides the locks.
class PaperScreenData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY queriesChanged)
    Q_PROPERTY(QString paperCode READ paperCode WRITE setPaperCode NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *counts READ counts NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *papers READ papers NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *notes READ notes NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *paperQuestions READ paperQuestions NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *stats READ stats NOTIFY queriesChanged)
    Q_PROPERTY(bool accessLoading READ accessLoading NOTIFY accessChanged)
    Q_PROPERTY(bool accessHeld READ accessHeld NOTIFY accessChanged)
    // Known and absent: what draws locks.
    Q_PROPERTY(bool accessLocked READ accessLocked NOTIFY accessChanged)
    // Which parts of the paper tree are open (screen state, not kept).
    Q_PROPERTY(QStringList expandedKeys READ expandedKeys NOTIFY expandedChanged)
    // Read only what a screen asks for.
    Q_PROPERTY(bool wantsNotes READ wantsNotes WRITE setWantsNotes NOTIFY queriesChanged)
    Q_PROPERTY(bool wantsStats READ wantsStats WRITE setWantsStats NOTIFY queriesChanged)
public:
    explicit PaperScreenData(QObject *parent = nullptr);

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString paperCode() const { return m_paperCode; }
    bool wantsNotes() const { return m_wantsNotes; }
    void setWantsNotes(bool on);
    bool wantsStats() const { return m_wantsStats; }
    void setWantsStats(bool on);
    void setPaperCode(const QString &code);
    korvana::Query *counts() const { return m_counts; }
    korvana::Query *papers() const { return m_papers; }
    korvana::Query *notes() const { return m_notes; }
    korvana::Query *paperQuestions() const { return m_paperQuestions; }
    korvana::Query *stats() const { return m_stats; }

    bool accessLoading() const;
    bool accessHeld() const;
    bool accessLocked() const { return !accessLoading() && !accessHeld(); }

    QStringList expandedKeys() const { return QStringList(m_expanded.begin(), m_expanded.end()); }
    Q_INVOKABLE void toggle(const QString &key);
    Q_INVOKABLE bool isExpanded(const QString &key) const { return m_expanded.contains(key); }

    // Rows for the screens, from the queries' current answers.
    Q_INVOKABLE QVariantMap block() const;
    Q_INVOKABLE QVariantList treeRows() const;
    Q_INVOKABLE QVariantList categories() const;
    Q_INVOKABLE QVariantList tiles(const QString &language) const;
    Q_INVOKABLE QVariantMap paper(const QString &titleParam) const;
    Q_INVOKABLE QVariantList writtenRows(const QString &language) const;
    Q_INVOKABLE QString objectivePath(const QString &screen, const QString &title, int objectiveCount) const;
    Q_INVOKABLE QString paperPath(const QString &paperCode, const QString &title) const;
    // A category row's overview sheet (past-question form): the course as the lesson, the category as the
    // title, its count; the practice and read addresses carry the category (`param` = name).
    Q_INVOKABLE QVariantMap categoryOverview(
        const QString &param, const QString &name, int count, const QString &language) const;

signals:
    void queriesChanged();
    void accessChanged();
    void expandedChanged();

private:
    void rebuild();

    QString m_courseId;
    QString m_paperCode;
    bool m_wantsNotes = false;
    bool m_wantsStats = false;
    QSet<QString> m_expanded;
    QPointer<korvana::Query> m_counts;
    QPointer<korvana::Query> m_papers;
    QPointer<korvana::Query> m_notes;
    QPointer<korvana::Query> m_paperQuestions;
    QPointer<korvana::Query> m_stats;
    korvana::Query *m_enrollment = nullptr;
};

// The course screen's vote section over the coming-soon list, with the optimistic toggle.
class CourseVoteLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId MEMBER m_courseId NOTIFY changed)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasCourses READ hasCourses NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool voted READ voted NOTIFY changed)
    Q_PROPERTY(bool inList READ inList NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit CourseVoteLogic(QObject *parent = nullptr);

    bool loading() const;
    bool hasCourses() const;
    QVariantList rows() const;
    bool voted() const;
    bool inList() const;
    bool busy() const { return m_busy; }
    // Votes, or removes the vote when `voted` (after the screen's confirmation). Nothing when the course
    // is not in the list or a vote is under way.
    Q_INVOKABLE void toggle();

signals:
    void changed();
    void failed(const QString &message);

private:
    QVariantMap section() const;

    QString m_courseId;
    QString m_language = QStringLiteral("np");
    bool m_busy = false;
    korvana::Query *m_list = nullptr;
};

// Course notices for one course: which banners, toasts and modals show, remembered for the run (and
// "do not display again" in the persistent store). One memory for the whole program run.
class CourseNoticeBoard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId MEMBER m_courseId NOTIFY changed)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY changed)
    Q_PROPERTY(korvana::Query *notices READ notices NOTIFY queryChanged)
public:
    explicit CourseNoticeBoard(QObject *parent = nullptr);

    korvana::Query *notices() const { return m_query; }

    // Banners of a position, each {index, key, title, message, tone, icon, dismissible}.
    Q_INVOKABLE QVariantList banners(const QString &position) const;
    Q_INVOKABLE void closeBanner(int index);
    // Toasts of a position to show now, each {title, message, tone, durationMs}; marked shown.
    Q_INVOKABLE QVariantList takeToasts(const QString &position);
    // Modals of a position still to show, each {index, title, message, dismissible}.
    Q_INVOKABLE QVariantList modals(const QString &position) const;
    Q_INVOKABLE void readLater(int index);
    Q_INVOKABLE void neverAgain(int index);

signals:
    void changed();
    void queryChanged();

private:
    QJsonArray list() const;
    QJsonObject at(int index) const;

    QString m_courseId;
    QString m_language = QStringLiteral("np");
    QPointer<korvana::Query> m_query;
};

// The page functions of these screens that need no query.
class PaperContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static PaperContent *create(QQmlEngine *, QJSEngine *) { return new PaperContent; }
    Q_INVOKABLE QVariantMap courseInfo(const QVariant &course, const QVariant &stats, const QString &language) const;
    Q_INVOKABLE QString text(const QString &key, const QString &language) const;
};
