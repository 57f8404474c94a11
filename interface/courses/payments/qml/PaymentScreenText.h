#pragma once

// Texts of the payment screens in the interface language: localised values from the service and the
// screens' own table (payments.* in the translation tables).

#include "Translations.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

namespace korvana::courses {

// A localised value ({en, np} or plain text) in `language`, falling back to the other language.
inline QString localText(const QJsonValue &value, const QString &language)
{
    if (!value.isObject())
        return value.toString();
    const QJsonObject o = value.toObject();
    const QString other = language == QLatin1String("np") ? QStringLiteral("en") : QStringLiteral("np");
    const QString own = o.value(language).toString();
    return own.isEmpty() ? o.value(other).toString() : own;
}

// "payments.<key>" of the translation tables in `language`.
inline QString paymentText(const QString &key, const QString &language, const QVariantMap &args = {})
{
    return frame::Translations::instance().translate(QStringLiteral("payments.") + key, args, language);
}

} // namespace korvana::courses
