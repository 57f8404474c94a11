/*
 * Converts lesson practice JSON into records and back. Questions from the server are first
 * normalized as JSON, gaining media urls and having missing answer lists and non-string citations
 * set to null; they can then be parsed into Question and Answer records that keep text as raw JSON
 * and note whether media and answers were present. Statistics and quota round-trip through typed
 * records, and the statistics are where counts are forced to be non-negative.
 */
#include "QuestionRecords.h"

#include "CourseRecords.h"

namespace korvana::practice {

namespace {

int nonNegative(const QJsonValue &v)
{
    // Whole numbers pass as they are; other doubles are truncated (2.7 gives 2); negatives become
    // 0; strings, booleans and missing values give 0.
    return std::max(0, v.toInt(int(v.toDouble())));
}

QJsonValue normalizedMedia(const QJsonValue &media, const PublicUrlFn &url, bool emptyAsList)
{
    // A missing or non-array media value becomes an empty list or null, as emptyAsList chooses.
    if (!media.isArray())
        return emptyAsList ? QJsonValue(QJsonArray()) : QJsonValue(QJsonValue::Null);
    QJsonArray out;
    for (const QJsonValue &m : media.toArray()) {
        QJsonObject item = m.toObject();
        const QString path = item.value(QLatin1String("media_path")).toString();
        // An item without a path gets an empty url rather than one built from an empty path.
        item.insert(QStringLiteral("media_url"), path.isEmpty() ? QString() : url(path));
        out.append(item);
    }
    return out;
}

QList<QuestionMedia> mediaList(const QJsonValue &v, bool *present)
{
    QList<QuestionMedia> out;
    *present = v.isArray();
    for (const QJsonValue &m : v.toArray())
        out.append(QuestionMedia::fromJson(m.toObject()));
    return out;
}

QString idText(const QJsonValue &v)
{
    // Numeric ids become integer text (17 gives "17"); string ids are kept; any other value gives
    // an empty string.
    return v.isDouble() ? QString::number(v.toInteger()) : v.toString();
}

} // namespace

QString defaultPublicUrl(const QString &path)
{
    return courses::getPublicImageUrl(path);
}

QuestionMedia QuestionMedia::fromJson(const QJsonObject &o)
{
    return { idText(o.value(QLatin1String("id"))), o.value(QLatin1String("media_type")).toString(),
        o.value(QLatin1String("media_path")).toString(), o.value(QLatin1String("media_url")).toString() };
}

Answer Answer::fromJson(const QJsonObject &o)
{
    Answer a;
    a.id = idText(o.value(QLatin1String("id")));
    // Answer text and explanation stay raw JSON values and are not converted to strings.
    a.answer_text = o.value(QLatin1String("answer_text"));
    a.is_correct = o.value(QLatin1String("is_correct")).toBool();
    a.explanation = o.value(QLatin1String("explanation"));
    a.media = mediaList(o.value(QLatin1String("media")), &a.hasMedia);
    return a;
}

const Answer *Question::correctAnswer() const
{
    // The first flagged answer wins when several are correct; the pointer points into this
    // question's list and is valid only while that list is unchanged.
    for (const Answer &a : answers)
        if (a.is_correct)
            return &a;
    return nullptr;
}

const Answer *Question::answer(const QString &answerId) const
{
    for (const Answer &a : answers)
        if (a.id == answerId)
            return &a;
    return nullptr;
}

Question Question::fromJson(const QJsonObject &o)
{
    Question q;
    q.id = idText(o.value(QLatin1String("id")));
    q.question_text = o.value(QLatin1String("question_text"));
    q.explanation = o.value(QLatin1String("explanation"));
    q.has_math = o.value(QLatin1String("has_math")).toBool();
    q.has_markdown = o.value(QLatin1String("has_markdown")).toBool();
    const QJsonValue citation = o.value(QLatin1String("raw_citation"));
    // Only a string citation is kept; anything else is stored as null.
    q.raw_citation = citation.isString() ? citation : QJsonValue(QJsonValue::Null);
    q.media = mediaList(o.value(QLatin1String("media")), &q.hasMedia);
    // hasAnswers keeps the difference between a missing answer list and an empty one.
    q.hasAnswers = o.value(QLatin1String("answers")).isArray();
    for (const QJsonValue &a : o.value(QLatin1String("answers")).toArray())
        q.answers.append(Answer::fromJson(a.toObject()));
    q.is_liked = o.value(QLatin1String("is_liked")).toBool();
    q.is_saved = o.value(QLatin1String("is_saved")).toBool();
    return q;
}

QJsonObject normalizeQuestion(const QJsonObject &q, const PublicUrlFn &url, bool emptyMediaAsList)
{
    QJsonObject out = q;
    out.insert(QStringLiteral("media"), normalizedMedia(q.value(QLatin1String("media")), url, emptyMediaAsList));
    const QJsonValue answers = q.value(QLatin1String("answers"));
    // A present list has each answer's media normalized as well; a missing list becomes null in
    // the output.
    if (answers.isArray()) {
        QJsonArray list;
        for (const QJsonValue &a : answers.toArray()) {
            QJsonObject answer = a.toObject();
            answer.insert(
                QStringLiteral("media"), normalizedMedia(answer.value(QLatin1String("media")), url, emptyMediaAsList));
            list.append(answer);
        }
        out.insert(QStringLiteral("answers"), list);
    } else {
        out.insert(QStringLiteral("answers"), QJsonValue::Null);
    }
    if (!q.value(QLatin1String("raw_citation")).isString())
        out.insert(QStringLiteral("raw_citation"), QJsonValue::Null);
    return out;
}

QJsonArray normalizeQuestions(const QJsonValue &list, const PublicUrlFn &url, bool emptyMediaAsList)
{
    QJsonArray out;
    for (const QJsonValue &q : list.toArray())
        out.append(normalizeQuestion(q.toObject(), url, emptyMediaAsList));
    return out;
}

LessonStats LessonStats::fromJson(const QJsonObject &o)
{
    LessonStats s;
    s.total = nonNegative(o.value(QLatin1String("total")));
    s.attempted = nonNegative(o.value(QLatin1String("attempted")));
    s.mistakes = nonNegative(o.value(QLatin1String("mistakes")));
    // is_free goes through the same clamping as the counts and ends up as a non-negative integer.
    s.is_free = nonNegative(o.value(QLatin1String("is_free")));
    s.cycle_progress = nonNegative(o.value(QLatin1String("cycle_progress")));
    s.min_attempts = nonNegative(o.value(QLatin1String("min_attempts")));
    return s;
}

QJsonObject LessonStats::toJson() const
{
    return { { QStringLiteral("total"), total }, { QStringLiteral("attempted"), attempted },
        { QStringLiteral("mistakes"), mistakes }, { QStringLiteral("is_free"), is_free },
        { QStringLiteral("cycle_progress"), cycle_progress }, { QStringLiteral("min_attempts"), min_attempts } };
}

DailyQuota DailyQuota::fromJson(const QJsonObject &o)
{
    DailyQuota q;
    q.is_unlimited = o.value(QLatin1String("is_unlimited")).toBool();
    // Missing fields fall back to false, 0 and an empty string.
    q.daily_limit = o.value(QLatin1String("daily_limit")).toInt();
    q.used_today = o.value(QLatin1String("used_today")).toInt();
    q.remaining = o.value(QLatin1String("remaining")).toInt();
    q.reset_at = o.value(QLatin1String("reset_at")).toString();
    return q;
}

QJsonObject DailyQuota::toJson() const
{
    return { { QStringLiteral("is_unlimited"), is_unlimited }, { QStringLiteral("daily_limit"), daily_limit },
        { QStringLiteral("used_today"), used_today }, { QStringLiteral("remaining"), remaining },
        { QStringLiteral("reset_at"), reset_at } };
}

} // namespace korvana::practice
