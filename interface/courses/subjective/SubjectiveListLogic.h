#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

namespace korvana {
class Query;
}

// The written-question list of one lesson (`/courses/[id]/modules/[module-id]/subjectives`): the
// source filter chips with their counts, the questions grouped into theme sections and linked
// groups, the read marks with the total reading time, and where a press leads. QML only draws it.
class SubjectiveListLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY inputsChanged)
    Q_PROPERTY(QString moduleId READ moduleId WRITE setModuleId NOTIFY inputsChanged)
    Q_PROPERTY(QString lessonId READ lessonId WRITE setLessonId NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    // "ALL", "PAST_EXAM", "GORKHAPATRA" or "NORMAL".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY inputsChanged)
    // "loading", "error", "empty" (nothing after filtering) or "ready".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // {filter, label, count, text}; those with no question are left out, except "All".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool chipsVisible READ chipsVisible NOTIFY changed)
    // {kind: "section", title} or {kind: "group" | "standalone", number, question, children}, where a
    // question (and each child) is a card: see card().
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int readCount READ readCount NOTIFY changed)
    Q_PROPERTY(QString readingTime READ readingTime NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
public:
    explicit SubjectiveListLogic(QObject *parent = nullptr);
    ~SubjectiveListLogic() override;

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    QString moduleId() const { return m_moduleId; }
    void setModuleId(const QString &id);
    QString lessonId() const { return m_lessonId; }
    void setLessonId(const QString &id);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);

    QString status() const;
    QString errorMessage() const;
    QVariantList chips() const;
    bool chipsVisible() const;
    QVariantList rows() const;
    int readCount() const;
    QString readingTime() const;
    QString emptyText() const;

    // The viewer's address for a question of this list; empty for a locked one (the "Access
    // required" dialog instead).
    Q_INVOKABLE QString viewerPath(const QString &questionId) const;
    // The contents panel and the footer over the module's lessons: {found, outline: [{heading, level,
    // id, entityId, title, locked, current}], previous, next ({caption, title, id, entityId, enabled}),
    // footerVisible}. `course` is the course detail of the course store.
    Q_INVOKABLE QVariantMap lessonNavigation(const QVariant &course, const QString &lessonNodeId) const;
    // The list's address for another lesson of the module.
    Q_INVOKABLE QString lessonPath(const QString &lessonNodeId, const QString &entityId, const QString &title) const;
    // The progress is read again whenever the screen gains focus.
    Q_INVOKABLE void refreshProgress();
    Q_INVOKABLE void retry();

    // The questions as loaded (tests).
    QJsonArray questions() const;
    QJsonObject progress() const;

signals:
    void inputsChanged();
    void changed();

private:
    void rebuildQuestions();
    void rebuildProgress();
    QVariantMap card(const QJsonObject &question) const;

    QString m_courseId;
    QString m_moduleId;
    QString m_lessonId;
    QString m_language = QStringLiteral("np");
    QString m_filter = QStringLiteral("ALL");
    QPointer<korvana::Query> m_questions;
    QPointer<korvana::Query> m_progress;
    QStringList m_progressIds;
};
