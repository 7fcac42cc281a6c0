// plinx-scoreboard's command line and environment.
#pragma once

#include <optional>
#include <string>

#include "scoreboard/http_server.h"
#include "scoreboard/service.h"

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;               // PLINX_SCOREBOARD_PORT
    std::string database;          // a SQLite file or postgresql://...; PLINX_SCOREBOARD_DATABASE
    std::string dataFolder;        // the SQLite file and the ticket key live here by default
    std::string ticketKeyFile;
    std::string siteFolder;        // the browser build served at /, so page and board share an origin
    std::string backupFile;        // --backup: copy the SQLite database there and stop
    int verifiers = 0;             // 0: one per processor
    int verifyQueue = 64;
    ServiceSettings service;
    ConnectionLimits limits;
};

// The options of argv and the environment; on a mistake, nullopt and `error` says what.
std::optional<ServerOptions> parseOptions(int argc, char** argv, std::string& error);
const char* usageText();

// Where the server keeps its files: systemd's STATE_DIRECTORY, else $XDG_DATA_HOME/plinx-scoreboard,
// else ~/.local/share/plinx-scoreboard.
std::string defaultDataFolder();
