/*
 * Gives QML plain functions over the course content helpers. Each method turns its QVariant
 * arguments, which may arrive as JavaScript values, into JSON objects or arrays. It then forwards
 * them to the matching content:: function and returns that function's result unchanged.
 */
#include "CourseContentQml.h"

#include "Hierarchy.h"
#include "PastPapers.h"
#include "ScreenRows.h"
#include "Subjective.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

using namespace korvana::courses;

namespace {

// Values from JavaScript arrive as QJSValue; converting them through toVariant first yields
// ordinary variant maps and lists that QJsonValue can read.
QJsonValue json(const QVariant &v)
{
    if (v.canConvert<QJSValue>())
        return QJsonValue::fromVariant(v.value<QJSValue>().toVariant());
    return QJsonValue::fromVariant(v);
}

} // namespace

CourseContent::CourseContent(QObject *parent)
    : QObject(parent)
{
}

// The engine factory for this type; each call makes a new instance and ignores both engine
// arguments.
CourseContent *CourseContent::create(QQmlEngine *, QJSEngine *)
{
    return new CourseContent;
}

QVariantList CourseContent::hierarchyRows(const QVariant &topLevel, const QStringList &expanded,
    const QString &language, bool pastMode, const QVariant &pastCounts) const
{
    const QJsonArray top = json(topLevel).toArray();
    QHash<QString, int> counts;
    // Node counts come only from stats_per_lesson, and only in past mode; otherwise an empty map
    // is passed. The expanded list becomes a set, so a repeated id counts once.
    if (pastMode) {
        counts = content::computeNodeCounts(
            top, json(pastCounts).toObject().value(QLatin1String("stats_per_lesson")).toObject());
    }
    return content::hierarchyRows(top, QSet<QString>(expanded.begin(), expanded.end()), language, pastMode, counts);
}

QVariantMap CourseContent::moduleScreen(const QVariant &course, const QString &moduleId, const QVariant &pastCounts,
    const QVariant &subjectiveCounts, const QVariant &pastNotes, const QString &language, bool pastMode,
    bool subjectiveLoading) const
{
    return content::moduleScreen(json(course).toObject(), moduleId, json(pastCounts).toObject(),
        json(subjectiveCounts).toObject(), json(pastNotes).toArray(), language, pastMode, subjectiveLoading);
}

QVariantMap CourseContent::lessonOverview(const QVariant &row, const QString &form, bool pastMode,
    const QString &courseId, const QString &moduleId, const QString &language) const
{
    const QJsonObject r = json(row).toObject();
    const QJsonObject counts = r.value(QLatin1String("counts")).toObject();
    // Missing count fields read as 0 through toInt; the values are taken in the order notes,
    // questions, past, subjective.
    const content::LessonCounts c { counts.value(QLatin1String("notes")).toInt(),
        counts.value(QLatin1String("questions")).toInt(), counts.value(QLatin1String("past")).toInt(),
        counts.value(QLatin1String("subjective")).toInt() };
    const content::LessonTarget t { courseId, moduleId, r.value(QLatin1String("id")).toString(),
        r.value(QLatin1String("entityId")).toString(), r.value(QLatin1String("label")).toString() };
    return content::lessonOverview(c, form, pastMode, t, language);
}

QVariantList CourseContent::courseMapRows(
    const QVariant &topLevel, const QString &currentModuleId, const QString &language) const
{
    return content::courseMapRows(json(topLevel).toArray(), currentModuleId, language);
}

QString CourseContent::subjectivePath(const QVariant &row, const QString &courseId, const QString &moduleId) const
{
    const QJsonObject r = json(row).toObject();
    // Builds the same LessonTarget shape as lessonOverview does, from the row's id, entityId and
    // label.
    return content::subjectivePath({ courseId, moduleId, r.value(QLatin1String("id")).toString(),
        r.value(QLatin1String("entityId")).toString(), r.value(QLatin1String("label")).toString() });
}

QString CourseContent::formatIndex(int number) const
{
    return content::formatIndex(number);
}

QString CourseContent::formatReadingTime(double seconds) const
{
    // The qint64 cast drops any fraction, so 90.9 seconds is formatted as 90.
    return content::formatReadingTime(qint64(seconds));
}

QString CourseContent::paperLabel(int number) const
{
    return content::paperLabel(number);
}

QString CourseContent::sourceLabel(const QString &sourceType) const
{
    return content::getSourceLabel(sourceType);
}
