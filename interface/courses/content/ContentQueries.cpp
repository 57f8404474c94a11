/*
 * Builds the backend calls behind the course content screens and wraps each one in a cache entry.
 * Anonymous helpers form PostgREST requests through supabase(), and fetch coroutines await them.
 * Those coroutines turn response errors into thrown BackendError and shape odd payloads into empty
 * arrays, empty objects or null. The public query functions pair one fetch with a key, a freshness
 * time and an enabled flag that is false whenever a needed id is empty. Ids travel as text and are
 * sent as numbers when they parse. The one write, upsertSubjectiveReadingProgress, invalidates the
 * progress entries only after it succeeds.
 */
#include "ContentQueries.h"

#include "BackendError.h"
#include "CourseRecords.h"
#include "Log.h"
#include "NoteNavigation.h"
#include "SupabaseClient.h"

namespace korvana::courses::content {

namespace {

// Sends an id as a JSON number when the whole text parses as a 64-bit integer, so "42" becomes 42;
// text that does not parse, including a value out of qint64 range, is sent unchanged as a string.
QJsonValue numericId(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

// Throws a fresh BackendError built from the message, code and status of the given one; it is
// marked noreturn, so callers need no value after their error check.
[[noreturn]] void raise(const BackendError &e)
{
    throw BackendError(e.message, e.code, e.status);
}

// Calls are built outside the coroutines: a string literal inside a co_await expression trips GCC 12.
PostgrestBuilder rpcCall(const char *name, const QJsonObject &args)
{
    return supabase().rpc(QString::fromLatin1(name), args);
}

PostgrestBuilder courseRpcCall(const QString &name, const QString &courseId)
{
    return supabase().rpc(name, QJsonObject { { QStringLiteral("p_course_id"), numericId(courseId) } });
}

// Shared by the lesson resources and sibling notes fetches, which differ only in their columns:
// the live notes (deleted_at null) of one lesson, ordered by created_at.
PostgrestBuilder lessonNotesCall(const QString &lessonEntityId, const QString &columns)
{
    return supabase()
        .from(QStringLiteral("note"))
        .select(columns)
        .eq(QStringLiteral("lesson_id"), numericId(lessonEntityId))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .order(QStringLiteral("created_at"));
}

// maybeSingle asks for at most one row, so a missing or removed note comes back as a non-object
// rather than a list; fetchNoteHtml turns that into null.
PostgrestBuilder noteHtmlCall(const QString &noteId)
{
    return supabase()
        .from(QStringLiteral("note"))
        .select(QStringLiteral("content_html, lesson_id, title, content_mode, is_past_question"))
        .eq(QStringLiteral("id"), numericId(noteId))
        .is(QStringLiteral("deleted_at"), QJsonValue::Null)
        .maybeSingle();
}

// The embedded question_past_tag(...) select brings the related past tag along with the question;
// subjectiveDetail later reshapes that field.
PostgrestBuilder subjectiveByIdCall(const QString &questionId)
{
    return supabase()
        .from(QStringLiteral("subjective_question"))
        .select(QStringLiteral(
            "id, question_text, marks, marks_breakdown, source_type, source_name, is_free, has_markdown, has_math, "
            "macro_tags, linked_question_ids, lesson_sorting, paper_section, question_number, answer_content, "
            "answer_content_html, course_lesson_ids, visibility, created_at, modified_at, deleted_at, created_by, "
            "modified_by, deleted_by, question_past_tag(id, commission, service_sector, level, org_code, "
            "position_name, exam_year, raw_citation)"))
        .eq(QStringLiteral("id"), numericId(questionId))
        .maybeSingle();
}

const QString kLessonNoteColumns = QStringLiteral("id, title, is_free, content_mode");
const QString kSiblingColumns = QStringLiteral("id, title, content_mode");

PostgrestBuilder progressCall(const QJsonArray &ids)
{
    return rpcCall("get_subjective_reading_progress", QJsonObject { { QStringLiteral("p_question_ids"), ids } });
}

PostgrestBuilder upsertProgressCall(
    const QString &questionId, const QString &lessonId, const QString &courseId, qint64 seconds)
{
    return rpcCall("upsert_subjective_reading_progress",
        QJsonObject { { QStringLiteral("p_question_id"), numericId(questionId) },
            { QStringLiteral("p_lesson_id"), numericId(lessonId) },
            { QStringLiteral("p_course_id"), numericId(courseId) }, { QStringLiteral("p_reading_time"), seconds } });
}

QJsonArray listOrEmpty(const QJsonValue &v)
{
    return v.isArray() ? v.toArray() : QJsonArray();
}

// Treats null, undefined and the empty string as absent; anything else, including 0 or false,
// counts as present.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined() && !(v.isString() && v.toString().isEmpty());
}

// In list mode any non-array payload becomes an empty array; otherwise any non-object payload
// becomes an empty object, so readers get the shape they expect.
QCoro::Task<QJsonValue> fetchCourseRpc(QString name, QString courseId, bool list)
{
    const PostgrestResponse res = co_await courseRpcCall(name, courseId).exec();
    if (res.error)
        raise(*res.error);
    if (list)
        co_return listOrEmpty(res.data);
    co_return res.data.isObject() ? res.data : QJsonValue(QJsonObject());
}

// The procedure name and course id are copied into the lambda, so each run of the query builds the
// call anew instead of reusing one request.
QueryFn courseRpcFn(const char *procedure, const QString &courseId, bool list)
{
    const QString name = QString::fromLatin1(procedure);
    return [name, courseId, list]() { return fetchCourseRpc(name, courseId, list); };
}

QCoro::Task<QJsonValue> fetchNoteHtml(QString noteId)
{
    const PostgrestResponse res = co_await noteHtmlCall(noteId).exec();
    if (res.error)
        raise(*res.error);
    // No row means no note: the cached value is null rather than a thrown error.
    if (!res.data.isObject())
        co_return QJsonValue(QJsonValue::Null);
    co_return normaliseNoteContent(res.data.toObject()).toJson();
}

QCoro::Task<QJsonValue> fetchSiblingNotes(QString lessonEntityId)
{
    const PostgrestResponse res = co_await lessonNotesCall(lessonEntityId, kSiblingColumns).exec();
    // Logged here, then rethrown so that the query still fails.
    if (res.error) {
        logError(QStringLiteral("useGetSiblingNotes"), QStringLiteral("Error fetching sibling notes:"), *res.error);
        raise(*res.error);
    }
    co_return listOrEmpty(res.data);
}

QCoro::Task<QJsonValue> fetchList(PostgrestBuilder call)
{
    const PostgrestResponse res = co_await call.exec();
    if (res.error)
        raise(*res.error);
    co_return listOrEmpty(res.data);
}

QCoro::Task<QJsonValue> fetchSubjectiveQuestionById(QString questionId)
{
    const PostgrestResponse res = co_await subjectiveByIdCall(questionId).exec();
    if (res.error)
        raise(*res.error);
    // Unlike noteHtml, a missing row is an error here, so the query fails with the enrolment hint
    // text.
    if (!res.data.isObject())
        throw BackendError(QString::fromLatin1(QUESTION_NOT_FOUND));
    co_return subjectiveDetail(res.data.toObject());
}

QCoro::Task<QJsonValue> fetchReadingProgress(QJsonArray ids)
{
    // An empty id list skips the request entirely and yields an empty progress map.
    if (ids.isEmpty())
        co_return QJsonObject();
    const PostgrestResponse res = co_await progressCall(ids).exec();
    if (res.error) {
        logError(QStringLiteral("useGetSubjectiveReadingProgress"), QStringLiteral("Error fetching reading progress:"),
            *res.error);
        raise(*res.error);
    }
    co_return res.data.isObject() ? res.data : QJsonValue(QJsonObject());
}

} // namespace

// Keeps the row order and numbers the rows from 0, so three notes get sort_order 0, 1 and 2;
// content_mode is renamed content_type, and a missing is_free reads as false.
QJsonArray lessonNoteItems(const QJsonArray &rows)
{
    QJsonArray out;
    int position = 0;
    for (const QJsonValue &v : rows) {
        const QJsonObject r = v.toObject();
        out.append(QJsonObject { { QStringLiteral("id"), idText(r.value(QLatin1String("id"))) },
            { QStringLiteral("type"), QStringLiteral("NOTE") },
            { QStringLiteral("title"), r.value(QLatin1String("title")) }, { QStringLiteral("sort_order"), position++ },
            { QStringLiteral("is_accessible"), true },
            { QStringLiteral("resource"),
                QJsonObject { { QStringLiteral("id"), idText(r.value(QLatin1String("id"))) },
                    { QStringLiteral("is_free"), r.value(QLatin1String("is_free")).toBool() },
                    { QStringLiteral("content_type"), r.value(QLatin1String("content_mode")) } } } });
    }
    return out;
}

QCoro::Task<QJsonArray> fetchLessonResources(QString lessonEntityId)
{
    const PostgrestResponse res = co_await lessonNotesCall(lessonEntityId, kLessonNoteColumns).exec();
    if (res.error)
        raise(*res.error);
    co_return lessonNoteItems(listOrEmpty(res.data));
}

QueryOptions lessonResourcesQuery(const QString &lessonEntityId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("lesson-resources"), lessonEntityId };
    o.staleTime = LESSON_RESOURCES_STALE_MS;
    o.enabled = !lessonEntityId.isEmpty();
    // fetchLessonResources yields a QJsonArray; awaiting it inside this lambda widens the result
    // to the QJsonValue task that a query function must return.
    o.fn = [lessonEntityId]() -> QCoro::Task<QJsonValue> { co_return co_await fetchLessonResources(lessonEntityId); };
    return o;
}

