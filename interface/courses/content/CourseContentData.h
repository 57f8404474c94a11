#pragma once

#include "Query.h"
#include "VideoPlacements.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariant>

// The counts and lists the course and module screens read beside the course store: past-question and
// subjective counts, past-question notes and the daily question quota, each a cached query the screen
// owns; and a lesson's notes, read on demand for the notes action and the overview sheet.
class CourseContentData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *pastCounts READ pastCounts NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *subjectiveCounts READ subjectiveCounts NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *pastNotes READ pastNotes NOTIFY queriesChanged)
    Q_PROPERTY(korvana::Query *quota READ quota CONSTANT)
public:
    explicit CourseContentData(QObject *parent = nullptr);

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId);
    korvana::Query *pastCounts() const { return m_pastCounts; }
    korvana::Query *subjectiveCounts() const { return m_subjectiveCounts; }
    korvana::Query *pastNotes() const { return m_pastNotes; }
    korvana::Query *quota() const { return m_quota; }

    // Reads the lesson's notes (cached 10 minutes); answers with lessonNotesLoaded or, logged,
    // lessonNotesFailed.
    Q_INVOKABLE void fetchLessonNotes(const QString &lessonEntityId, const QString &logPrefix = {});

    // "Watch": the lesson's film in the browser (1 s guard); where the host cannot open it, the
    // /watch-video route comes back through videoFallback.
    Q_INVOKABLE bool openVideo(const QString &videoId, const QString &currentUrl = {});

signals:
    void queriesChanged();
    void videoFallback(const QString &route);
    void lessonNotesLoaded(const QString &lessonEntityId, const QVariantList &notes);
    void lessonNotesFailed(const QString &lessonEntityId, const QString &error);

private:
    QString m_courseId;
    QPointer<korvana::Query> m_pastCounts;
    QPointer<korvana::Query> m_subjectiveCounts;
    QPointer<korvana::Query> m_pastNotes;
    korvana::Query *m_quota = nullptr;
    korvana::courses::VideoOpener *m_video = nullptr;
};
