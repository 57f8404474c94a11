#pragma once

// The written-question screens' own words in the interface language ("np" or "en").

#include <QString>

namespace korvana::courses::subjective {

inline QString pick(const QString &language, const char *english, const char *nepali)
{
    return QString::fromUtf8(language == QLatin1String("np") ? nepali : english);
}

// The source label of a question in the interface language ("Old is Gold", "Gorkhapatra", "Normal").
QString sourceLabel(const QString &sourceType, const QString &language);
// The filter chip's label: "All" or the source label.
QString filterLabel(const QString &filter, const QString &language);

} // namespace korvana::courses::subjective
