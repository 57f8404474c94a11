/*
 * Resolves a deployment setting from the environment variable first, then the per-user INI file,
 * then the fallback. Values are trimmed, and a blank value counts as unset.
 */
#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace korvana::host {

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/korvana/korvana.conf");
}

QString setting(const QString &key, const char *envName, const QString &fallback)
{
    // A null envName skips the environment and goes straight to the file.
    if (envName) {
        const QString fromEnv = qEnvironmentVariable(envName).trimmed();
        if (!fromEnv.isEmpty())
            return fromEnv;
    }
    // The file is read again on each call. A missing file or key gives an empty value, so the
    // fallback is returned.
    const QSettings file(settingsFilePath(), QSettings::IniFormat);
    const QString fromFile = file.value(key).toString().trimmed();
    return fromFile.isEmpty() ? fallback : fromFile;
}

} // namespace korvana::host
