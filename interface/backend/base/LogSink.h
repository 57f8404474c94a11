#pragma once

#include "LogCategories.h"

#include <QString>

// The program's one log. Every area writes through its Qt logging category (LogCategories.h); the
// host's levelled facade below writes under the category "app_lib". Each line carries its category as
// target and passes through korvana::redact::apply before it is written.
//
//   korvana::log::info(QStringLiteral("registered deep link scheme: korvana-desktop"));
//   qCWarning(korvana::log::lcHttp) << "request failed" << url;
//
// Sink: a per-user file (<data dir>/logs/korvana.log, see logFilePath(); one previous file is kept
// as korvana.log.1 once it passes 4 MiB) and, when asked with --log-stderr or KORVANA_LOG_STDERR=1,
// the error stream, where the interface's diagnostic lines keep their own "[ERROR] …" form. Before
// install() Qt's default handler prints to stderr.
namespace korvana::log {

enum class Level { Trace, Debug, Info, Warn, Error };

void write(Level level, const QString &target, const QString &message);

void trace(const QString &m);
void debug(const QString &m);
void info(const QString &m);
void warn(const QString &m);
void error(const QString &m);

struct Options {
    QString filePath; // empty: no file
    bool toStderr = false;
    Level minimum = Level::Debug;
};

// Opens the sink and installs a Qt message handler that routes every category through it.
void install(const Options &options);
// True between install() and uninstall().
bool installed();
// Closes the file and restores Qt's default handler.
void uninstall();

// The per-user log file: <generic data dir>/<identifier>/logs/korvana.log.
QString logFilePath();
// True when argv holds --log-stderr or KORVANA_LOG_STDERR is 1.
bool stderrRequested(int argc, char **argv);

QString levelName(Level level);
// "<ISO 8601 UTC time> <LEVEL> <target>: <message>", already redacted.
QString formatLine(Level level, const QString &target, const QString &message);

} // namespace korvana::log
