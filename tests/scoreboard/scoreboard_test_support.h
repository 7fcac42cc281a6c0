// Shared pieces of the board's tests: scratch folders, a fresh database of either engine, and the
// throwaway PostgreSQL server that the PostgreSQL runs share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scoreboard/sql_connection.h"

// A new empty folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The throwaway PostgreSQL server of this test run, started on first use and removed at exit.
class ThrowawayPostgres {
public:
    static ThrowawayPostgres& shared();
    ~ThrowawayPostgres();
    // The address of a new empty database on it.
    std::string newDatabase();
    void stop();
    void resume();

private:
    ThrowawayPostgres();
    std::string command(const std::string& action) const;
    ScratchFolder folder_;
    std::string address_;
    int databases_ = 0;
};

// A new empty database of the engine: a SQLite file in `folder`, or a database of the shared server.
std::string freshDatabase(Engine engine, const ScratchFolder& folder);

// "Sqlite" or "Postgresql", the last part of a test's name.
std::string engineName(const ::testing::TestParamInfo<Engine>& info);
