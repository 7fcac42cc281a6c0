// The text of every statement the board's storage runs, one copy for both engines.
#include "scoreboard/sql_connection.h"

#include <array>

namespace {
// The ranking order of runs: the higher score first; of equal scores, the earlier run.
#define RANKING_ORDER "score DESC, created_ms, id"
#define RUN_COLUMNS "id, name, score, level, frames, created_ms"

constexpr std::array<const char*, STATEMENT_COUNT> TEXTS = {
    // FindRunByReplay
    "SELECT " RUN_COLUMNS " FROM runs WHERE replay_hash = ?1",
    // UseTicket: changes no row when the ticket was used before.
    "INSERT INTO used_tickets (ticket, expires_ms) VALUES (?1, ?2) ON CONFLICT DO NOTHING",
    // InsertRun
    "INSERT INTO runs (created_ms, name, player, score, level, frames, claimed_score, rules, replay_hash) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id",
    // InsertReplay
    "INSERT INTO replays (run_id, bytes) VALUES (?1, ?2)",
    // Board: each player's best run since ?1, best first, at most ?2 of them.
    "WITH best AS (SELECT " RUN_COLUMNS ", ROW_NUMBER() OVER (PARTITION BY player ORDER BY " RANKING_ORDER
    ") AS nth FROM runs WHERE created_ms >= ?1) "
    "SELECT " RUN_COLUMNS " FROM best WHERE nth = 1 ORDER BY " RANKING_ORDER " LIMIT ?2",
    // PlayerBest: the player's own best run since ?2.
    "SELECT " RUN_COLUMNS " FROM runs WHERE player = ?1 AND created_ms >= ?2 ORDER BY " RANKING_ORDER " LIMIT 1",
    // PlayersAhead: other players with a run since ?1 that ranks before the run (?3 score, ?4 time, ?5 id).
    "SELECT COUNT(DISTINCT player) FROM runs WHERE created_ms >= ?1 AND player <> ?2 AND "
    "(score > ?3 OR (score = ?3 AND (created_ms < ?4 OR (created_ms = ?4 AND id < ?5))))",
    // FindRunOfPlayer
    "SELECT id FROM runs WHERE id = ?1 AND player = ?2",
    // DeleteReplaysOfPlayer
    "DELETE FROM replays WHERE run_id IN (SELECT id FROM runs WHERE player = ?1)",
    // DeleteRunsOfPlayer
    "DELETE FROM runs WHERE player = ?1",
    // DeleteReplayOfRun
    "DELETE FROM replays WHERE run_id = ?1",
    // DeleteRunOfPlayer
    "DELETE FROM runs WHERE id = ?1 AND player = ?2",
    // ReplayOfRun
    "SELECT bytes FROM replays WHERE run_id = ?1",
    // ForgetExpiredTickets: a ticket past its expiry is refused by its own signed time.
    "DELETE FROM used_tickets WHERE expires_ms < ?1",
    // SchemaVersion
    "SELECT version FROM schema_version",
    // SetSchemaVersion
    "UPDATE schema_version SET version = ?1",
};
#undef RANKING_ORDER
#undef RUN_COLUMNS
}  // namespace

const char* statementText(Statement statement) { return TEXTS.at(std::size_t(statement)); }

std::int64_t asInteger(const SqlValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    throw StorageUnavailable("the database gave a value of an unexpected type (an integer was expected)");
}

const std::string& asText(const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    throw StorageUnavailable("the database gave a value of an unexpected type (text was expected)");
}

const std::string& asBytes(const SqlValue& value) {
    if (const auto* blob = std::get_if<Blob>(&value)) return blob->bytes;
    throw StorageUnavailable("the database gave a value of an unexpected type (bytes were expected)");
}
