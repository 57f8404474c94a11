#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace korvana::updater {

// A failure whose message is shown to the user as it stands.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

struct PlatformEntry {
    QString url;
    QString signature;
    std::optional<QString> sha256;
    std::optional<double> size;
};

// The service's policy row: which versions are still acceptable, and the maintenance switch.
struct DesktopUpdatePolicy {
    QString version;
    std::optional<QString> minVersion;
    std::optional<QString> recommendedVersion;
    bool isMaintenanceMode = false;
    std::optional<QString> notes;
    std::optional<QString> pubDate;
    QMap<QString, PlatformEntry> platforms;
};

// Throws UpdateError("Desktop update config is invalid.") when "version" is missing.
DesktopUpdatePolicy parseDesktopUpdateConfig(const QJsonValue &configValue);

// An absolute https address with a host.
bool isHttpsUrl(const QString &text);

} // namespace korvana::updater
