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
    if (envName && qEnvironmentVariableIsSet(envName))
        return qEnvironmentVariable(envName);
    QSettings file(settingsFilePath(), QSettings::IniFormat);
    return file.value(key, fallback).toString();
}

} // namespace korvana::host
