#pragma once

// Builders for small records used inside coroutines: GCC 12 cannot compile braced initializer lists
// (std::initializer_list) in coroutine bodies, so they are made in plain functions here.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVariantMap>

namespace korvana::detail {

using Headers = QList<QPair<QByteArray, QByteArray>>;

inline QJsonObject object(const QString &k1, const QJsonValue &v1)
{
    QJsonObject o;
    o.insert(k1, v1);
    return o;
}

inline QJsonObject object(const QString &k1, const QJsonValue &v1, const QString &k2, const QJsonValue &v2)
{
    QJsonObject o = object(k1, v1);
    o.insert(k2, v2);
    return o;
}

inline QJsonObject object(const QString &k1, const QJsonValue &v1, const QString &k2, const QJsonValue &v2,
    const QString &k3, const QJsonValue &v3)
{
    QJsonObject o = object(k1, v1, k2, v2);
    o.insert(k3, v3);
    return o;
}

inline Headers headers(const QByteArray &n1, const QByteArray &v1)
{
    Headers h;
    h.append(qMakePair(n1, v1));
    return h;
}

inline Headers headers(const QByteArray &n1, const QByteArray &v1, const QByteArray &n2, const QByteArray &v2)
{
    Headers h = headers(n1, v1);
    h.append(qMakePair(n2, v2));
    return h;
}

inline QVariantMap tags(const QString &component, const QString &action)
{
    QVariantMap m;
    m.insert(QStringLiteral("component"), component);
    m.insert(QStringLiteral("action"), action);
    return m;
}

} // namespace korvana::detail
