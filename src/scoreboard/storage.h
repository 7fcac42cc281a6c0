// What the board keeps: verified runs with their replays, used tickets, and the boards ranked from them,
// behind one interface over SQLite or PostgreSQL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scoreboard/sql_connection.h"

// A ranked or stored run, as anyone may see it (never the player's key).
struct RunSummary {
    std::int64_t id = 0;
    std::string name;
    int score = 0;
    int level = 0;
    int frames = 0;
    std::int64_t createdMs = 0;  // when the server stored it, in milliseconds since 1970 (UTC)
};

// A run the verifier accepted, ready to store.
struct NewRun {
    std::string ticketId;      // the ticket's random id: each ticket is used once
    std::int64_t ticketExpiresMs = 0;
    std::string name;
    std::string playerHash;    // a one-way hash of the player's key
    std::string replayHash;    // identifies the replay: the same replay twice is one run
    std::string replay;
    int score = 0;
    int level = 0;
    int frames = 0;
    std::optional<int> claimedScore;
    int rulesVersion = 0;
    std::int64_t createdMs = 0;
};

enum class StoreOutcome { Stored, AlreadyStored, TicketUsed };
struct StoreResult {
    StoreOutcome outcome = StoreOutcome::Stored;
    RunSummary run;  // the stored run (also when it had been stored before)
};

struct RankedRun {
    int rank = 0;  // 1 for the best
    RunSummary run;
};

// Where and how to keep the board.
struct StorageSettings {
    // A SQLite file path, or a PostgreSQL connection string (postgresql://... or postgres://...).
    std::string database;
    int connections = 4;
};

bool isPostgresqlAddress(const std::string& database);

class Storage {
public:
    // Opens the database and brings its schema up to date. Throws StorageUnavailable.
    explicit Storage(const StorageSettings& settings);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    Engine engine() const { return engine_; }

    // The run stored under the replay, if any.
    std::optional<RunSummary> findByReplay(const std::string& replayHash);
    // Stores the run and spends its ticket, both or neither, and on disk before it returns. A replay
    // stored before gives AlreadyStored and that run; a spent ticket gives TicketUsed and nothing changes.
    StoreResult store(const NewRun& run);
    // Each player's best run since sinceMs, ranked: the best `limit` of them.
    std::vector<RankedRun> topRuns(std::int64_t sinceMs, int limit);
    // The player's own best run since sinceMs and its rank among every player's best, if they have one.
    std::optional<RankedRun> ownRun(std::int64_t sinceMs, const std::string& playerHash);
    // Removes the player's runs (only the one with runId, when given); how many were removed.
    int removeRuns(const std::string& playerHash, std::optional<std::int64_t> runId);
    std::optional<std::string> replay(std::int64_t runId);
    // Forgets the tickets that expired before nowMs; their signed expiry refuses them from then on.
    void forgetTicketsBefore(std::int64_t nowMs);
    // SQLite only: an online copy of the database into a new file.
    void backupTo(const std::string& file);

private:
    class Lease;
    Lease lease();

    Engine engine_;
    std::function<std::unique_ptr<SqlConnection>()> open_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    int closedSlots_ = 0;  // connections not opened yet, or dropped after a failure
};
