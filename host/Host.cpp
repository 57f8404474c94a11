/*
 * Runs the native process's start-up in order and owns everything it creates. start() installs
 * logging, settles the single-instance role (a launch that hands over returns 0), builds the
 * configuration on its own thread, creates the deep-link and external-link objects, and runs the
 * added module installers. It then loads the hidden main window, queues setup() for the event loop
 * and returns -1. Arguments from later launches arrive in onSecondInstance, which forwards their
 * URLs and shows the window again. When the environment names a trace file, each host event
 * appends one line to it.
 */
#include "Host.h"

#include "AppConfig.h"
#include "DeepLinks.h"
#include "ExternalLinks.h"
#include "LogSink.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "WebEngineLoader.h"
#include "korvana/buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QQuickView>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace korvana::host {

namespace {

QString toJson(const QStringList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

qint64 monotonicNs()
{
#ifdef Q_OS_UNIX
    // CLOCK_MONOTONIC is unaffected by wall-clock changes, so the printed value can be compared
    // with other monotonic readings on the same machine. On other systems the function returns 0.
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds times 10^9 plus nanoseconds: 2 s and 5 ns gives 2000000005.
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#else
    return 0;
#endif
}

} // namespace

bool buildConfigOnThread(AppConfig *out, QString *error)
{
    bool ok = false;
    // The lambda captures `ok`, `out` and `error` by reference, so wait() must finish before this
    // function returns.
    std::unique_ptr<QThread> thread(QThread::create([&] { ok = AppConfig::build(out, error); }));
    // The stack size only takes effect when it is set before start().
    thread->setStackSize(8u * 1024 * 1024);
    thread->start();
    thread->wait();
    return ok;
}

Host::Host() = default;

Host::~Host()
{
    // The window is destroyed before the engine because the view's QML content was created by that
    // engine.
    m_window.reset();
    m_engine.reset();
}

QString Host::formatArgs(const QStringList &args)
{
    QStringList quoted;
    for (const QString &a : args) {
        QString e = a;
        // Backslashes are escaped before quotes, so the argument a"b is shown as "a\"b" and the
        // whole list as ["--x", "a\"b"].
        e.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted << QLatin1Char('"') + e + QLatin1Char('"');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

void Host::trace(const QString &line)
{
    // Tracing stays off unless the variable is set. Each line opens, appends to and closes the
    // file, so lines already written survive an abrupt exit.
    if (m_traceFile.isEmpty())
        return;
    QFile f(m_traceFile);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(line.toUtf8() + '\n');
}

int Host::start(int argc, char **argv, const QUrl &rootQml)
{
    m_traceFile = qEnvironmentVariable("KORVANA_TRACE_EVENTS");
    log::install({ log::logFilePath(), log::stderrRequested(argc, argv), log::Level::Debug });

    const QStringList args = QCoreApplication::arguments();
    const QString cwd = QDir::currentPath();

    // Single instance first, so a later launch leaves before doing any other work.
    m_instance = std::make_unique<SingleInstance>(QString::fromUtf8(buildinfo::identifier));
    QString instanceError;
    // A secondary copy has already handed its arguments to the running one and leaves with 0. On
    // Failed the process still runs, but without receiving later launches.
    switch (m_instance->start(args, cwd, &instanceError)) {
    case SingleInstance::Role::Secondary:
        return 0;
    case SingleInstance::Role::Failed:
        log::warn(QStringLiteral("single instance unavailable, running alone: ") + instanceError);
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    AppConfig config;
    QString configError;
    // Exit status 101 marks a configuration failure; a window failure below uses the same status.
    if (!buildConfigOnThread(&config, &configError)) {
        std::fprintf(stderr, "korvana: cannot build the application context: %s\n", qPrintable(configError));
        return 101;
    }
    // Stored before setup() runs, because setup() reads AppConfig::current().
    AppConfig::setCurrent(config);
    log::info(QStringLiteral("configuration: backend ") + config.backendUrl.toString()
        + QStringLiteral("; update endpoint ") + config.updateEndpoint.toString()
        + QStringLiteral("; content security policy: ") + config.contentSecurityPolicy);

    // Host modules: deep links, then the second-instance handler, then external opening.
    m_deepLinks = std::make_unique<DeepLinks>(config.deepLinkSchemes);
    // setStartArguments only emits currentChanged, so connecting newUrl afterwards loses nothing.
    m_deepLinks->setStartArguments(args);
    connect(m_deepLinks.get(), &DeepLinks::newUrl, this,
        [this](const QStringList &urls) { trace(QStringLiteral("new-url ") + toJson(urls)); });
    // onSecondInstance dereferences m_deepLinks, so it is connected only after that object exists.
    // Incoming connections are processed only once the event loop runs.
    connect(m_instance.get(), &SingleInstance::secondInstance, this, &Host::onSecondInstance);
    m_external = std::make_unique<ExternalLinks>(config.supportPhone);
    trace(QStringLiteral("current ") + toJson(m_deepLinks->current()));
    // Installers run in the order they were added, after the host's own modules and before the
    // window exists.
    for (const auto &install : m_modules)
        install();

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // A Qt.quit() call from QML ends the event loop.
    QObject::connect(m_engine.get(), &QQmlEngine::quit, qApp, &QCoreApplication::quit);
    QString windowError;
    m_window.reset(createMainWindow(m_engine.get(), rootQml, &windowError));
    if (!m_window) {
        std::fprintf(stderr, "korvana: cannot build the application context: %s\n", qPrintable(windowError));
        return 101;
    }
    // Watching starts before the window is shown, so the first frame cannot be missed.
    watchFirstFrame();

    // A zero-delay timer runs setup() only once exec() has started the event loop.
    QTimer::singleShot(0, this, &Host::setup);
    return -1;
}

void Host::setup()
{
    // Only the first configured scheme is registered. The outcome is only logged, so showing the
    // window never waits for it.
    const QString scheme = AppConfig::current().deepLinkSchemes.value(0);
    registerUrlScheme(scheme, QCoreApplication::applicationFilePath(), [scheme](const SchemeRegistration &r) {
        if (r.ok)
            log::info(QStringLiteral("registered deep link scheme: ") + scheme);
        else
            log::warn(QStringLiteral("failed to register deep link scheme: ") + r.error);
    });

    QString error;
    // A failure to show the window is logged and is not fatal.
    if (!showMainWindow(&error))
        log::error(QStringLiteral("refused to show main window: ") + error);
    trace(QStringLiteral("shown windows=%1").arg(QGuiApplication::topLevelWindows().size()));
}

void Host::onSecondInstance(const QStringList &args, const QString &cwd)
{
    // URLs are forwarded before the window is raised.
    m_deepLinks->handleArguments(args);
    log::info(QStringLiteral("single-instance callback cwd=") + cwd + QStringLiteral(" args=") + formatArgs(args));
    QString error;
    if (!showMainWindow(&error))
        log::error(QStringLiteral("refused to show main window: ") + error);
    trace(QStringLiteral("shown windows=%1").arg(QGuiApplication::topLevelWindows().size()));
}

void Host::watchFirstFrame()
{
    const bool exitAfter = qEnvironmentVariable("KORVANA_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1");
    // The connection is held in a shared pointer so the lambda can disconnect itself, which makes
    // it one-shot. It is queued, so the handler runs on Host's thread whichever thread emits
    // frameSwapped.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = connect(
        m_window.get(), &QQuickWindow::frameSwapped, this,
        [this, conn, exitAfter] {
            disconnect(*conn);
            trace(QStringLiteral("first-frame"));
            if (exitAfter) {
                std::printf("first-frame-monotonic-ns=%lld\n", static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                // stdout is flushed first, so the printed timestamp reaches a reading process
                // before the exit.
                QCoreApplication::exit(0);
            }
        },
        Qt::QueuedConnection);
}

} // namespace korvana::host
