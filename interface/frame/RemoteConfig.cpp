/*
 * Fetches server-resolved settings and exposes them as one key-to-value map. remoteConfigQuery
 * describes a cached query whose function calls get_resolved_settings and flattens the rows with
 * settingsMap. RemoteConfig owns a Query built from those options and forwards its changed signal.
 * Its lookups read the query's current JSON, falling back when the key is absent.
 */
#include "RemoteConfig.h"

#include "Log.h"
#include "Query.h"
#include "SupabaseClient.h"

#include <QJsonArray>

namespace korvana::frame {

namespace {

PostgrestBuilder resolvedSettingsCall()
{
    // The app-information adapter reports no version on the desktop.
    return supabase().rpc(QStringLiteral("get_resolved_settings"),
        QJsonObject { { QStringLiteral("p_platform"), QStringLiteral("web") },
            { QStringLiteral("p_app_version"), QStringLiteral("0.0.0") } });
}

QCoro::Task<QJsonValue> fetchRemoteConfig()
{
    const PostgrestResponse res = co_await resolvedSettingsCall().exec();
    // The error is not rethrown, so the query machinery sees a normal result.
    if (res.error) {
        logError(QStringLiteral("RemoteConfig"), QStringLiteral("Error fetching remote config:"), *res.error);
        co_return QJsonValue(QJsonObject());
    }
    co_return QJsonValue(settingsMap(res.data));
}

} // namespace

QJsonObject settingsMap(const QJsonValue &rows)
{
    QJsonObject map;
    // Input that is not an array yields an empty map.
    for (const QJsonValue &row : rows.toArray()) {
        const QJsonObject o = row.toObject();
        const QString key = o.value(QLatin1String("key")).toString();
        // Rows whose key is missing or empty are dropped.
        if (!key.isEmpty())
            map.insert(key, o.value(QLatin1String("value")));
    }
    return map;
}

QueryOptions remoteConfigQuery()
{
    QueryOptions o;
    o.key = QJsonArray { QStringLiteral("remote-config") };
    o.fn = fetchRemoteConfig;
    o.staleTime = RemoteConfig::kStaleMs;
    o.gcTime = RemoteConfig::kGcMs;
    return o;
}

RemoteConfig::RemoteConfig(QObject *parent, QueryClient *client)
    : QObject(parent)
    , m_query(new Query(remoteConfigQuery(), this, client))
{
    // Every change in the query's state is re-emitted, which refreshes both QML properties.
    connect(m_query, &Query::changed, this, &RemoteConfig::changed);
}

bool RemoteConfig::isLoading() const
{
    return m_query->isLoading();
}

bool RemoteConfig::isLoaded() const
{
    return m_query->isSuccess();
}

QJsonValue RemoteConfig::value(const QString &key, const QJsonValue &fallback) const
{
    const QJsonObject map = m_query->json().toObject();
    // contains is used rather than value, so a key stored as JSON null comes back as null instead
    // of the fallback.
    if (!map.contains(key))
        return fallback;
    return map.value(key);
}

QVariant RemoteConfig::getConfig(const QString &key, const QVariant &fallback) const
{
    const QJsonObject map = m_query->json().toObject();
    if (!map.contains(key))
        return fallback;
    return map.value(key).toVariant();
}

bool RemoteConfig::isReviewerModeEnabled() const
{
    const QJsonValue v = value(QStringLiteral("auth.reviewer_mode"), false);
    // Accepts a boolean true or the text "true". Any other value, including the fallback false,
    // gives false.
    return v.isBool() ? v.toBool() : v.toString() == QLatin1String("true");
}

} // namespace korvana::frame
