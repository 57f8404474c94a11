#pragma once

// JSON values of any kind as compact text and back. QJsonDocument only holds objects and arrays, so
// scalars travel wrapped in a one-item list.
//
//   json::compact(QJsonValue(42)) == "42";   json::compact(QJsonObject{{"a", 1}}) == "{\"a\":1}"
//   bool ok; QJsonValue v = json::parse("\"text\"", &ok);

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace korvana::json {

inline QByteArray compact(const QJsonValue &v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

// Undefined (and `*ok` false) when `text` is not exactly one JSON value.
inline QJsonValue parse(const QByteArray &text, bool *ok = nullptr)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson('[' + text + ']', &err);
    const bool good = err.error == QJsonParseError::NoError && doc.array().size() == 1;
    if (ok)
        *ok = good;
    return good ? doc.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

} // namespace korvana::json
