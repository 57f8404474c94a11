/*
 * Builds the query options for lesson practice and the coroutines behind them. Each option pairs a
 * cache key, a fixed name plus the variables as JSON, with a fetch function that gets the user id
 * where needed, calls a Supabase procedure and shapes the answer. RPC errors are logged and
 * rethrown so the query records them, and the daily quota resolves to null when its row is not an
 * object. The past filters and the id conversion are shared by the argument bodies and the keys.
 */
#include "QuestionQueries.h"

#include "AuthProvider.h"
#include "Log.h"
#include "SupabaseClient.h"

namespace korvana::practice {

namespace {

// Empty strings are left out of the body entirely rather than sent.
void addIfSet(QJsonObject &o, const char *name, const QString &value)
{
    if (!value.isEmpty())
        o.insert(QLatin1String(name), value);
}

QCoro::Task<QJsonValue> fetchQuestionsPage(QuestionVariables v, int offset)
{
    // The user id is awaited before every page, so each page call carries it.
    const QString userId = co_await getAuthenticatedUserId();
    const PostgrestResponse res
        = co_await supabase()
              .rpc(QStringLiteral("get_questions_by_lesson_v4"), questionsRpcArgs(v, userId, offset))
              .exec();
    if (res.error) {
        logError(QStringLiteral("getQuestions"), QStringLiteral("RPC Error:"), *res.error);
        throw *res.error;
    }
    // Questions are normalized before they reach the cache, so each media item already carries its
    // url.
    co_return normalizeQuestions(res.data);
}

QCoro::Task<QJsonValue> fetchLessonStats(LessonStatsVariables v)
{
    const QString userId = co_await getAuthenticatedUserId();
    const PostgrestResponse res
        = co_await supabase().rpc(QStringLiteral("get_lesson_stats_v3"), lessonStatsRpcArgs(v, userId)).exec();
    if (res.error) {
        logError(QStringLiteral("getLessonStats"), QStringLiteral("RPC Error:"), *res.error);
        throw *res.error;
    }
    // The procedure may answer with a row list; only the first row is used.
    const QJsonValue data = res.data.isArray() ? res.data.toArray().first() : res.data;
    // An empty object fails too, giving the query an error state instead of zero statistics.
    if (!data.isObject() || data.toObject().isEmpty())
        throw BackendError(QStringLiteral("Failed to fetch lesson stats."));
    // Parsing and serialising again clamps every count to a non-negative whole number before it is
    // cached.
    co_return LessonStats::fromJson(data.toObject()).toJson();
}

PostgrestBuilder quotaCall()
{
    // The device identifier is a fixed constant, not read from the machine.
    return supabase().rpc(QStringLiteral("get_daily_question_quota"),
        QJsonObject { { QStringLiteral("p_device_identifier"), QString::fromLatin1(DESKTOP_DEVICE_IDENTIFIER) } });
}

PostgrestBuilder leaderboardCall(const QString &timeFrame)
{
    return supabase().rpc(
        QStringLiteral("get_questions_leaderboard"), QJsonObject { { QStringLiteral("time_frame"), timeFrame } });
}

QCoro::Task<QJsonValue> fetchDailyQuota()
{
    const PostgrestResponse res = co_await quotaCall().exec();
    const QJsonValue data = res.value();
    // A row list yields its first row; anything that is then not an object resolves to null
    // instead of failing, so the controllers see no quota.
    const QJsonValue row = data.isArray() ? data.toArray().first() : data;
    if (!row.isObject())
        co_return QJsonValue::Null;
    co_return DailyQuota::fromJson(row.toObject()).toJson();
}

QCoro::Task<QJsonValue> fetchLeaderboard(QString timeFrame)
{
    const PostgrestResponse res = co_await leaderboardCall(timeFrame).exec();
    if (res.error) {
        logError(QStringLiteral("getQuestionsLeaderboard"), QStringLiteral("RPC Error:"), *res.error);
        throw *res.error;
    }
    // A non-array answer becomes an empty list, so the leaderboard receives an array.
    co_return res.data.isArray() ? res.data : QJsonValue(QJsonArray());
}

} // namespace

bool PastFilters::isPast() const
{
    // Only the boolean true or the exact string "true" count; "True", 1 or a missing value do not.
    return (isPastQuestion.isBool() && isPastQuestion.toBool())
        || (isPastQuestion.isString() && isPastQuestion.toString() == QLatin1String("true"));
}

void PastFilters::addArgs(QJsonObject &args) const
{
    // The past flag is always sent, as a boolean, even when false.
    args.insert(QStringLiteral("p_is_past_question"), isPast());
    addIfSet(args, "p_past_exam_year", pastExamYear);
    addIfSet(args, "p_past_commission", pastCommission);
    addIfSet(args, "p_past_level", pastLevel);
    addIfSet(args, "p_past_service_sector", pastServiceSector);
    addIfSet(args, "p_past_org_code", pastOrgCode);
}

void PastFilters::addKey(QJsonObject &key) const
{
    // Every filter goes into the key, empty ones included, and an undefined flag becomes null, so
    // the key changes whenever any filter changes.
    key.insert(QStringLiteral("isPastQuestion"), isPastQuestion.isUndefined() ? QJsonValue() : isPastQuestion);
    key.insert(QStringLiteral("pastExamYear"), pastExamYear);
    key.insert(QStringLiteral("pastCommission"), pastCommission);
    key.insert(QStringLiteral("pastLevel"), pastLevel);
    key.insert(QStringLiteral("pastServiceSector"), pastServiceSector);
    key.insert(QStringLiteral("pastOrgCode"), pastOrgCode);
}

QJsonObject QuestionVariables::toKeyJson() const
{
    QJsonObject key { { QStringLiteral("lessonId"), lessonId }, { QStringLiteral("source"), source },
        { QStringLiteral("limit"), limit }, { QStringLiteral("paperCode"), paperCode } };
    past.addKey(key);
    return key;
}

QJsonObject LessonStatsVariables::toKeyJson() const
{
    QJsonObject key { { QStringLiteral("lessonId"), lessonId }, { QStringLiteral("courseId"), courseId } };
    past.addKey(key);
    return key;
}

QJsonValue idValue(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    // Example: "42" becomes the number 42; "abc" stays a string.
    return ok ? QJsonValue(n) : QJsonValue(id);
}

QJsonObject questionsRpcArgs(const QuestionVariables &v, const QString &userId, int offset)
{
    QJsonObject args { { QStringLiteral("p_lesson_id"), idValue(v.lessonId) }, { QStringLiteral("p_user_id"), userId },
        { QStringLiteral("p_source"), v.source }, { QStringLiteral("p_limit"), v.limit },
        { QStringLiteral("p_offset"), offset } };
    v.past.addArgs(args);
    // The paper code is added only when set.
    addIfSet(args, "p_paper_code", v.paperCode);
    return args;
}

QJsonObject lessonStatsRpcArgs(const LessonStatsVariables &v, const QString &userId)
{
    QJsonObject args { { QStringLiteral("p_lesson_id"), idValue(v.lessonId) },
        { QStringLiteral("p_user_id"), userId } };
    v.past.addArgs(args);
    // The course id is optional and sent only when present.
    if (!v.courseId.isEmpty())
        args.insert(QStringLiteral("p_course_id"), idValue(v.courseId));
    return args;
}

QJsonValue nextQuestionsOffset(const QJsonValue &lastPage, const QJsonArray &allPages, int pageSize)
{
    // A page size of zero or less falls back to the default of 20.
    const int size = pageSize > 0 ? pageSize : DEFAULT_QUESTIONS_LIMIT;
    if (lastPage.toArray().size() < size)
        return QJsonValue::Undefined;
    // Example: page size 20 with three pages loaded and a full last page gives offset 60; a last
    // page of 12 ends paging.
    return allPages.size() * size;
}

QueryOptions questionsQuery(const QuestionVariables &v)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("questions"), v.toKeyJson() };
    // The single-batch query fetches only the page at offset 0.
    o.fn = [v]() { return fetchQuestionsPage(v, 0); };
    return o;
}

