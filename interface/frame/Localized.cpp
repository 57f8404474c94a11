/*
 * Picks display text from a localized value, which may be plain text, a number or a JSON object
 * keyed by language code, and tells whether such a value holds any usable text. The QVariant
 * overloads take strings directly and convert anything else to JSON before using the QJsonValue
 * forms. Values arriving from QML as QJSValue are unwrapped during that conversion.
 */
#include "Localized.h"

#include <QJSValue>
#include <QJsonObject>

namespace korvana::frame {

namespace {

bool nonBlank(const QJsonValue &v)
{
    // Whitespace-only strings count as blank, and values that are not strings never count as text.
    return v.isString() && !v.toString().trimmed().isEmpty();
}

QJsonValue toJson(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return QJsonValue::fromVariant(value.value<QJSValue>().toVariant());
    return QJsonValue::fromVariant(value);
}

} // namespace

QString selectTranslation(const QJsonValue &value, const QString &language)
{
    if (value.isString())
        return value.toString();
    // Numbers come back as text, e.g. 3 gives "3".
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (!value.isObject())
        return QString();
    const QJsonObject obj = value.toObject();
    // The fallback order is the requested language, then "en", then the first non-blank entry in
    // key order; for example, {"np":" ","hi":"x"} asked for "np" gives "x".
    const QString lang = language.isEmpty() ? QStringLiteral("en") : language;
    if (const QJsonValue v = obj.value(lang); nonBlank(v))
        return v.toString();
    if (const QJsonValue v = obj.value(QLatin1String("en")); nonBlank(v))
        return v.toString();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (nonBlank(it.value()))
            return it.value().toString();
    }
    return QString();
}

QString selectTranslation(const QVariant &value, const QString &language)
{
    // A string is returned as it is, even when blank, with no JSON conversion.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return selectTranslation(toJson(value), language);
}

bool isLocalizedStringEmpty(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed().isEmpty();
    if (value.isObject()) {
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (nonBlank(it.value()))
                return false;
        }
        return true;
    }
    // Numbers, booleans and arrays never count as empty; null and undefined do.
    return value.isNull() || value.isUndefined();
}

bool isLocalizedStringEmpty(const QVariant &value)
{
    // A whitespace-only string counts as empty.
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().isEmpty();
    return isLocalizedStringEmpty(toJson(value));
}

} // namespace korvana::frame
