#pragma once

#include <QString>

namespace korvana::host {

// Deployment settings: the environment variable wins, then the per-user configuration file
// (~/.config/korvana/korvana.conf, INI groups such as [backend] url=…), then the default. An empty
// variable or file value counts as not set, so `KORVANA_BACKEND_URL= korvana` keeps the file's URL.
//
//   setting("backend/url", "KORVANA_BACKEND_URL", "http://127.0.0.1:54321")
QString setting(const QString &key, const char *envName, const QString &fallback = {});

// Path of the configuration file read by setting().
QString settingsFilePath();

} // namespace korvana::host