QueryOptions noteHtmlQuery(const QString &noteId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("noteHtml"), noteId };
    o.staleTime = NEVER_STALE_MS;
    o.gcTime = NEVER_STALE_MS;
    // Both times are NEVER_STALE_MS, a quarter of the qint64 maximum, so on any realistic
    // timescale the entry neither goes stale nor is collected.
    o.keepPreviousData = true;
    o.enabled = !noteId.isEmpty();
    o.fn = [noteId]() { return fetchNoteHtml(noteId); };
    return o;
}

QueryOptions siblingNotesQuery(const QString &lessonEntityId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("sibling-notes"), lessonEntityId };
    o.staleTime = SIBLING_NOTES_STALE_MS;
    o.enabled = !lessonEntityId.isEmpty();
    o.fn = [lessonEntityId]() { return fetchSiblingNotes(lessonEntityId); };
    return o;
}

QueryOptions subjectiveQuestionsQuery(const QString &courseId, const QString &lessonId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("subjective-questions"), courseId, lessonId };
    // Both ids are needed; with either one empty, the query stays disabled.
    o.enabled = !courseId.isEmpty() && !lessonId.isEmpty();
    o.fn = [courseId, lessonId]() {
        return fetchList(rpcCall("get_subjective_questions_by_lesson",
            QJsonObject { { QStringLiteral("p_course_id"), numericId(courseId) },
                { QStringLiteral("p_lesson_id"), numericId(lessonId) } }));
    };
    return o;
}

