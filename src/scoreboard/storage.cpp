// What the board keeps, over a small pool of connections to SQLite or PostgreSQL.
#include "scoreboard/storage.h"

#include <chrono>

#include "scoreboard/migrations.h"
#include "scoreboard/postgres_connection.h"
#include "scoreboard/sqlite_connection.h"

namespace {
// A request that cannot get a connection in this time is answered 503 rather than kept waiting.
constexpr auto CONNECTION_WAIT = std::chrono::seconds(2);

// Reads a row in RUN_COLUMNS order (id, name, score, level, frames, created_ms); a column of
// another type makes asInteger or asText throw StorageUnavailable.
RunSummary summaryOf(const SqlRow& row) {
    return RunSummary{asInteger(row.at(0)), asText(row.at(1)), int(asInteger(row.at(2))), int(asInteger(row.at(3))),
                      int(asInteger(row.at(4))), asInteger(row.at(5))};
}

// The hash is bound as a Blob. A replay stored before gives its summary; an unknown one gives
// nullopt.
std::optional<RunSummary> findRun(SqlConnection& connection, const std::string& replayHash) {
    auto rows = connection.run(Statement::FindRunByReplay, {Blob{replayHash}});
    if (rows.empty()) return std::nullopt;
    return summaryOf(rows.front());
}

// A run without a claimed score binds std::monostate in place of an integer.
SqlValue optionalInteger(std::optional<int> value) {
    if (value) return std::int64_t(*value);
    return std::monostate{};
}

// The new id comes from the RETURNING clause. The summary is built from the run's own fields
// rather than read back. The replay bytes are then stored under that id, inside whatever
// transaction the caller opened.
RunSummary insertRun(SqlConnection& connection, const NewRun& run) {
    auto rows = connection.run(Statement::InsertRun,
                               {run.createdMs, run.name, Blob{run.playerHash}, std::int64_t(run.score),
                                std::int64_t(run.level), std::int64_t(run.frames), optionalInteger(run.claimedScore),
                                std::int64_t(run.rulesVersion), Blob{run.replayHash}});
    RunSummary stored{asInteger(rows.at(0).at(0)), run.name, run.score, run.level, run.frames, run.createdMs};
    connection.run(Statement::InsertReplay, {stored.id, Blob{run.replay}});
    return stored;
}

// The body of a store, inside its transaction.
StoreResult storeWithin(SqlConnection& connection, const NewRun& run) {
    if (auto existing = findRun(connection, run.replayHash)) return {StoreOutcome::AlreadyStored, *existing};
    // The insert changes no row when the ticket id is already present, so changedRows is 1 for a
    // fresh ticket and 0 for a spent one.
    connection.run(Statement::UseTicket, {Blob{run.ticketId}, run.ticketExpiresMs});
    if (connection.changedRows() == 0) {
        // The ticket was spent, perhaps a moment ago by this very replay sent twice at once.
        if (auto existing = findRun(connection, run.replayHash)) return {StoreOutcome::AlreadyStored, *existing};
        return {StoreOutcome::TicketUsed, {}};
    }
    return {StoreOutcome::Stored, insertRun(connection, run)};
}
}  // namespace

