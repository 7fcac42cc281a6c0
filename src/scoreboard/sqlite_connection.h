// The embedded engine: one SQLite file, written ahead (WAL) and flushed before a transaction counts.
#pragma once

#include <array>
#include <string>

#include "scoreboard/sql_connection.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection : public SqlConnection {
public:
    // Opens (creating) the database file; throws StorageUnavailable when it cannot.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Engine engine() const override { return Engine::Sqlite; }
    std::vector<SqlRow> run(Statement statement, const std::vector<SqlValue>& parameters) override;
    std::int64_t changedRows() const override { return changed_; }
    void beginWriting() override;
    void commit() override;
    void rollback() noexcept override;
    void runScript(const std::string& sql) override;
    bool healthy() const override { return true; }
    void reopen() override {}

    // Copies the whole database into a new file at target through SQLite's online backup, while other
    // connections go on writing; the copy replaces target only once it is complete and on disk.
    void backupTo(const std::string& target);

private:
    sqlite3_stmt* prepared(Statement statement);
    [[noreturn]] void fail(const std::string& what) const;

    sqlite3* db_ = nullptr;
    std::array<sqlite3_stmt*, STATEMENT_COUNT> statements_{};
    std::int64_t changed_ = 0;
};
