// korvana-service: the local stand-in of the hosted backend.
//   korvana-service --config service.conf [--set key=value]... [--print-anon-key] [--migrate-only]
#include "Crypto.h"
#include "Gateway.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#include <iostream>
#include <thread>

using namespace korvana::service;

int main(int argc, char **argv)
{
    // Signals are taken by one thread so the server can be stopped cleanly.
    sigset_t stopSignals;
    // SIGINT and SIGTERM are blocked before any thread is started, so every thread inherits the
    // mask. The only thread that takes them is the one calling sigwait below. Without this, the
    // default action would end the process and gateway.stop() would never run.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a client that has already closed its socket then fails with an error instead of
    // killing the process.
    signal(SIGPIPE, SIG_IGN);

    // crypto::init() runs before settings are read, so even --print-anon-key fails with exit code
    // 1 when initialisation fails.
    if (!crypto::init()) {
        std::cerr << "korvana-service: libsodium failed to initialise\n";
        return 1;
    }
    Settings settings;
    bool printKey = false;
    bool migrateOnly = false;
    // Options are applied in the order given, so a --set before or after --config reaches Settings
    // in that order. Any unknown argument prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The i + 1 < argc guard sends a trailing --config or --set with no value to the usage
        // branch, not to a read past argv.
        if (arg == "--config" && i + 1 < argc) {
            std::string error;
            if (!settings.loadFile(argv[++i], &error)) {
                std::cerr << "korvana-service: " << error << "\n";
                return 2;
            }
        } else if (arg == "--set" && i + 1 < argc) {
            const std::string kv = argv[++i];
            // The split is at the first '=' only. For example, "db.url=a=b" gives the key "db.url"
            // and the value "a=b", and "=x" gives an empty key.
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                std::cerr << "korvana-service: --set needs key=value\n";
                return 2;
            }
            settings.set(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (arg == "--print-anon-key") {
            printKey = true;
        } else if (arg == "--migrate-only") {
            migrateOnly = true;
        } else {
            std::cerr
                << "usage: korvana-service --config FILE [--set key=value]... [--print-anon-key] [--migrate-only]\n";
            return 2;
        }
    }
    // Test fixtures ask the gateway to end with the process that started it, even if that one is killed.
    if (settings.get("exit_with_parent") == "1") {
        // The SIGTERM that arrives when the parent dies is one of the blocked stop signals, so it
        // reaches the sigwait thread and stops the gateway cleanly.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent already died before prctl ran, the process was re-parented to pid 1 and
        // the death signal will never come, so it exits at once.
        if (getppid() == 1)
            return 1;
    }
    Gateway gateway(settings);
    // The key is printed and the process exits before prepare() is ever called.
    if (printKey) {
        std::cout << gateway.anonKey() << std::endl;
        return 0;
    }
    std::string error;
    if (!gateway.prepare(&error)) {
        std::cerr << "korvana-service: " << error << "\n";
        return 1;
    }
    // --migrate-only returns only after prepare() has succeeded, and the port is never opened.
    if (migrateOnly)
        return 0;
    // gateway is captured by reference. That is valid because main does not return until listen()
    // does. stopSignals is captured by value, so the detached thread owns its own copy.
    std::thread waiter([&gateway, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        gateway.stop();
    });
    waiter.detach();
    // listen() blocks the main thread while the waiter thread may call gateway.stop() from the
    // other thread. A false result exits with code 1.
    if (!gateway.listen()) {
        std::cerr << "korvana-service: cannot listen on the configured port\n";
        return 1;
    }
    return 0;
}
