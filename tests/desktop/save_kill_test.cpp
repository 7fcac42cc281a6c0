// A save killed at any moment leaves the old table or the new one, never a mixture or a short file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "child_process.h"
#include "hiscore/hiscore_table.h"
#include "hiscore_test_support.h"
#include "shell/game_state.h"

namespace {
const char* const SAVER_DIRECTORY = "PLINX_SAVER_DIRECTORY";  // set only in the child that saves
const char* const SAVER_STARTED = "saver-started";

void fillTable(const std::string& name) {
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) {
        game.hiscores[slot] = makeEntry(nameField(name), scoreField(1000 - slot));
    }
}

bool waitForFile(const std::string& name, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(name)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace

// The child's part: saves the two tables in turn as fast as it can, until killed.
TEST(SaveKillChild, SavesUntilKilled) {
    const char* directory = std::getenv(SAVER_DIRECTORY);
    if (!directory) GTEST_SKIP() << "runs only as the child of SaveKill";
    std::filesystem::current_path(directory);
    resetGameState();
    for (int turn = 0;; ++turn) {
        fillTable(turn % 2 ? "NEW" : "OLD");
        saveHiscores();
        if (turn == 0) writeBytes(SAVER_STARTED, "");
    }
}

class SaveKill : public HiscoreDirTest {};

TEST_F(SaveKill, TheFileIsAlwaysAWholeTable) {
    fillTable("OLD");
    ASSERT_TRUE(saveHiscores());
    const std::string oldTable = readBytes(HISCORE_FILE);
    fillTable("NEW");
    ASSERT_TRUE(saveHiscores());
    const std::string newTable = readBytes(HISCORE_FILE);
    ASSERT_EQ(oldTable.size(), 650u);
    ASSERT_NE(oldTable, newTable);

    // Each round starts a new saver, so the rounds are bounded by time too where starting a program is slow.
    std::mt19937 dice(7);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 150 && (round < 10 || std::chrono::steady_clock::now() < end); ++round) {
        std::filesystem::remove(SAVER_STARTED);
        ChildProcess saver("SaveKillChild.SavesUntilKilled", SAVER_DIRECTORY, directory.string());
        ASSERT_TRUE(saver.started());
        ASSERT_TRUE(waitForFile(SAVER_STARTED, std::chrono::seconds(60))) << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(dice)));
        saver.kill();
        const std::string now = readBytes(HISCORE_FILE);
        ASSERT_TRUE(now == oldTable || now == newTable) << "round " << round << ": " << now.size() << " bytes";
    }
}
