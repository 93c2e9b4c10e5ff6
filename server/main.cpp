// pocketrace-server: see --help.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "options.h"

namespace {

// Atomic because the signal handler writes it while the server loop may be reading it.
std::atomic<bool> stopRequested{false};

// Does nothing but set the flag, since locking, allocating or logging is not allowed in a signal
// handler. The shutdown work happens after runUntil returns.
void onSignal(int) {
    stopRequested.store(true);
}

void logLine(std::string_view line) {
    std::time_t t = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    std::cout << stamp << ' ' << line << std::endl;
    if (!std::cout) std::cout.clear();  // a failed write loses that line, never the rest of the log
}

}  // namespace

// Exit code 2 means a bad command line, 1 a registry or server that could not start, and 0 help or
// a normal stop.
int main(int argc, char** argv) {
    prs::Options options;
    std::string error;
    if (!prs::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "pocketrace-server: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << prs::usage();
        return 0;
    }
    std::shared_ptr<prs::Registry> registry;
    if (options.redisUrl.empty()) {
        registry = prs::makeMemoryRegistry();
    } else {
        registry = prs::makeRedisRegistry(options.redisUrl, error);
        if (!registry) {
            std::cerr << "pocketrace-server: " << error << "\n";
            return 1;
        }
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;  // a log write blocked on a full pipe carries on after the signal
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a closed pipe or socket now fails with an error instead of ending the process,
    // which is what lets logLine recover from a lost reader.
    std::signal(SIGPIPE, SIG_IGN);

    prs::Server server(options.config, registry, logLine);
    if (!server.start(error)) {
        std::cerr << "pocketrace-server: " << error << "\n";
        return 1;
    }
    server.runUntil(stopRequested);
    return 0;
}
