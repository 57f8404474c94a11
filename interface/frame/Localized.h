#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace korvana::frame {

// A bilingual value is a plain string or an object with members "en" and "np" (others may exist).
// Resolution: the requested language, else "en", else the first non-empty member, else "".
QString selectTranslation(const QJsonValue &value, const QString &language = QStringLiteral("en"));
QString selectTranslation(const QVariant &value, const QString &language = QStringLiteral("en"));

// True for a missing value, a blank string, or an object without any non-blank string member.
bool isLocalizedStringEmpty(const QJsonValue &value);
bool isLocalizedStringEmpty(const QVariant &value);

} // namespace korvana::frame
