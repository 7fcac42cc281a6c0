// The board's storage, the same tests on SQLite and on PostgreSQL: runs stored once with their tickets
// spent, boards of each player's best, deletion, replays, migrations and the SQLite backup.
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "scoreboard/postgres_connection.h"
#include "scoreboard/sqlite_connection.h"
#include "scoreboard/storage.h"
#include "scoreboard_test_support.h"

namespace {
// The tickets made by runOf expire one hour after the run's time.
constexpr std::int64_t HOUR_MS = 3'600'000;

// A verified run of the player, stored at the time given; its replay and ticket are its own.
NewRun runOf(const std::string& player, int score, std::int64_t createdMs, const std::string& replay = "") {
    // The ticket id joins player, score, time and replay, so runs that differ in any of them have
    // their own tickets. The same arguments give the same ticket and replay, which the duplicate
    // tests rely on. Level and frames follow the score: 1200 gives level 2 and 1300 frames.
    NewRun run;
    run.ticketId = "ticket of " + player + std::to_string(score) + std::to_string(createdMs) + replay;
    run.ticketExpiresMs = createdMs + HOUR_MS;
    run.name = "PLAYER " + player;
    run.playerHash = "hash of " + player;
    run.replay = replay.empty() ? "replay " + run.ticketId : replay;
    run.replayHash = "hash of " + run.replay;
    run.score = score;
    run.level = 1 + score / 1000;
    run.frames = 100 + score;
    run.claimedScore = score;
    run.rulesVersion = 1;
    run.createdMs = createdMs;
    return run;
}

// Each entry as "name score", e.g. "PLAYER a 1500", so a whole board compares as one vector.
std::vector<std::string> namesOf(const std::vector<RankedRun>& board) {
    std::vector<std::string> names;
    for (const RankedRun& ranked : board) names.push_back(ranked.run.name + " " + std::to_string(ranked.run.score));
    return names;
}

// Members are initialised in declaration order, folder then database then storage, so
// freshDatabase can use the folder. Each test gets its own empty database.
class StorageTest : public ::testing::TestWithParam<Engine> {
protected:
    ScratchFolder folder;
    std::string database = freshDatabase(GetParam(), folder);
    std::unique_ptr<Storage> storage = std::make_unique<Storage>(StorageSettings{database});
};

// A repeat of the same run answers AlreadyStored with the first id. A different run on a spent
// ticket answers TicketUsed and leaves the board at one run.
TEST_P(StorageTest, StoresARunOnceAndSpendsItsTicket) {
    NewRun run = runOf("a", 1200, 1000);
    StoreResult first = storage->store(run);
    ASSERT_EQ(first.outcome, StoreOutcome::Stored);
    EXPECT_EQ(first.run.score, 1200);

    StoreResult again = storage->store(run);
    EXPECT_EQ(again.outcome, StoreOutcome::AlreadyStored);
    EXPECT_EQ(again.run.id, first.run.id);

    NewRun otherGameSameTicket = runOf("a", 5000, 2000);
    otherGameSameTicket.ticketId = run.ticketId;
    EXPECT_EQ(storage->store(otherGameSameTicket).outcome, StoreOutcome::TicketUsed);

    auto board = storage->topRuns(0, 100);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].run.id, first.run.id);
    EXPECT_EQ(storage->findByReplay(run.replayHash)->id, first.run.id);
}

// Eight threads race on one run: exactly one stores it, and each of the seven others sees
// AlreadyStored, never TicketUsed.
TEST_P(StorageTest, TheSameReplaySentAtOnceFromManyThreadsIsOneRun) {
    NewRun run = runOf("a", 700, 1000);
    std::atomic<int> stored = 0, alreadyStored = 0;
    std::vector<std::thread> senders;
    for (int n = 0; n < 8; ++n) {
        senders.emplace_back([&] {
            StoreResult result = storage->store(run);
            (result.outcome == StoreOutcome::Stored ? stored : alreadyStored)++;
        });
    }
    for (std::thread& sender : senders) sender.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(alreadyStored, 7);
    EXPECT_EQ(storage->topRuns(0, 100).size(), 1u);
}

