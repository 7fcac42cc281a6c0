// The shared engine: a connection to a PostgreSQL server that any number of board servers use at once.
#pragma once

#include <array>
#include <string>

#include "scoreboard/sql_connection.h"

struct pg_conn;

class PostgresConnection : public SqlConnection {
public:
    // Connects with a libpq connection string (postgresql://user@host:port/database or key=value pairs);
    // throws StorageUnavailable when it cannot.
    explicit PostgresConnection(std::string connectionString);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Engine engine() const override { return Engine::Postgresql; }
    std::vector<SqlRow> run(Statement statement, const std::vector<SqlValue>& parameters) override;
    std::int64_t changedRows() const override { return changed_; }
    void beginWriting() override;
    void commit() override;
    void rollback() noexcept override;
    void runScript(const std::string& sql) override;
    bool healthy() const override;
    void reopen() override;

private:
    void connect();
    void prepare(Statement statement);
    [[noreturn]] void fail(const std::string& what);

    std::string connectionString_;
    pg_conn* connection_ = nullptr;
    std::array<bool, STATEMENT_COUNT> prepared_{};
    std::int64_t changed_ = 0;
    bool broken_ = false;
};
