// The embedded engine: one SQLite file, written ahead (WAL) and flushed before a transaction counts.
#include "scoreboard/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {
// WAL lets readers go on while one writer writes; FULL flushes the log at every commit, so a run that was
// answered as stored survives a crash or a power cut; a writer waits up to 5 s for another's lock.
const char* OPENING_SETTINGS =
    "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA busy_timeout = 5000;";
// Pages copied per backup step; the loop sleeps 1 ms between steps.
constexpr int BACKUP_PAGES_PER_STEP = 256;

SqlValue columnValue(sqlite3_stmt* statement, int column) {
    // Converts one column of the current row by its stored type; REAL and NULL columns both come
    // back as monostate.
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(statement, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            // The length comes from sqlite3_column_bytes, called after column_text, so text with
            // embedded NUL bytes is kept whole.
            return std::string(text, std::size_t(sqlite3_column_bytes(statement, column)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
            // A zero-length blob may give a null pointer; "" stands in, so the string is built
            // with length 0.
            return Blob{std::string(bytes ? bytes : "", std::size_t(sqlite3_column_bytes(statement, column)))};
        }
        default: return std::monostate{};
    }
}

int bindValue(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(statement, index, *number);
    if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the parameters need not outlive the
        // binding.
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (const auto* blob = std::get_if<Blob>(&value)) {
        return sqlite3_bind_blob64(statement, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
    }
    // monostate binds SQL NULL.
    return sqlite3_bind_null(statement, index);
}
}  // namespace

SqliteConnection::SqliteConnection(const std::string& path) {
    // NOMUTEX leaves the connection unguarded by SQLite, so one thread at a time must use it;
    // NOFOLLOW refuses a path that is a symbolic link.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // On failure SQLite may still give back a handle carrying the error, which must be closed;
        // a null handle means allocation failed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageUnavailable("cannot open the database " + path + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    // These settings hold per connection, so each connection runs them when it opens.
    runScript(OPENING_SETTINGS);
}

SqliteConnection::~SqliteConnection() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void SqliteConnection::fail(const std::string& what) const {
    throw StorageUnavailable(what + ": " + sqlite3_errmsg(db_));
}

sqlite3_stmt* SqliteConnection::prepared(Statement statement) {
    // at() throws for an index past the slots; each slot is prepared on its first use and kept
    // until the destructor finalizes it.
    sqlite3_stmt*& slot = statements_.at(std::size_t(statement));
    if (!slot && sqlite3_prepare_v3(db_, statementText(statement), -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) !=
                     SQLITE_OK) {
        fail("cannot prepare a statement");
    }
    return slot;
}

std::vector<SqlRow> SqliteConnection::run(Statement which, const std::vector<SqlValue>& parameters) {
    sqlite3_stmt* statement = prepared(which);
    // Reset and clear first, since the statement may still hold the previous run's state and
    // values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t n = 0; n < parameters.size(); ++n) {
        if (bindValue(statement, int(n) + 1, parameters[n]) != SQLITE_OK) fail("cannot bind a value");
    }
    std::vector<SqlRow> rows;
    for (;;) {
        int status = sqlite3_step(statement);
        if (status == SQLITE_DONE) break;
        if (status != SQLITE_ROW) {
            // Reset before throwing, so the failed statement is not left mid-step for its next
            // use.
            sqlite3_reset(statement);
            fail("a statement failed");
        }
        SqlRow row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            row.push_back(columnValue(statement, column));
        }
        rows.push_back(std::move(row));
    }
    // Read before the reset; after a SELECT it still gives the count from the last insert, update
    // or delete.
    changed_ = sqlite3_changes64(db_);
    sqlite3_reset(statement);
    return rows;
}

void SqliteConnection::runScript(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw StorageUnavailable(text);
    }
}

void SqliteConnection::beginWriting() { runScript("BEGIN IMMEDIATE"); }
void SqliteConnection::commit() { runScript("COMMIT"); }
void SqliteConnection::rollback() noexcept {
    // Only when a transaction is open: after some errors SQLite has already rolled back and
    // autocommit is on again.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::backupTo(const std::string& target) {
    // mkstemp turns XXXXXX into a unique name beside the target, so the final rename stays in one
    // directory.
    std::string partial = target + ".XXXXXX";
    int fd = mkstemp(partial.data());
    if (fd < 0) throw StorageUnavailable("cannot create a file next to " + target);
    close(fd);
    sqlite3* copy = nullptr;
    auto discard = [&](const std::string& why) {
        sqlite3_close(copy);
        unlink(partial.c_str());
        throw StorageUnavailable("backup to " + target + " failed: " + why);
    };
    if (sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        discard("cannot open the copy");
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (!backup) discard(sqlite3_errmsg(copy));
    int status = SQLITE_OK;
    // Small steps with a pause between them, so writers are never held up for long.
    while (status == SQLITE_OK || status == SQLITE_BUSY || status == SQLITE_LOCKED) {
        // BUSY and LOCKED are tried again after the pause; any other error ends the loop.
        status = sqlite3_backup_step(backup, BACKUP_PAGES_PER_STEP);
        if (status != SQLITE_DONE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Finish before checking the status, so the backup handle is freed on both paths.
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE) discard(sqlite3_errstr(status));
    // The copy is its own database: no write-ahead log beside it.
    if (sqlite3_exec(copy, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        discard(sqlite3_errmsg(copy));
    }
    sqlite3_close(copy);
    copy = nullptr;
    // The copy is opened again only to fsync it, so its bytes are on disk before the rename makes
    // it the target.
    int copyFd = open(partial.c_str(), O_RDONLY | O_CLOEXEC);
    if (copyFd < 0 || fsync(copyFd) != 0) {
        if (copyFd >= 0) close(copyFd);
        discard("cannot flush the copy to disk");
    }
    close(copyFd);
    // rename replaces an existing target in one step: readers see the old backup or the new one,
    // never a partial file.
    if (rename(partial.c_str(), target.c_str()) != 0) discard("cannot rename the copy into place");
}