TEST_P(StorageTest, TheBoardRanksEachPlayersBestAndTiesByTheEarlierRun) {
    // (player, score, time): b's 900 ties c's 900 and ranks first for being earlier; a's best is 1500.
    for (auto [player, score, time] : {std::tuple{"a", 800, 10}, {"a", 1500, 20}, {"a", 1500, 30}, {"b", 900, 40},
                                       {"c", 900, 50}, {"c", 300, 60}, {"d", 100, 70}}) {
        ASSERT_EQ(storage->store(runOf(player, score, time)).outcome, StoreOutcome::Stored);
    }
    auto board = storage->topRuns(0, 100);
    EXPECT_EQ(namesOf(board),
              (std::vector<std::string>{"PLAYER a 1500", "PLAYER b 900", "PLAYER c 900", "PLAYER d 100"}));
    EXPECT_EQ(board[0].run.createdMs, 20);  // a's earlier 1500
    // A limit of 2 cuts the board after ranking, not before.
    EXPECT_EQ(namesOf(storage->topRuns(0, 2)), (std::vector<std::string>{"PLAYER a 1500", "PLAYER b 900"}));

    for (auto [player, rank] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}) {
        // Since 0 means the whole board, the rank here matches the order above. A hash with no
        // runs gives an empty result.
        auto own = storage->ownRun(0, std::string("hash of ") + player);
        ASSERT_TRUE(own) << player;
        EXPECT_EQ(own->rank, rank) << player;
        EXPECT_EQ(own->run.name, std::string("PLAYER ") + player);
    }
    EXPECT_FALSE(storage->ownRun(0, "hash of nobody"));
}

// The lower bound is inclusive: a's 200 at time 100 counts, while a's 5000 at 99 and c's 9000 at
// 50 do not, giving b 300 then a 200.
TEST_P(StorageTest, ABoardSinceAMomentCountsOnlyTheRunsFromThen) {
    for (auto [player, score, time] : {std::tuple{"a", 5000, 99}, {"a", 200, 100}, {"b", 300, 150}, {"c", 9000, 50}}) {
        storage->store(runOf(player, score, time));
    }
    EXPECT_EQ(namesOf(storage->topRuns(100, 100)), (std::vector<std::string>{"PLAYER b 300", "PLAYER a 200"}));
    // Since time 100, b's 300 beats a's 200, so a ranks 2.
    EXPECT_EQ(storage->ownRun(100, "hash of a")->rank, 2);
    EXPECT_EQ(storage->ownRun(0, "hash of a")->rank, 2);  // behind c's 9000 on the whole board
    // c's only run is older than the bound, so c has no place on that board.
    EXPECT_FALSE(storage->ownRun(100, "hash of c"));
}

// removeRuns returns how many runs went. With an id it removes that run only if the hash owns it;
// with nullopt it removes every run of that hash. A removed run's replay is gone too.
TEST_P(StorageTest, APlayerRemovesTheirOwnRunsAndNoOneElses) {
    RunSummary a1 = storage->store(runOf("a", 100, 1)).run;
    RunSummary a2 = storage->store(runOf("a", 200, 2)).run;
    RunSummary b1 = storage->store(runOf("b", 300, 3)).run;

    EXPECT_EQ(storage->removeRuns("hash of a", b1.id), 0);  // b's run, a's key
    EXPECT_EQ(storage->removeRuns("hash of a", a2.id), 1);
    EXPECT_EQ(namesOf(storage->topRuns(0, 100)), (std::vector<std::string>{"PLAYER b 300", "PLAYER a 100"}));
    EXPECT_FALSE(storage->replay(a2.id));

    EXPECT_EQ(storage->removeRuns("hash of a", std::nullopt), 1);
    EXPECT_EQ(namesOf(storage->topRuns(0, 100)), (std::vector<std::string>{"PLAYER b 300"}));
    EXPECT_FALSE(storage->replay(a1.id));
    EXPECT_TRUE(storage->replay(b1.id));
}

