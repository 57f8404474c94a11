/*
 * Routes both Qt's logging and the levelled facade into one process-wide sink guarded by a mutex.
 * Each line gets the clock's time, its level and its category, is redacted, and is then appended
 * to the log file and/or written to stderr. install() opens the file, sets the minimum level and
 * replaces Qt's handler. Until then, write() prints every line to stderr. uninstall() restores
 * Qt's default handler and closes the file. A fatal message is written first and then aborts the
 * process.
 */
#include "LogSink.h"

#include "Clock.h"
#include "Redact.h"
#include "korvana/buildinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace korvana::log {

Q_LOGGING_CATEGORY(lcHost, "app_lib")
Q_LOGGING_CATEGORY(lcDiagnostic, "korvana.diagnostic")
Q_LOGGING_CATEGORY(lcHttp, "korvana.http", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "korvana.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQuery, "korvana.query", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "korvana.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOAuth, "korvana.oauth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdater, "korvana.updater", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTracking, "korvana.tracking", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "korvana.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRender, "korvana.render", QtInfoMsg)

void trace(const QString &m)
{
    // Trace and debug both go through qCDebug, so levelFor turns them into Level::Debug and
    // Level::Trace never comes out of the Qt handler.
    qCDebug(lcHost).noquote() << m;
}
void debug(const QString &m)
{
    qCDebug(lcHost).noquote() << m;
}
void info(const QString &m)
{
    qCInfo(lcHost).noquote() << m;
}
void warn(const QString &m)
{
    qCWarning(lcHost).noquote() << m;
}
void error(const QString &m)
{
    qCCritical(lcHost).noquote() << m;
}

namespace {

// The size is checked only when install() opens the file, so during a run the file can grow past
// it until the next install.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

struct Sink {
    QMutex mutex;
    QFile file;
    bool toStderr = true;
    bool installed = false;
    Level minimum = Level::Debug;
};

Sink &sink()
{
    // A function-local static, built on first use, so a message logged during early start-up still
    // finds the sink.
    static Sink s;
    return s;
}

Level levelFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Level::Debug;
    case QtInfoMsg:
        return Level::Info;
    case QtWarningMsg:
        return Level::Warn;
    case QtCriticalMsg:
    case QtFatalMsg:
        return Level::Error;
    }
    // Reached only for a QtMsgType value outside the listed cases.
    return Level::Info;
}

void qtHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The context can carry no category; such lines go under "default".
    const char *category = context.category ? context.category : "default";
    write(levelFor(type), QString::fromUtf8(category), message);
    // When toStderr is set, write() has already printed the line to stderr, so it is printed again
    // here only when the sink would otherwise keep it to the file.
    if (type == QtFatalMsg && !sink().toStderr) {
        // A fatal error always reaches the terminal too.
        const QByteArray bytes = redact::apply(message).toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString levelName(Level level)
{
    switch (level) {
    case Level::Trace:
        return QStringLiteral("TRACE");
    case Level::Debug:
        return QStringLiteral("DEBUG");
    case Level::Info:
        return QStringLiteral("INFO");
    case Level::Warn:
        return QStringLiteral("WARN");
    case Level::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

QString formatLine(Level level, const QString &target, const QString &message)
{
    // Taking the time from Clock lets a ManualClock give tests fixed timestamps; the time is
    // always UTC with milliseconds.
    const QString time = Clock::instance().now().toString(Qt::ISODateWithMs);
    return redact::apply(
        time + QLatin1Char(' ') + levelName(level) + QLatin1Char(' ') + target + QStringLiteral(": ") + message);
}

void write(Level level, const QString &target, const QString &message)
{
    Sink &s = sink();
    // The line is formatted and redacted before the sink lock is taken, so redact's own mutex is
    // never held inside it and the lock stays short.
    const QByteArray line = formatLine(level, target, message).toUtf8() + '\n';
    QMutexLocker lock(&s.mutex);
    // The minimum applies only after install(); Levels compare in enum order, so with minimum Info
    // a Debug line is dropped.
    if (s.installed && level < s.minimum)
        return;
    if (s.file.isOpen()) {
        s.file.write(line);
        s.file.flush();
    }
    // Before install() every line goes to stderr, since no file is open then.
    if (s.toStderr || !s.installed) {
        // The diagnostic log's lines are already complete ("[ERROR] <time> [<scope>] …").
        const QByteArray shown
            = target == QLatin1String(lcDiagnostic().categoryName()) ? redact::apply(message).toUtf8() + '\n' : line;
        std::fwrite(shown.constData(), 1, size_t(shown.size()), stderr);
        std::fflush(stderr);
    }
}

void install(const Options &options)
{
    Sink &s = sink();
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen())
            s.file.close();
        // An empty path leaves the file closed, so the sink writes to stderr only, if at all.
        if (!options.filePath.isEmpty()) {
            QDir().mkpath(QFileInfo(options.filePath).absolutePath());
            // Keep one previous file so the log cannot grow without bound.
            if (QFileInfo(options.filePath).size() > maxFileBytes) {
                QFile::remove(options.filePath + QStringLiteral(".1"));
                QFile::rename(options.filePath, options.filePath + QStringLiteral(".1"));
            }
            s.file.setFileName(options.filePath);
            // Permissions are narrowed only if the open succeeded; on failure the file stays
            // closed and write() skips it.
            if (s.file.open(QIODevice::Append | QIODevice::Text))
                s.file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        s.toStderr = options.toStderr;
        s.minimum = options.minimum;
        s.installed = true;
    }
    // This is installed after the lock is released, because qtHandler calls write(), which takes
    // the same lock.
    qInstallMessageHandler(qtHandler);
}

bool installed()
{
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    return s.installed;
}

void uninstall()
{
    // The handler is restored first so that no message reaches the sink while the file closes;
    // toStderr is reset to its default.
    qInstallMessageHandler(nullptr);
    Sink &s = sink();
    QMutexLocker lock(&s.mutex);
    s.file.close();
    s.installed = false;
    s.toStderr = true;
}

QString logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
        + QString::fromUtf8(buildinfo::identifier) + QStringLiteral("/logs/korvana.log");
}

bool stderrRequested(int argc, char **argv)
{
    // Only the exact value "1" counts.
    if (qEnvironmentVariable("KORVANA_LOG_STDERR") == QLatin1String("1"))
        return true;
    // Starts at 1 to skip the program name; only an exact argument match counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log-stderr") == 0)
            return true;
    }
    return false;
}

} // namespace korvana::log