bool isPostgresqlAddress(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

// A connection taken from the pool for one operation, given back (or dropped when it failed) at the end.
class Storage::Lease {
public:
    Lease(Storage& storage, std::unique_ptr<SqlConnection> connection)
        : storage_(storage), connection_(std::move(connection)) {}
    // A healthy connection goes back to idle_. A broken one is dropped and its slot counted
    // closed, so a later lease opens a fresh one. Either way one waiter in lease() is woken.
    ~Lease() {
        std::lock_guard lock(storage_.mutex_);
        if (connection_->healthy()) {
            storage_.idle_.push_back(std::move(connection_));
        } else {
            storage_.closedSlots_++;
        }
        storage_.returned_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection& operator*() { return *connection_; }
    SqlConnection* operator->() { return connection_.get(); }

private:
    Storage& storage_;
    std::unique_ptr<SqlConnection> connection_;
};

// Every slot starts closed, so connections open only when leased. The first lease opens one and
// migrates it before the pool serves anyone. When that lease ends, the connection becomes the
// first idle one. With 0 connections this lease waits CONNECTION_WAIT and throws.
Storage::Storage(const StorageSettings& settings) : closedSlots_(settings.connections) {
    std::string database = settings.database;
    engine_ = isPostgresqlAddress(database) ? Engine::Postgresql : Engine::Sqlite;
    if (engine_ == Engine::Postgresql) {
        open_ = [database] { return std::make_unique<PostgresConnection>(database); };
    } else {
        open_ = [database] { return std::make_unique<SqliteConnection>(database); };
    }
    auto first = lease();
    migrate(*first);
}

Storage::~Storage() = default;

Storage::Lease Storage::lease() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. A false result after CONNECTION_WAIT means no
    // connection was idle and no slot was free.
    if (!returned_.wait_for(lock, CONNECTION_WAIT, [&] { return !idle_.empty() || closedSlots_ > 0; })) {
        throw StorageUnavailable("every database connection is busy");
    }
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The slot is taken under the lock, but the connection is opened outside it, so a slow open
    // holds up no other lease or return. If opening throws, the slot is given back before the
    // error goes on.
    closedSlots_--;
    lock.unlock();
    try {
        return Lease(*this, open_());
    } catch (...) {
        lock.lock();
        closedSlots_++;
        throw;
    }
}

std::optional<RunSummary> Storage::findByReplay(const std::string& replayHash) {
    auto connection = lease();
    return findRun(*connection, replayHash);
}

StoreResult Storage::store(const NewRun& run) {
    auto connection = lease();
    try {
        connection->beginWriting();
        // Every outcome but Stored is rolled back, so AlreadyStored and TicketUsed leave the
        // database as it was.
        StoreResult result = storeWithin(*connection, run);
        if (result.outcome == StoreOutcome::Stored) {
            connection->commit();
        } else {
            connection->rollback();
        }
        return result;
    } catch (const StorageUnavailable&) {
        // The lookup runs after the rollback, outside any transaction, so it sees runs other
        // connections committed. Finding one turns the failure into AlreadyStored; otherwise the
        // original error is rethrown.
        connection->rollback();
        // Another server may have stored the same replay at the same moment.
        if (connection->healthy()) {
            if (auto existing = findRun(*connection, run.replayHash)) return {StoreOutcome::AlreadyStored, *existing};
        }
        throw;
    }
}

std::vector<RankedRun> Storage::topRuns(std::int64_t sinceMs, int limit) {
    auto connection = lease();
    std::vector<RankedRun> top;
    auto rows = connection->run(Statement::Board, {sinceMs, std::int64_t(limit)});
    // Each row is already one player's best, in ranking order, so its position plus one is its
    // rank: the third row is rank 3.
    for (std::size_t n = 0; n < rows.size(); ++n) top.push_back({int(n) + 1, summaryOf(rows[n])});
    return top;
}

std::optional<RankedRun> Storage::ownRun(std::int64_t sinceMs, const std::string& playerHash) {
    auto connection = lease();
    auto best = connection->run(Statement::PlayerBest, {Blob{playerHash}, sinceMs});
    if (best.empty()) return std::nullopt;
    RunSummary own = summaryOf(best.front());
    // Counts distinct other players with a run since sinceMs that ranks before this one: a higher
    // score, an equal score stored earlier, or both equal and a lower id. Two such players give
    // rank 3.
    auto ahead = connection->run(Statement::PlayersAhead,
                                 {sinceMs, Blob{playerHash}, std::int64_t(own.score), own.createdMs, own.id});
    return RankedRun{int(asInteger(ahead.at(0).at(0))) + 1, own};
}

int Storage::removeRuns(const std::string& playerHash, std::optional<std::int64_t> runId) {
    auto connection = lease();
    try {
        connection->beginWriting();
        int removed = 0;
        if (runId) {
            // Ownership is checked first, so another player's run id deletes nothing, not even its
            // replay. The replay row goes before the run row.
            if (!connection->run(Statement::FindRunOfPlayer, {*runId, Blob{playerHash}}).empty()) {
                connection->run(Statement::DeleteReplayOfRun, {*runId});
                connection->run(Statement::DeleteRunOfPlayer, {*runId, Blob{playerHash}});
                removed = int(connection->changedRows());
            }
        } else {
            connection->run(Statement::DeleteReplaysOfPlayer, {Blob{playerHash}});
            connection->run(Statement::DeleteRunsOfPlayer, {Blob{playerHash}});
            // The count is of deleted runs, taken from the last statement, not of replays. The
            // transaction commits even when nothing matched, and 0 is returned.
            removed = int(connection->changedRows());
        }
        connection->commit();
        return removed;
    } catch (const StorageUnavailable&) {
        connection->rollback();
        throw;
    }
}

std::optional<std::string> Storage::replay(std::int64_t runId) {
    auto connection = lease();
    auto rows = connection->run(Statement::ReplayOfRun, {runId});
    if (rows.empty()) return std::nullopt;
    return asBytes(rows.front().at(0));
}

void Storage::forgetTicketsBefore(std::int64_t nowMs) {
    auto connection = lease();
    // Only strictly earlier expiries are deleted; a ticket expiring exactly at nowMs is kept.
    connection->run(Statement::ForgetExpiredTickets, {nowMs});
}

void Storage::backupTo(const std::string& file) {
    if (engine_ != Engine::Sqlite) throw StorageUnavailable("--backup copies a SQLite database; see pg_dump for PostgreSQL");
    auto connection = lease();
    // The cast relies on engine_ being Sqlite, under which open_ makes only SqliteConnection
    // objects.
    static_cast<SqliteConnection&>(*connection).backupTo(file);
}
