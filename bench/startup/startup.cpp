// Launch-to-first-frame time and peak memory of the client against a minimal Qt Quick window.
//
//   build/bin/korvana_bench_startup [runs]          (default 7 runs each, after one warm-up run)
//   xvfb-run -a -s '-screen 0 1280x800x24' build/bin/korvana_bench_startup   for a real X server
//
// Both programs print a CLOCK_MONOTONIC timestamp at their first frame and exit; the time from just
// before fork() to that stamp is the start-up time, and the child's ru_maxrss its peak memory.
// The client runs in a throwaway HOME/XDG sandbox so it never touches the user's data.
#include <QDir>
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
    const std::string key = "first-frame-monotonic-ns=";
    const size_t at = text.find(key);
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

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string bin = KORVANA_BIN_DIR;
    QTemporaryDir sandbox;
    const std::string root = sandbox.path().toStdString();
    for (const char *sub : { "home", "data", "config", "cache", "runtime" })
        QDir().mkpath(QString::fromStdString(root + "/" + sub));
    chmod((root + "/runtime").c_str(), 0700);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

    const std::vector<std::string> clientEnv {
        "HOME=" + root + "/home",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_CACHE_HOME=" + root + "/cache",
        "XDG_RUNTIME_DIR=" + root + "/runtime",
        "KORVANA_EXIT_AFTER_FIRST_FRAME=1",
    };
    struct Program {
        const char *name;
        std::string path;
        std::vector<std::string> env;
        std::vector<double> ms, mib;
    } programs[] = { { "minimal window", bin + "/korvana_minimal_window", {}, {}, {} },
        { "korvana client", bin + "/korvana", clientEnv, {}, {} } };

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

    std::printf("%-16s %14s %14s %16s\n", "program", "start-up ms", "(min..max)", "peak memory MiB");
    for (const Program &p : programs)
        std::printf("%-16s %14.1f %6.1f..%-6.1f %16.1f\n", p.name, median(p.ms),
            *std::min_element(p.ms.begin(), p.ms.end()), *std::max_element(p.ms.begin(), p.ms.end()), median(p.mib));
    const double startupRatio = median(programs[1].ms) / median(programs[0].ms);
    const double memoryRatio = median(programs[1].mib) / median(programs[0].mib);
    std::printf("start-up ratio %.2fx (goal <= 1.30x) %s\n", startupRatio, startupRatio <= 1.3 ? "ok" : "MISSED");
    std::printf("memory ratio   %.2fx (goal <= 1.50x) %s\n", memoryRatio, memoryRatio <= 1.5 ? "ok" : "MISSED");
    // Best runs are least disturbed by other load on the machine.
    std::printf("best-run start-up ratio %.2fx\n",
        *std::min_element(programs[1].ms.begin(), programs[1].ms.end())
            / *std::min_element(programs[0].ms.begin(), programs[0].ms.end()));
    return 0;
}
