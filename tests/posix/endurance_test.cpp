// Long headless runs of the whole program with random keys, checking the game's invariants every frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "hiscore/hiscore_table.h"
#include "engine/keyboard.h"
#include "engine/sound.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "shell/title_screens.h"
#include "hiscore_test_support.h"

namespace {
// Frames to run: PLINX_ENDURANCE_FRAMES, or a short run for every test pass.
int framesWanted() {
    const char* text = std::getenv("PLINX_ENDURANCE_FRAMES");
    return text ? std::atoi(text) : 50000;
}

// The sanitizer's own books (allocation stacks, size-class caches) grow through a long run, so growth
// is judged in plain builds; under the sanitizer a leak is caught at exit instead.
constexpr bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int eggsOnGrid() {
    int eggs = 0;
    for (int x = 1; x <= FIELD_COLUMNS; ++x)
        for (int y = 1; y <= FIELD_ROWS; ++y) eggs += isEgg(game.grid[x][y]) ? 1 : 0;
    return eggs;
}

void checkInvariants(int frame) {
    for (int x = 0; x < GRID_COLUMNS; ++x) {
        ASSERT_EQ(game.grid[x][0], 0) << "frame " << frame;
        ASSERT_EQ(game.grid[x][GRID_ROWS - 1], 0) << "frame " << frame;
    }
    for (int y = 0; y < GRID_ROWS; ++y) {
        ASSERT_EQ(game.grid[0][y], 0) << "frame " << frame;
        ASSERT_EQ(game.grid[GRID_COLUMNS - 1][y], 0) << "frame " << frame;
    }
    ASSERT_TRUE(game.duckCol >= 1 && game.duckCol <= FIELD_COLUMNS) << "frame " << frame;
    ASSERT_TRUE(game.duckRow >= 1 && game.duckRow <= FIELD_ROWS) << "frame " << frame;
    ASSERT_EQ(game.eggsLeft, eggsOnGrid()) << "frame " << frame;
    for (const auto& actor : game.actors) {
        ASSERT_TRUE(actor->x >= 1 && actor->x <= FIELD_COLUMNS) << "frame " << frame;
        ASSERT_TRUE(actor->y >= 1 && actor->y <= FIELD_ROWS) << "frame " << frame;
    }
    ASSERT_TRUE(game.lives >= -1 && game.lives <= 6) << "frame " << frame;
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) {
        ASSERT_EQ(int(game.hiscores[slot].size()), ENTRY_LENGTH) << "frame " << frame;
    }
}

// A restless player: holds and lets go of arrows and Control, types names, now and then Escape.
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : dice(seed) {}

    void play(HeadlessBackend& headless) {
        static const int HELD_KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_LEFT_CONTROL, KEY_RIGHT_CONTROL};
        for (int key : HELD_KEYS) {
            if (chance(8)) headless.press(key);
            if (chance(6)) headless.release(key);
        }
        if (chance(1500)) headless.tap(KEY_ESCAPE);
        if (chance(4)) typeChar(randomCharacter());
        if (chance(60)) typeChar(KEY_ENTER);
        if (chance(30)) typeChar(KEY_BACKSPACE);
    }

private:
    bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(dice) == 1; }
    int randomCharacter() { return std::uniform_int_distribution<int>(1, 300)(dice); }
    std::mt19937 dice;
};

// The whole program runs in a scratch directory, where it keeps its high-score file.
class Endurance : public HiscoreDirTest {};
}  // namespace

TEST_F(Endurance, RandomPlayKeepsEveryInvariantWithoutGrowing) {
    const int frames = framesWanted();
    RandomPlayer player(2024);
    long memoryAfterWarmUp = 0;
    int frame = 0;
    headless.everyFrame = [&](HeadlessBackend& backend, const Canvas&) {
        ++frame;
        checkInvariants(frame);
        if (::testing::Test::HasFatalFailure() || frame >= frames) throw StopRun{};
        if (frame == frames / 10) memoryAfterWarmUp = residentKilobytes();
        ASSERT_LT(game.actors.size(), 200) << "actors pile up";
        ASSERT_LT(mixer().voiceCount(), 400) << "voices pile up";
        player.play(backend);
        // The backend's own records of sounds and traces would otherwise grow without end.
        backend.soundsPlayed.clear();
        backend.lines.clear();
    };
    loadHiscores();
    try {
        for (;;) runTitleScreen();  // Escape on the title ends the program; start it again
    } catch (const StopRun&) {
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(frame, frames);
    if (memoryAfterWarmUp > 0) {
        long memoryAtEnd = residentKilobytes();
        RecordProperty("resident_kb_after_warm_up", int(memoryAfterWarmUp));
        RecordProperty("resident_kb_at_end", int(memoryAtEnd));
        if (!underAddressSanitizer()) {
            EXPECT_LT(memoryAtEnd - memoryAfterWarmUp, 8 * 1024) << "memory grew during play";
        }
    }
}
