/*
 * Turns the backend's desktop update policy value into a DesktopUpdatePolicy. The value may come
 * as an object or as JSON text. The whole parse fails only when "version" is not a string. Each
 * platform entry is kept only if it has an https address and a non-blank signature. isHttpsUrl is
 * also offered on its own for other address checks.
 */
#include "UpdatePolicy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace korvana::updater {

namespace {

std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Absent, null, numeric or boolean values all become nullopt, so a malformed optional field is
    // dropped rather than rejected.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

} // namespace

bool isHttpsUrl(const QString &text)
{
    // StrictMode makes ill-formed text invalid instead of being tolerantly repaired. A relative
    // path or a scheme without a host fails the host check.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

DesktopUpdatePolicy parseDesktopUpdateConfig(const QJsonValue &configValue)
{
    QJsonValue value = configValue;
    // The column may arrive as JSON text rather than as an object.
    if (value.isString())
        value = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    const QJsonObject o = value.toObject();
    const QJsonValue version = o.value(QLatin1String("version"));
    if (!version.isString())
        throw UpdateError(QStringLiteral("Desktop update config is invalid."));

    DesktopUpdatePolicy policy;
    policy.version = version.toString();
    policy.minVersion = optionalText(o, "min_version");
    policy.recommendedVersion = optionalText(o, "recommended_version");
    // Only a JSON true turns maintenance on; "true" as text or 1 leaves it off.
    policy.isMaintenanceMode = o.value(QLatin1String("is_maintenance_mode")) == QJsonValue(true);
    policy.notes = optionalText(o, "notes");
    policy.pubDate = optionalText(o, "pub_date");

    const QJsonObject platforms = o.value(QLatin1String("platforms")).toObject();
    for (auto it = platforms.begin(); it != platforms.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        const QJsonValue url = e.value(QLatin1String("url"));
        const QJsonValue signature = e.value(QLatin1String("signature"));
        // Unusable platforms are skipped silently, so a policy can parse with an empty platform
        // map.
        if (!url.isString() || !isHttpsUrl(url.toString()))
            continue;
        if (!signature.isString() || signature.toString().trimmed().isEmpty())
            continue;
        PlatformEntry entry { url.toString(), signature.toString(), std::nullopt, std::nullopt };
        if (e.value(QLatin1String("sha256")).isString())
            entry.sha256 = e.value(QLatin1String("sha256")).toString();
        if (e.value(QLatin1String("size")).isDouble())
            entry.size = e.value(QLatin1String("size")).toDouble();
        policy.platforms.insert(it.key(), entry);
    }
    return policy;
}

} // namespace korvana::updater