// The length constructor keeps the embedded NUL and bytes above 0x7f that a C string would cut or
// mangle. An id with no run gives an empty result.
TEST_P(StorageTest, AReplayComesBackByteForByte) {
    std::string bytes("PLXR\0\x01\xff\x80 any bytes\n", 20);
    RunSummary run = storage->store(runOf("a", 100, 1, bytes)).run;
    EXPECT_EQ(storage->replay(run.id), bytes);
    EXPECT_FALSE(storage->replay(run.id + 1));
}

// forgetTicketsBefore(500) drops tickets that expire before 500. early (10) is forgotten, so its
// ticket can be stored again; late (1000) stays spent.
TEST_P(StorageTest, ExpiredTicketsAreForgottenAndTheOthersStaySpent) {
    NewRun early = runOf("a", 100, 1);
    early.ticketExpiresMs = 10;
    NewRun late = runOf("b", 100, 1);
    late.ticketExpiresMs = 1000;
    storage->store(early);
    storage->store(late);
    storage->forgetTicketsBefore(500);

    NewRun lateAgain = runOf("b", 999, 2);
    lateAgain.ticketId = late.ticketId;
    EXPECT_EQ(storage->store(lateAgain).outcome, StoreOutcome::TicketUsed);
    NewRun earlyAgain = runOf("a", 999, 2);
    earlyAgain.ticketId = early.ticketId;  // the server refuses it by its expiry before it gets here
    EXPECT_EQ(storage->store(earlyAgain).outcome, StoreOutcome::Stored);
}

// A new Storage on the same database keeps the stored run. A schema_version above what Storage
// knows makes its constructor throw StorageUnavailable.
TEST_P(StorageTest, ReopeningKeepsTheRunsAndANewerSchemaIsRefused) {
    storage->store(runOf("a", 100, 1));
    storage = std::make_unique<Storage>(StorageSettings{database});
    EXPECT_EQ(storage->topRuns(0, 100).size(), 1u);

    std::unique_ptr<SqlConnection> direct;
    if (GetParam() == Engine::Sqlite) {
        direct = std::make_unique<SqliteConnection>(database);
    } else {
        direct = std::make_unique<PostgresConnection>(database);
    }
    // The version is changed through a direct connection, bypassing Storage.
    direct->runScript("UPDATE schema_version SET version = 999");
    EXPECT_THROW(Storage(StorageSettings{database}), StorageUnavailable);
}

// Runs every StorageTest case once per engine, with the engine name as the suffix.
INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values(Engine::Sqlite, Engine::Postgresql), engineName);

// Player n of a crowd. (Appended rather than "p" + number: GCC 12 warns falsely of overlapping copies there.)
std::string crowdPlayer(int n) {
    std::string player = "p";
    player += std::to_string(n);
    return player;
}

// The writer keeps storing new players' runs while the backup runs. The copy must hold at least
// the 50 runs stored before; the writer's runs may or may not be in it.
TEST(SqliteBackup, CopiesTheBoardWhileItIsInUse) {
    ScratchFolder folder;
    Storage storage(StorageSettings{folder.path() + "/board.sqlite"});
    for (int n = 0; n < 50; ++n) storage.store(runOf(crowdPlayer(n), n * 10, n));
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        // Each pass adds a new player with a higher score and time, until the flag drops.
        for (int n = 50; writing; ++n) storage.store(runOf(crowdPlayer(n), n * 10, n));
    });
    storage.backupTo(folder.path() + "/copy.sqlite");
    writing = false;
    writer.join();

    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/copy.sqlite-wal"));  // one whole file
    Storage copy(StorageSettings{folder.path() + "/copy.sqlite"});
    // Each crowd player has one run, so every run is a board row. The last row's replay is then
    // compared across both files.
    auto copied = copy.topRuns(0, 1000);
    EXPECT_GE(copied.size(), 50u);
    EXPECT_EQ(copy.replay(copied.back().run.id), storage.replay(copied.back().run.id));
}
}  // namespace