QueryOptions infiniteQuestionsQuery(const QuestionVariables &v)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("questions"), QStringLiteral("infinite"), v.toKeyJson() };
    o.initialPageParam = 0;
    // Each page's offset comes from getNextPageParam, starting at 0.
    o.pageFn = [v](const QJsonValue &offset) { return fetchQuestionsPage(v, offset.toInt()); };
    const int size = v.limit > 0 ? v.limit : DEFAULT_QUESTIONS_LIMIT;
    o.getNextPageParam
        = [size](const QJsonValue &last, const QJsonArray &all) { return nextQuestionsOffset(last, all, size); };
    return o;
}

QueryOptions lessonStatsQuery(const LessonStatsVariables &v)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("lesson-stats"), v.toKeyJson() };
    o.fn = [v]() { return fetchLessonStats(v); };
    // With no lesson the query stays disabled, so the procedure is not called.
    o.enabled = !v.lessonId.isEmpty();
    return o;
}

QueryOptions dailyQuotaQuery()
{
    QueryOptions o;
    // The key has no variables, so every quota query shares this one key.
    o.key = QJsonArray { QStringLiteral("daily-question-quota") };
    o.fn = []() { return fetchDailyQuota(); };
    return o;
}

QueryOptions questionsLeaderboardQuery(const QString &timeFrame)
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("questions-leaderboard"),
        QJsonObject { { QStringLiteral("timeFrame"), timeFrame } } };
    o.fn = [timeFrame]() { return fetchLeaderboard(timeFrame); };
    o.staleTime = QUESTIONS_LEADERBOARD_STALE_MS;
    o.gcTime = QUESTIONS_LEADERBOARD_GC_MS;
    // Keeps the previous time frame's rows visible while a new frame loads.
    o.keepPreviousData = true;
    return o;
}

} // namespace korvana::practice