QueryOptions subjectiveQuestionsByPaperQuery(const QString &courseId, const QString &paperCode)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("subjective-questions-by-paper"), courseId, paperCode };
    o.enabled = !courseId.isEmpty() && !paperCode.isEmpty();
    o.fn = [courseId, paperCode]() {
        // Unlike the lesson form, the paper code is passed as text, not through numericId.
        return fetchList(rpcCall("get_subjective_questions_by_paper_v1",
            QJsonObject { { QStringLiteral("p_course_id"), numericId(courseId) },
                { QStringLiteral("p_paper_code"), paperCode } }));
    };
    return o;
}

QJsonObject subjectiveDetail(const QJsonObject &row)
{
    // Copies the row and adds has_answer, which is true when either answer_content or
    // answer_content_html is present. For example, an empty answer_content with HTML set still
    // gives true. question_past_tag is replaced by embeddedObject's reading of the embedded
    // relation.
    QJsonObject d = row;
    d.insert(QStringLiteral("has_answer"),
        present(row.value(QLatin1String("answer_content")))
            || present(row.value(QLatin1String("answer_content_html"))));
    d.insert(QStringLiteral("question_past_tag"), embeddedObject(row.value(QLatin1String("question_past_tag"))));
    return d;
}

QueryOptions subjectiveQuestionByIdQuery(const QString &questionId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("subjective-question-by-id"), questionId };
    o.enabled = !questionId.isEmpty();
    o.fn = [questionId]() { return fetchSubjectiveQuestionById(questionId); };
    return o;
}

QueryOptions subjectiveReadingProgressQuery(const QStringList &questionIds)
{
    QueryOptions o;
    // Ids are converted once, and the same array serves as both key and request argument, so the
    // key matches what is sent. Order matters: ["1","2"] and ["2","1"] are separate entries. No
    // enabled flag is set, since fetchReadingProgress handles the empty case.
    QJsonArray ids;
    for (const QString &id : questionIds)
        ids.append(numericId(id));
    o.key = QJsonArray { QStringLiteral("subjective-reading-progress"), ids };
    o.fn = [ids]() { return fetchReadingProgress(ids); };
    return o;
}

QCoro::Task<void> upsertSubjectiveReadingProgress(
    QString questionId, QString lessonId, QString courseId, qint64 seconds)
{
    // Zero or negative seconds, or a missing lesson or course, records nothing; questionId is not
    // checked here.
    if (seconds < 1 || lessonId.isEmpty() || courseId.isEmpty())
        co_return;
    const PostgrestResponse res = co_await upsertProgressCall(questionId, lessonId, courseId, seconds).exec();
    if (res.error) {
        logError(QStringLiteral("useUpsertSubjectiveReadingProgress"),
            QStringLiteral("Error upserting reading progress:"), *res.error);
        // Returning before the invalidation leaves the cached progress as it was after a failed
        // write.
        co_return;
    }
    // Invalidates with only the key's first element, aiming at every progress entry whatever its
    // id list.
    queryClient().invalidateQueries(QJsonArray { QStringLiteral("subjective-reading-progress") });
}

QueryOptions subjectiveCountsQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("subjective-counts"), courseId };
    o.enabled = !courseId.isEmpty();
    // Counts come back as an object (empty for odd payloads); the papers and past notes below use
    // list mode.
    o.fn = courseRpcFn("get_subjective_question_counts", courseId, false);
    return o;
}

QueryOptions pastPapersQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("past-papers"), courseId };
    o.enabled = !courseId.isEmpty();
    o.fn = courseRpcFn("get_past_papers_by_course_v1", courseId, true);
    return o;
}

QueryOptions pastQuestionCountsQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("past-question-counts"), courseId };
    o.enabled = !courseId.isEmpty();
    o.fn = courseRpcFn("get_past_question_counts", courseId, false);
    return o;
}

QueryOptions pastQuestionNotesQuery(const QString &courseId)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("past-question-notes"), courseId };
    o.enabled = !courseId.isEmpty();
    o.fn = courseRpcFn("get_past_question_notes", courseId, true);
    return o;
}

} // namespace korvana::courses::content
