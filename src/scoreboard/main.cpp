// plinx-scoreboard: the world board's server. It ranks only runs it has re-played itself.
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "scoreboard/http_server.h"
#include "scoreboard/options.h"
#include "scoreboard/process_verifier.h"
#include "scoreboard/service.h"
#include "scoreboard/storage.h"
#include "scoreboard/tickets.h"

namespace {
// A replay that takes longer than this to verify is refused (the longest game verifies in a few seconds).
constexpr auto VERIFY_TIME_LIMIT = std::chrono::seconds(20);
// How often spent tickets that have expired are forgotten.
constexpr int TIDY_SECONDS = 3600;
constexpr int LISTEN_ATTEMPTS = 30;

int fail(const std::string& message) {
    std::fprintf(stderr, "plinx-scoreboard: %s\n", message.c_str());
    return 1;
}

// Makes the folder and its parents, readable by this user alone where this makes them.
bool makeFolder(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string thisProgram() {
    char path[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : "";
}

// A server started again right after a crash may find its port held for a moment by the old server's
// verifier processes as they end; it tries for a few seconds.
int listenOn(HttpServer& server, const std::string& host, int port) {
    for (int attempt = 0;; ++attempt) {
        int bound = server.bindTo(host, port);
        if (bound > 0 || attempt == LISTEN_ATTEMPTS) return bound;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The stop signals are taken by the main thread alone, which waits for them.
sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

int serve(const ServerOptions& options) {
    if (!makeFolder(options.dataFolder)) return fail("cannot make the data folder " + options.dataFolder);
    sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Storage storage(StorageSettings{options.database});
    if (!options.backupFile.empty()) {
        storage.backupTo(options.backupFile);
        std::fprintf(stderr, "plinx-scoreboard: the board is copied to %s\n", options.backupFile.c_str());
        return 0;
    }
    TicketSigner signer(loadOrCreateTicketKey(options.ticketKeyFile));
    std::string program = thisProgram();
    int verifiers = options.verifiers > 0 ? options.verifiers : int(std::max(1u, std::thread::hardware_concurrency()));
    VerifierPool pool(verifiers, options.verifyQueue,
                      [program] { return std::make_unique<ProcessVerifier>(program, VERIFY_TIME_LIMIT); });
    ScoreboardService service(storage, signer, pool, options.service);
    HttpServer server(options.limits);
    service.install(server);
    if (!options.siteFolder.empty() && !server.set_mount_point("/", options.siteFolder)) {
        return fail("cannot serve the folder " + options.siteFolder);
    }
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    int port = listenOn(server, options.host, options.port);
    if (port < 0) return fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
    std::fprintf(stderr, "plinx-scoreboard: listening on http://%s:%d/ (%s)\n", options.host.c_str(), port,
                 storage.engine() == Engine::Sqlite ? "SQLite" : "PostgreSQL");
    std::thread listening([&] { server.listen_after_bind(); });
    timespec tidyEvery{TIDY_SECONDS, 0};
    for (;;) {
        int signal = sigtimedwait(&signals, nullptr, &tidyEvery);
        if (signal == SIGTERM || signal == SIGINT) break;
        try {
            storage.forgetTicketsBefore(systemNowMs());
        } catch (const StorageUnavailable&) {
            // The next round tries again.
        }
    }
    server.stop();
    listening.join();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], VERIFIER_PROCESS_ARGUMENT) == 0) return runVerifierProcess();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "plinx-scoreboard: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return serve(*options);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
