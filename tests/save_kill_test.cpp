// A save killed at any moment leaves the old table or the new one, never a mixture or a short file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "hiscore/hiscore_table.h"
#include "shell/game_state.h"
#include "hiscore_test_support.h"

namespace {
void fillTable(const std::string& name) {
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) {
        game.hiscores[slot] = makeEntry(nameField(name), scoreField(1000 - slot));
    }
}
}  // namespace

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

    std::mt19937 dice(7);
    for (int round = 0; round < 150; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two tables in turn as fast as it can, until killed.
            for (int turn = 0;; ++turn) {
                fillTable(turn % 2 ? "NEW" : "OLD");
                saveHiscores();
            }
        }
        usleep(std::uniform_int_distribution<int>(0, 4000)(dice));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = readBytes(HISCORE_FILE);
        ASSERT_TRUE(now == oldTable || now == newTable) << "round " << round << ": " << now.size() << " bytes";
    }
}
