#pragma once

#include "QueryClient.h"

#include <QJsonObject>
#include <QObject>
#include <QVariant>

namespace korvana {
class Query;
}

namespace korvana::frame {

// ["remote-config"]: get_resolved_settings for platform "web" and the adapter's app version ("0.0.0" on
// the desktop), as one map key → value. A failed call is logged and yields an empty map, cached like a
// success. Fresh 5 min, kept 1 h.
QueryOptions remoteConfigQuery();
// Rows [{key, value}] → {key: value}; a later row with the same key wins.
QJsonObject settingsMap(const QJsonValue &rows);

// `useRemoteConfig`: the settings while a screen shows.
class RemoteConfig : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isReviewerModeEnabled READ isReviewerModeEnabled NOTIFY changed)
public:
    static constexpr qint64 kStaleMs = 300'000;
    static constexpr qint64 kGcMs = 3'600'000;

    explicit RemoteConfig(QObject *parent = nullptr, QueryClient *client = nullptr);

    bool isLoading() const;
    bool isLoaded() const;
    // The value, or `fallback` when the key is missing or the settings are not loaded yet.
    Q_INVOKABLE QVariant getConfig(const QString &key, const QVariant &fallback = {}) const;
    QJsonValue value(const QString &key, const QJsonValue &fallback = QJsonValue::Null) const;
    bool isReviewerModeEnabled() const;

signals:
    void changed();

private:
    Query *m_query;
};

} // namespace korvana::frame
