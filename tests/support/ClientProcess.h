#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace korvana::test {

// Runs the real client (`korvana`) in a sandbox: its own HOME, XDG data/config/runtime folders (so the
// single-instance lock and socket, the log and the scheme registration are per sandbox) and a trace
// file of host events (KORVANA_TRACE_EVENTS; lines "current [...]", "new-url [...]", "shown windows=N",
// "first-frame").
//
//   ClientSandbox box;
//   QProcess *first = box.launch({"korvana-desktop://auth/callback?code=abc"});
//   QVERIFY(box.waitForTrace([](const QStringList &t) { return t.contains("first-frame"); }));
class ClientSandbox {
public:
    ClientSandbox();
    ~ClientSandbox();

    static QString clientPath(); // <build>/bin/korvana

    QString root() const { return m_dir.path(); }
    QProcessEnvironment &environment() { return m_env; }
    QString tracePath() const;
    QString logPath() const; // the client's per-user log file in this sandbox

    // Starts the client with `args`; the sandbox owns the process and ends it on destruction.
    QProcess *launch(const QStringList &args);
    // Runs the client to its end; returns its exit code (-1 on time-out or crash).
    int runToEnd(const QStringList &args, int timeoutMs, QByteArray *stderrText = nullptr);

    QStringList traceLines() const;
    bool waitForTrace(const std::function<bool(const QStringList &)> &done, int timeoutMs = 20000) const;
    QString logText() const;

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace korvana::test
