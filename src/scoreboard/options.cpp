// plinx-scoreboard's command line and environment.
#include "scoreboard/options.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace {
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Accepts only 1 to 9 plain digits, with no sign, spaces or leading plus, so stoi cannot overflow
// (at most 999,999,999). "-1" and "" are refused; a value out of range is still stored in number
// before false comes back.
bool readNumber(const std::string& text, int lowest, int highest, int& number) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    number = std::stoi(text);
    return number >= lowest && number <= highest;
}

using Setter = std::function<bool(ServerOptions&, const std::string&)>;

// Wraps the range check around a field setter, so a rejected number leaves the options unchanged.
Setter numberSetter(int lowest, int highest, std::function<void(ServerOptions&, int)> set) {
    return [=](ServerOptions& options, const std::string& text) {
        int number = 0;
        if (!readNumber(text, lowest, highest, number)) return false;
        set(options, number);
        return true;
    };
}

// Stores the text through a pointer to member, but reports an empty value as invalid.
Setter textSetter(std::string ServerOptions::*field) {
    return [field](ServerOptions& options, const std::string& text) {
        options.*field = text;
        return !text.empty();
    };
}

const std::map<std::string, Setter>& setters() {
    // Built once on first use; the lambdas hold no state, so every parse shares one table.
    static const std::map<std::string, Setter> table = {
        {"--listen", textSetter(&ServerOptions::host)},
        {"--port", numberSetter(0, 65535, [](ServerOptions& o, int n) { o.port = n; })},
        {"--database", textSetter(&ServerOptions::database)},
        {"--data-folder", textSetter(&ServerOptions::dataFolder)},
        {"--ticket-key", textSetter(&ServerOptions::ticketKeyFile)},
        {"--site", textSetter(&ServerOptions::siteFolder)},
        {"--backup", textSetter(&ServerOptions::backupFile)},
        {"--allow-origin", [](ServerOptions& o, const std::string& t) { o.service.allowedOrigin = t; return !t.empty(); }},
        {"--verifiers", numberSetter(1, 64, [](ServerOptions& o, int n) { o.verifiers = n; })},
        {"--verify-queue", numberSetter(1, 100000, [](ServerOptions& o, int n) { o.verifyQueue = n; })},
        {"--connection-threads", numberSetter(1, 10000, [](ServerOptions& o, int n) { o.limits.connectionThreads = n; })},
        {"--tickets-per-minute", numberSetter(1, 10000000, [](ServerOptions& o, int n) {
             // Both fields derive from one number: 60 gives {60, 20}, and 2 gives {2, 1}, because
             // max keeps the second field from reaching 0.
             o.service.ticketLimit = RateLimit{n, std::max(1, n / 3)};
         })},
        {"--runs-per-minute", numberSetter(1, 10000000, [](ServerOptions& o, int n) {
             o.service.runLimit = RateLimit{n, std::max(1, n / 3)};
         })},
        {"--ticket-minutes", numberSetter(1, 100000, [](ServerOptions& o, int n) {
             // Widened before multiplying: at the largest value, 100000 minutes, this gives
             // 6,000,000,000 ms, which would overflow an int.
             o.service.ticketLifetimeMs = std::int64_t(n) * 60000;
         })},
    };
    return table;
}
}  // namespace

const char* usageText() {
    return "usage: plinx-scoreboard [options]\n"
           "  Serves the world board of Plinx over HTTP on 127.0.0.1:8080 (PLINX_SCOREBOARD_PORT).\n"
           "  --listen ADDRESS         address to listen on (127.0.0.1)\n"
           "  --port N                 port (8080, or PLINX_SCOREBOARD_PORT)\n"
           "  --database WHERE         a SQLite file, or postgresql://user@host:port/database\n"
           "                           (or PLINX_SCOREBOARD_DATABASE; default: scoreboard.sqlite in the data folder)\n"
           "  --data-folder DIR        where the database and the ticket key live\n"
           "                           (STATE_DIRECTORY, else $XDG_DATA_HOME/plinx-scoreboard)\n"
           "  --ticket-key FILE        the ticket signing key (made on first start; share it between servers)\n"
           "  --site DIR               also serve the browser build from DIR at /\n"
           "  --allow-origin ORIGIN    let pages of this one other origin call the API (CORS)\n"
           "  --verifiers N            verifier processes (one per processor)\n"
           "  --verify-queue N         runs that may wait for a verifier (64); more are answered 503\n"
           "  --connection-threads N   connections served at once (256)\n"
           "  --tickets-per-minute N   per address (60)\n"
           "  --runs-per-minute N      per address (60)\n"
           "  --ticket-minutes N       how long a ticket stays valid (240)\n"
           "  --backup FILE            copy the SQLite database to FILE while it is in use, then stop\n";
}

std::string defaultDataFolder() {
    // STATE_DIRECTORY may list several paths separated by colons; only the first is kept, so
    // "/var/lib/a:/var/lib/b" gives "/var/lib/a".
    if (std::string state = environment("STATE_DIRECTORY"); !state.empty()) return state.substr(0, state.find(':'));
    // A relative XDG_DATA_HOME is ignored and the HOME fallback is used.
    if (std::string data = environment("XDG_DATA_HOME"); !data.empty() && data[0] == '/') {
        return data + "/plinx-scoreboard";
    }
    // With HOME unset this yields "/.local/share/plinx-scoreboard".
    return environment("HOME") + "/.local/share/plinx-scoreboard";
}

std::optional<ServerOptions> parseOptions(int argc, char** argv, std::string& error) {
    ServerOptions options;
    // The environment is read first, so the matching command-line option overrides it.
    options.database = environment("PLINX_SCOREBOARD_DATABASE");
    if (std::string port = environment("PLINX_SCOREBOARD_PORT"); !port.empty() &&
                                                                 !readNumber(port, 0, 65535, options.port)) {
        error = "PLINX_SCOREBOARD_PORT is not a port number: " + port;
        return std::nullopt;
    }
    // Every option takes exactly one value, consumed in pairs: "--port 9000 --site web" sets two
    // fields. A repeated option keeps its last value.
    for (int n = 1; n < argc; ++n) {
        std::string name = argv[n];
        auto setter = setters().find(name);
        if (setter == setters().end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        // A missing value at the end of argv and a value the setter rejects give the same error.
        if (n + 1 >= argc || !setter->second(options, argv[n + 1])) {
            error = "option " + name + " needs a valid value";
            return std::nullopt;
        }
        n++;
    }
    // Defaults are filled in after parsing, so --data-folder also moves the default database and
    // ticket key unless those were given.
    if (options.dataFolder.empty()) options.dataFolder = defaultDataFolder();
    if (options.database.empty()) options.database = options.dataFolder + "/scoreboard.sqlite";
    if (options.ticketKeyFile.empty()) options.ticketKeyFile = options.dataFolder + "/ticket.key";
    return options;
}
