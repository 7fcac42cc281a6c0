// One connection to the board's database, SQLite or PostgreSQL: the prepared statements and transactions
// the storage runs, the same for both engines.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// The database cannot be reached or refused to work: the request is answered 503 and may be tried again.
struct StorageUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes stored as a blob (bytea), not as text.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};
// A missing value (SQL NULL), an integer, text or a blob.
using SqlValue = std::variant<std::monostate, std::int64_t, std::string, Blob>;
using SqlRow = std::vector<SqlValue>;

std::int64_t asInteger(const SqlValue& value);
const std::string& asText(const SqlValue& value);
const std::string& asBytes(const SqlValue& value);

// Every statement the storage runs, prepared once per connection.
enum class Statement {
    FindRunByReplay,
    UseTicket,
    InsertRun,
    InsertReplay,
    Board,
    PlayerBest,
    PlayersAhead,
    FindRunOfPlayer,
    DeleteReplaysOfPlayer,
    DeleteRunsOfPlayer,
    DeleteReplayOfRun,
    DeleteRunOfPlayer,
    ReplayOfRun,
    ForgetExpiredTickets,
    SchemaVersion,
    SetSchemaVersion,
};
constexpr int STATEMENT_COUNT = int(Statement::SetSchemaVersion) + 1;

// The statement's text with SQLite's numbered parameters (?1, ?2); PostgreSQL reads them as $1, $2.
const char* statementText(Statement statement);

enum class Engine { Sqlite, Postgresql };

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual Engine engine() const = 0;
    // Runs a prepared statement; the rows it gave. Throws StorageUnavailable on any failure.
    virtual std::vector<SqlRow> run(Statement statement, const std::vector<SqlValue>& parameters) = 0;
    // How many rows the last insert, update or delete changed.
    virtual std::int64_t changedRows() const = 0;
    // A transaction that writes: SQLite takes its write lock at once, so two writers never deadlock.
    virtual void beginWriting() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // Runs fixed schema text (a migration: several statements, no parameters).
    virtual void runScript(const std::string& sql) = 0;
    // False once the connection has failed; the pool then opens it again before its next use.
    virtual bool healthy() const = 0;
    virtual void reopen() = 0;
};
