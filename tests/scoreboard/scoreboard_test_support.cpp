// Shared pieces of the board's tests.
#include "scoreboard_test_support.h"

#include <libpq-fe.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

// mkdtemp swaps the trailing XXXXXX for a unique suffix in place and creates the folder. It is
// given the string's own writable buffer, so after the call `pattern` holds the created folder's
// name; if it fails, the constructor throws.
ScratchFolder::ScratchFolder() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/plinx-scoreboard-test.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

// The error_code overload keeps the destructor from throwing: a folder already gone or not
// removable is left without a word.
ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// As a function-local static, the server starts on the first call and its destructor runs at
// program exit.
ThrowawayPostgres& ThrowawayPostgres::shared() {
    static ThrowawayPostgres server;
    return server;
}

// Builds a shell line from the helper program named by PLINX_THROWAWAY_POSTGRES, the action and
// this server's own folder, e.g. "<helper> start <folder>".
std::string ThrowawayPostgres::command(const std::string& action) const {
    return std::string(PLINX_THROWAWAY_POSTGRES) + " " + action + " " + folder_.path();
}

// folder_ is constructed before this body runs, so the server gets its own scratch folder. Only
// the first line the helper prints, at most 255 characters, is taken as the address. A failing
// exit status or an empty line throws.
ThrowawayPostgres::ThrowawayPostgres() {
    FILE* output = popen(command("start").c_str(), "r");
    if (!output) throw std::runtime_error("cannot run throwaway-postgres");
    std::array<char, 256> line{};
    if (std::fgets(line.data(), int(line.size()), output)) address_ = line.data();
    if (pclose(output) != 0 || address_.empty()) throw std::runtime_error("the throwaway PostgreSQL did not start");
    address_.erase(address_.find_last_not_of("\r\n") + 1);
}

ThrowawayPostgres::~ThrowawayPostgres() {
    if (std::system(command("remove").c_str()) != 0) std::fprintf(stderr, "throwaway PostgreSQL: not removed\n");
}

// The counter gives each call a new name (board1, board2, …). The returned address keeps the
// server address up to its last '/' and puts the new name after it. A failed connection or CREATE
// leaves a non-OK status, and that throws.
std::string ThrowawayPostgres::newDatabase() {
    std::string name = "board" + std::to_string(++databases_);
    PGconn* connection = PQconnectdb(address_.c_str());
    PGresult* result = PQexec(connection, ("CREATE DATABASE " + name).c_str());
    bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    PQfinish(connection);
    if (!made) throw std::runtime_error("cannot create a database on the throwaway PostgreSQL");
    return address_.substr(0, address_.rfind('/') + 1) + name;
}

// ASSERT_EQ inside a void function records a fatal failure and returns from this function only;
// the calling test goes on.
void ThrowawayPostgres::stop() { ASSERT_EQ(std::system(command("stop").c_str()), 0); }
void ThrowawayPostgres::resume() { ASSERT_EQ(std::system(command("resume").c_str()), 0); }

// For SQLite this is only a path inside `folder`, so two calls with the same folder give the same
// file.
std::string freshDatabase(Engine engine, const ScratchFolder& folder) {
    if (engine == Engine::Postgresql) return ThrowawayPostgres::shared().newDatabase();
    return folder.path() + "/board.sqlite";
}

// Used as the name generator of the parameterised suites; any engine other than Sqlite is named
// Postgresql.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgresql";
}
