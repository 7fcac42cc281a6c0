// The board's schema, in numbered steps applied at start, each written for both engines.
#include "scoreboard/migrations.h"

#include <string>
#include <vector>

namespace {
struct Migration {
    int version;
    const char* sqlite;
    const char* postgresql;
};

// A new step goes at the end; a step that has shipped is never edited.
const std::vector<Migration> MIGRATIONS = {
    {1,
     // Runs: ids are never reused, so a replay's address always names the same game.
     "CREATE TABLE runs (id INTEGER PRIMARY KEY AUTOINCREMENT, created_ms INTEGER NOT NULL, name TEXT NOT NULL,"
     " player BLOB NOT NULL, score INTEGER NOT NULL, level INTEGER NOT NULL, frames INTEGER NOT NULL,"
     " claimed_score INTEGER, rules INTEGER NOT NULL, replay_hash BLOB NOT NULL UNIQUE);"
     "CREATE INDEX runs_by_rank ON runs (score DESC, created_ms, id);"
     "CREATE INDEX runs_by_player ON runs (player, score DESC, created_ms, id);"
     "CREATE INDEX runs_by_time ON runs (created_ms);"
     "CREATE TABLE replays (run_id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);"
     "CREATE TABLE used_tickets (ticket BLOB PRIMARY KEY, expires_ms INTEGER NOT NULL);",
     "CREATE TABLE runs (id BIGSERIAL PRIMARY KEY, created_ms BIGINT NOT NULL, name TEXT NOT NULL,"
     " player BYTEA NOT NULL, score INTEGER NOT NULL, level INTEGER NOT NULL, frames INTEGER NOT NULL,"
     " claimed_score INTEGER, rules INTEGER NOT NULL, replay_hash BYTEA NOT NULL UNIQUE);"
     "CREATE INDEX runs_by_rank ON runs (score DESC, created_ms, id);"
     "CREATE INDEX runs_by_player ON runs (player, score DESC, created_ms, id);"
     "CREATE INDEX runs_by_time ON runs (created_ms);"
     "CREATE TABLE replays (run_id BIGINT PRIMARY KEY, bytes BYTEA NOT NULL);"
     "CREATE TABLE used_tickets (ticket BYTEA PRIMARY KEY, expires_ms BIGINT NOT NULL);"},
};

// Creates the one-row version table and seeds it with 0 only while it is empty, so a fresh
// database reads version 0 and gets every step, and a repeated start leaves the stored version as
// it is.
const char* VERSION_TABLE =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version);";
// PostgreSQL: one server at a time migrates (the lock ends with the transaction).
const char* POSTGRESQL_MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7212022)";

void applyPendingSteps(SqlConnection& connection) {
    // Taken inside the transaction that migrate opens and before the version is read, so a second
    // server waits here and then reads the version the first server committed, finding nothing
    // left to apply.
    if (connection.engine() == Engine::Postgresql) connection.runScript(POSTGRESQL_MIGRATION_LOCK);
    connection.runScript(VERSION_TABLE);
    // The first column of the first row; at() throws rather than reading past an empty result.
    int version = int(asInteger(connection.run(Statement::SchemaVersion, {}).at(0).at(0)));
    // Refuses to run against a schema from a later build, whose tables this build's statements may
    // not match.
    if (version > currentSchemaVersion()) {
        throw StorageUnavailable("the database has schema version " + std::to_string(version) +
                                 ", newer than this server's " + std::to_string(currentSchemaVersion()));
    }
    // Steps run in list order and only those above the stored version: a database at version 0
    // with steps {1} runs step 1 and then records 1.
    for (const Migration& step : MIGRATIONS) {
        if (step.version <= version) continue;
        connection.runScript(connection.engine() == Engine::Sqlite ? step.sqlite : step.postgresql);
        // Recorded after each step's script, so inside the transaction the stored version always
        // names the last step applied.
        connection.run(Statement::SetSchemaVersion, {std::int64_t(step.version)});
    }
}
}  // namespace

// Reads the last entry, so the list must keep at least one step and stay in rising order.
int currentSchemaVersion() { return MIGRATIONS.back().version; }

// Because every step and its version update share one transaction, a failing step rolls back all
// of them, and the next start tries from the same version.
void migrate(SqlConnection& connection) {
    connection.beginWriting();
    try {
        applyPendingSteps(connection);
        connection.commit();
    } catch (...) {
        connection.rollback();
        // Rethrown after the rollback, so the caller still sees why the migration failed.
        throw;
    }
}
