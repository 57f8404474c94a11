/*
 * Gives launched client processes a private temporary root with home and XDG data, config, cache
 * and runtime folders, and an environment aimed at them and at a trace file. Processes started
 * with launch stay owned by the sandbox, and the destructor terminates them, or kills them after 5
 * s. runToEnd instead runs one client to completion. Trace and log readers read the files the
 * client writes inside the root.
 */
#include "ClientProcess.h"

#include "TestEnv.h"
#include "korvana/buildinfo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <QCoreApplication>

namespace korvana::test {

ClientSandbox::ClientSandbox()
    : m_env(QProcessEnvironment::systemEnvironment())
{
    const QString r = m_dir.path();
    for (const char *sub : { "home", "data", "config", "cache", "runtime" })
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    // Leaves the runtime folder accessible to its owner only.
    QFile::setPermissions(
        r + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_env.insert(QStringLiteral("HOME"), r + QStringLiteral("/home"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), r + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), r + QStringLiteral("/config"));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), r + QStringLiteral("/cache"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), r + QStringLiteral("/runtime"));
    m_env.insert(QStringLiteral("KORVANA_TRACE_EVENTS"), tracePath());
    // Stops the launched client from inheriting a first-frame exit setting from the test's own
    // environment.
    m_env.remove(QStringLiteral("KORVANA_EXIT_AFTER_FIRST_FRAME"));
    // Defaults to the offscreen platform unless the caller's environment already names one.
    if (!m_env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}

ClientSandbox::~ClientSandbox()
{
    for (auto &p : m_processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

QString ClientSandbox::clientPath()
{
    return binaryDir() + QStringLiteral("/bin/korvana");
}

QString ClientSandbox::tracePath() const
{
    return m_dir.path() + QStringLiteral("/trace.txt");
}

QString ClientSandbox::logPath() const
{
    return m_dir.path() + QStringLiteral("/data/") + QString::fromUtf8(buildinfo::identifier)
        + QStringLiteral("/logs/korvana.log");
}

QProcess *ClientSandbox::launch(const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(m_env);
    p->setWorkingDirectory(m_dir.path());
    // The child's stderr goes to the test's stderr, while stdout stays readable on the QProcess.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(clientPath(), args);
    // The pointer is returned whether or not the start finished within 10 s.
    p->waitForStarted(10000);
    m_processes.push_back(std::move(p));
    return m_processes.back().get();
}

int ClientSandbox::runToEnd(const QStringList &args, int timeoutMs, QByteArray *stderrText)
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setWorkingDirectory(m_dir.path());
    p.start(clientPath(), args);
    // A timeout kills the child and returns -1, and so does a crash.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(3000);
        return -1;
    }
    if (stderrText)
        *stderrText = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList ClientSandbox::traceLines() const
{
    QFile f(tracePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A missing trace file gives an empty list, and blank lines are dropped.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ClientSandbox::waitForTrace(const std::function<bool(const QStringList &)> &done, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls roughly every 100 ms, processing events and then sleeping. A last check after the
    // deadline counts a condition met at the final moment.
    while (!deadline.hasExpired()) {
        if (done(traceLines()))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return done(traceLines());
}

QString ClientSandbox::logText() const
{
    QFile f(logPath());
    // Empty when the log file does not exist yet.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace korvana::test
