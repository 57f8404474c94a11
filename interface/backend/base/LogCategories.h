#pragma once

#include <QLoggingCategory>

// One logging category per area. Every line reaches the one sink of LogSink.h (file, and the
// error stream when asked), redacted there. Enable debug output with QT_LOGGING_RULES="korvana.*=true".
namespace korvana::log {
Q_DECLARE_LOGGING_CATEGORY(lcHost) // "app_lib": the host's own lines
Q_DECLARE_LOGGING_CATEGORY(lcDiagnostic) // "korvana.diagnostic": the interface's error log (logError)
Q_DECLARE_LOGGING_CATEGORY(lcHttp)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcQuery)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcOAuth)
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)
Q_DECLARE_LOGGING_CATEGORY(lcTracking)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
Q_DECLARE_LOGGING_CATEGORY(lcRender)
} // namespace korvana::log
