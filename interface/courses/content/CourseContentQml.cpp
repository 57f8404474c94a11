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

CourseContent *CourseContent::create(QQmlEngine *, QJSEngine *)
{
    return new CourseContent;
}

QVariantList CourseContent::hierarchyRows(const QVariant &topLevel, const QStringList &expanded,
    const QString &language, bool pastMode, const QVariant &pastCounts) const
{
    const QJsonArray top = json(topLevel).toArray();
    QHash<QString, int> counts;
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

QString CourseContent::formatIndex(int number) const
{
    return content::formatIndex(number);
}

QString CourseContent::formatReadingTime(double seconds) const
{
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
