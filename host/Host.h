#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QQuickView;
class QQmlEngine;

namespace korvana::host {

class DeepLinks;
class ExternalLinks;
class SingleInstance;
struct AppConfig;

// The native process's start-up, in order: log sink, single instance (a later launch hands over and
// leaves), configuration (built on its own thread), host modules (deep links, external opening), the
// hidden main window, then — once the event loop runs — the set-up step (scheme registration, show).
//
// Test hooks (environment):
//   KORVANA_TRACE_EVENTS=<file>         appends one line per host event: "current <json>", "new-url <json>",
//                                       "shown windows=<n>", "first-frame" — for tests driving real processes
//   KORVANA_EXIT_AFTER_FIRST_FRAME=1    prints "first-frame-monotonic-ns=<n>" and quits after the first frame
class Host : public QObject {
    Q_OBJECT
public:
    Host();
    ~Host() override;

    // Everything up to the event loop. Returns -1 to go on with exec(), or the exit status.
    int start(int argc, char **argv, const QUrl &rootQml);

    QQmlEngine *engine() const { return m_engine.get(); }

    // Host modules of other folders (the OAuth listener state, the updater), installed after the
    // host's own modules and before the main window exists — only in the process that keeps running.
    void addModule(std::function<void()> install) { m_modules.push_back(std::move(install)); }

    // Called when a later launch handed over its arguments.
    void onSecondInstance(const QStringList &args, const QString &cwd);

    // Registers the scheme, then shows the main window.
    void setup();

    static QString formatArgs(const QStringList &args);

private:
    void trace(const QString &line);
    void watchFirstFrame();

    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<DeepLinks> m_deepLinks;
    std::unique_ptr<ExternalLinks> m_external;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_window;
    QString m_traceFile;
    std::vector<std::function<void()>> m_modules;
};

// Builds the configuration on a thread with an 8 MiB stack, as the start-up does.
bool buildConfigOnThread(AppConfig *out, QString *error);

} // namespace korvana::host
