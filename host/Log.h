#pragma once

#include <QString>

// The host's levelled log facade. Lines carry a target ("app_lib" for the host itself, the logging
// category for Qt messages) and pass through korvana::redact::apply before they are written.
//
//   korvana::log::info(QStringLiteral("registered deep link scheme: korvana-desktop"));
//
// Sink: a per-user file (<data dir>/logs/korvana.log, see logFilePath()) and, when asked with
// --log-stderr or KORVANA_LOG_STDERR=1, the error stream. Before install() lines go to stderr only.
namespace korvana::log {

enum class Level { Trace, Debug, Info, Warn, Error };

inline constexpr char hostTarget[] = "app_lib";

void write(Level level, const QString &target, const QString &message);

inline void trace(const QString &m)
{
    write(Level::Trace, QString::fromLatin1(hostTarget), m);
}
inline void debug(const QString &m)
{
    write(Level::Debug, QString::fromLatin1(hostTarget), m);
}
inline void info(const QString &m)
{
    write(Level::Info, QString::fromLatin1(hostTarget), m);
}
inline void warn(const QString &m)
{
    write(Level::Warn, QString::fromLatin1(hostTarget), m);
}
inline void error(const QString &m)
{
    write(Level::Error, QString::fromLatin1(hostTarget), m);
}

struct Options {
    QString filePath; // empty: no file
    bool toStderr = false;
    Level minimum = Level::Debug;
};

// Opens the sink and installs a Qt message handler that routes qDebug/qWarning/… through it.
void install(const Options &options);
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
