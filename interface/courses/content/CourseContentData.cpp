/*
 * Holds the course-level queries a QML screen binds to, and runs lesson note reads on demand. The
 * quota query and the video opener live as long as the object does. The three course queries are
 * rebuilt whenever courseId changes, and queriesChanged tells bindings to read the new objects.
 * Lesson notes go through the shared query client, and the answer comes back by signal.
 */
#include "CourseContentData.h"

#include "BackendError.h"
#include "ContentQueries.h"
#include "LogCategories.h"
#include "QuestionQueries.h"

#include <QCoroTask>
#include <QJsonArray>

using namespace korvana;
using namespace korvana::courses::content;

CourseContentData::CourseContentData(QObject *parent)
    : QObject(parent)
    , m_quota(new Query(practice::dailyQuotaQuery(), this))
    , m_video(new courses::VideoOpener({}, this))
{
    connect(m_video, &courses::VideoOpener::fallbackRoute, this, &CourseContentData::videoFallback);
}

bool CourseContentData::openVideo(const QString &videoId, const QString &currentUrl)
{
    return m_video->open(QJsonObject { { QStringLiteral("youtube_video_id"), videoId } }, currentUrl);
}

void CourseContentData::setCourseId(const QString &courseId)
{
    // The same id keeps the existing queries and emits nothing.
    if (courseId == m_courseId)
        return;
    m_courseId = courseId;
    // The old queries are deleted before they are replaced; the QPointer members are null on first
    // use, where delete does nothing.
    delete m_pastCounts;
    delete m_subjectiveCounts;
    delete m_pastNotes;
    m_pastCounts = new Query(pastQuestionCountsQuery(courseId), this);
    m_subjectiveCounts = new Query(subjectiveCountsQuery(courseId), this);
    m_pastNotes = new Query(pastQuestionNotesQuery(courseId), this);
    emit queriesChanged();
}

void CourseContentData::fetchLessonNotes(const QString &lessonEntityId, const QString &logPrefix)
{
    // The coroutine outlives this call, so it holds a QPointer and copies of the strings. Errors
    // are logged even if the object is gone, but signals are sent only while it still exists.
    [](QPointer<CourseContentData> self, QString id, QString prefix) -> QCoro::Task<void> {
        QString error;
        QJsonValue notes;
        try {
            notes = co_await queryClient().fetchQuery(lessonResourcesQuery(id));
        } catch (const BackendError &e) {
            error = e.message;
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty())
            qCWarning(log::lcUi).noquote()
                << (prefix.isEmpty() ? QStringLiteral("Failed to fetch lesson notes:") : prefix) << error;
        if (!self)
            co_return;
        if (error.isEmpty())
            emit self->lessonNotesLoaded(id, notes.toArray().toVariantList());
        else
            emit self->lessonNotesFailed(id, error);
    }(this, lessonEntityId, logPrefix);
}
