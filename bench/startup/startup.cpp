// Launch-to-first-frame time and peak memory of the client against a minimal Qt Quick window, and the
// time to the first usable screen with the local service running: the login screen for a new user,
// the main area with the profile and preferences loaded for a returning one.
//
//   build/bin/korvana_bench_startup [runs]          (default 7 runs each, after one warm-up run)
//   xvfb-run -a -s '-screen 0 1280x800x24' build/bin/korvana_bench_startup   for a real X server
//
// Every program prints a CLOCK_MONOTONIC timestamp at its first frame (the client with
// KORVANA_EXIT_WHEN_USABLE: at the first frame of that screen) and exits; the time from just before
// fork() to that stamp is the start-up time, and the child's ru_maxrss its peak memory. The client runs
// in throwaway HOME/XDG sandboxes so it never touches the user's data; the returning user's sandbox
// holds a session signed in before the runs.
#include "LocalService.h"
#include "korvana/buildinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    double startupMs = -1;
    long peakKiB = -1;
};

long long monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Sample runOnce(const std::string &program, const std::vector<std::string> &env)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const long long start = monotonicNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        for (const std::string &e : env)
            putenv(strdup(e.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);

    Sample s;
    std::string key = "usable-monotonic-ns=";
    size_t at = text.find(key);
    if (at == std::string::npos) {
        key = "first-frame-monotonic-ns=";
        at = text.find(key);
    }
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return s;
    s.startupMs = double(std::atoll(text.c_str() + at + key.size()) - start) / 1e6;
    s.peakKiB = usage.ru_maxrss;
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A HOME/XDG sandbox below `root`; its environment lines for the client.
std::vector<std::string> sandbox(const std::string &root)
{
    for (const char *sub : { "home", "data", "config", "cache", "runtime" })
        QDir().mkpath(QString::fromStdString(root + "/" + sub));
    chmod((root + "/runtime").c_str(), 0700);
    return {
        "HOME=" + root + "/home",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_CACHE_HOME=" + root + "/cache",
        "XDG_RUNTIME_DIR=" + root + "/runtime",
        "KORVANA_SECRET_STORE=file",
    };
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Signs the demo reviewer in once in the sandbox, through the client's own storage (a helper program
// built from the client's libraries).
bool prepareReturningUser(const korvana::test::LocalService &service, const std::string &bin,
    const std::vector<std::string> &env, std::string *error)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const std::string &line : env) {
        const QString l = QString::fromStdString(line);
        e.insert(l.section(QLatin1Char('='), 0, 0), l.section(QLatin1Char('='), 1));
    }
    p.setProcessEnvironment(e);
    p.start(QString::fromStdString(bin + "/korvana_bench_session"),
        { service.reviewerEmail(), service.reviewerPassword() });
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string bin = KORVANA_BIN_DIR;
    QTemporaryDir sandboxes;
    const std::string root = sandboxes.path().toStdString();
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

    korvana::test::LocalService service;
    QString serviceError;
    if (!service.start(&serviceError)) {
        std::fprintf(stderr, "local service: %s\n", qPrintable(serviceError));
        return 1;
    }
    const std::vector<std::string> backend {
        "KORVANA_BACKEND_URL=" + service.baseUrl().toStdString(),
        "KORVANA_BACKEND_ANON_KEY=" + service.anonKey().toStdString(),
    };
    const std::vector<std::string> returning = sandbox(root + "/returning") + backend;
    std::string error;
    if (!prepareReturningUser(service, bin, returning, &error)) {
        std::fprintf(stderr, "returning user: %s\n", error.c_str());
        return 1;
    }

    struct Program {
        const char *name;
        std::string path;
        std::vector<std::string> env;
        std::vector<double> ms, mib;
    } programs[] = {
        { "minimal window", bin + "/korvana_minimal_window", {}, {}, {} },
        { "client 1st frame", bin + "/korvana",
            sandbox(root + "/first") + std::vector<std::string> { "KORVANA_EXIT_AFTER_FIRST_FRAME=1" }, {}, {} },
        { "login (new)", bin + "/korvana",
            sandbox(root + "/new") + backend + std::vector<std::string> { "KORVANA_EXIT_WHEN_USABLE=/login" }, {}, {} },
        { "main (returning)", bin + "/korvana", returning + std::vector<std::string> { "KORVANA_EXIT_WHEN_USABLE=/" },
            {}, {} },
    };

    std::printf("platform: %s, %d runs each after one warm-up\n",
        getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "default", runs);
    for (Program &p : programs)
        runOnce(p.path, p.env); // warm-up: page cache, font cache, scheme registration
    for (int i = 0; i < runs; ++i) {
        for (Program &p : programs) {
            const Sample s = runOnce(p.path, p.env);
            if (s.startupMs < 0) {
                std::fprintf(stderr, "%s: run %d failed\n", p.name, i + 1);
                return 1;
            }
            p.ms.push_back(s.startupMs);
            p.mib.push_back(double(s.peakKiB) / 1024.0);
        }
    }

    // What the timed runs reached, from the client's own log: the returning user's main area without the
    // login screen, the new user's login screen.
    const auto logOf = [&](const std::string &sandboxRoot) {
        QFile f(QString::fromStdString(sandboxRoot) + QStringLiteral("/data/")
            + QString::fromUtf8(korvana::buildinfo::identifier) + QStringLiteral("/logs/korvana.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString newLog = logOf(root + "/new");
    const QString returningLog = logOf(root + "/returning");
    if (!newLog.contains(QStringLiteral("shown: /login\n")) || !returningLog.contains(QStringLiteral("shown: /\n"))
        || returningLog.contains(QStringLiteral("shown: /login"))) {
        std::fprintf(stderr, "the runs did not reach the screens they time (see the clients' logs)\n");
        return 1;
    }

    std::printf("%-18s %14s %14s %16s\n", "program", "start-up ms", "(min..max)", "peak memory MiB");
    for (const Program &p : programs)
        std::printf("%-18s %14.1f %6.1f..%-6.1f %16.1f\n", p.name, median(p.ms),
            *std::min_element(p.ms.begin(), p.ms.end()), *std::max_element(p.ms.begin(), p.ms.end()), median(p.mib));
    const double base = median(programs[0].ms);
    const double baseMiB = median(programs[0].mib);
    struct Goal {
        int program;
        double time, memory;
    } goals[] = { { 1, 1.3, 1.5 }, { 2, 2.0, 1.5 }, { 3, 4.0, 1.5 } };
    for (const Goal &g : goals) {
        const Program &p = programs[g.program];
        const double t = median(p.ms) / base;
        const double m = median(p.mib) / baseMiB;
        std::printf("%-18s time %.2fx (goal <= %.2fx) %s, memory %.2fx (goal <= %.2fx) %s\n", p.name, t, g.time,
            t <= g.time ? "ok" : "MISSED", m, g.memory, m <= g.memory ? "ok" : "MISSED");
    }
    // Best runs are least disturbed by other load on the machine.
    for (const Goal &g : goals) {
        const Program &p = programs[g.program];
        std::printf("best-run ratio %-18s %.2fx\n", p.name,
            *std::min_element(p.ms.begin(), p.ms.end())
                / *std::min_element(programs[0].ms.begin(), programs[0].ms.end()));
    }
    return 0;
}
