// The scripted screens of the frame-cost benchmarks.
#include "screen_scripts.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "actors/bonuses.h"
#include "hiscore/game_over.h"
#include "hiscore/hiscore_table.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "shell/title_screens.h"

namespace {

// ---- the game, ready to run headless -------------------------------------------------------------

constexpr int LEVEL_NOT_STARTED = -1;  // the level clock before a level's play begins
constexpr int BONUSES_ON_FIELD = 4;
constexpr int LATE_LEVEL = 30;
constexpr int ENDED_GAME_LEVEL = 3;
constexpr int UNRANKED_SCORE = 40;      // below the default table's last entry
constexpr int RANKED_SCORE = 5000;
constexpr double MID_SLIDE_FROM = -320, MID_SLIDE_TO = -160;  // the field's offset in a slide's middle third

}  // namespace

HeadlessBackend& headless() {
    static HeadlessBackend backend;
    static const bool started = [] {
        useBackend(&backend);
        registerBuiltInFiles();
        loadAssets();
        resetGameState();
        // The table is written on a first start, so it is read in a directory of its own.
        const std::filesystem::path home = std::filesystem::current_path();
        char pattern[] = "/tmp/plinx-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) {
            loadHiscores();
            if (chdir(home.c_str()) != 0) std::perror("plinx-bench");
            std::filesystem::remove_all(pattern);
        }
        return true;
    }();
    (void)started;
    return backend;
}

namespace {

// Every run of a screen starts from the same moment: same clock, same random numbers, no keys.
void startFresh() {
    HeadlessBackend& backend = headless();
    backend.clock = 0;
    resetDrawState();
    screen().clear();
    flushKeys();
    mixer().stopAll();
    seedRandom(1);
    game.actors.clear();
    game.newRank = NO_RANK;
    game.playerName.clear();
}

// A field as a game leaves it: a level in place and the duck at the end of its death.
void endedGameField(int score) {
    game.level = ENDED_GAME_LEVEL;
    game.lives = 0;
    game.score = score;
    setUpLevel();
    game.started = 1;
    game.alive = 0;
    game.deathFrames = 120;
}

int bonusesOnField() {
    int count = 0;
    for (const auto& actor : game.actors) count += dynamic_cast<const TBonus*>(actor.get()) != nullptr;
    return count;
}


void enterGame() {
    startFresh();
    game.levelClock = LEVEL_NOT_STARTED;
    playGame();
}

// Play begins when the slide-in has set the level clock; the player has moved (the baddies hunt).
// A caught duck ends the run: the frames after it are a death, then slides.
// Bonuses that aged away are replaced, so every measured frame has several on the field.
bool playFrameShown(bool withBonuses) {
    if (game.levelClock == LEVEL_NOT_STARTED) return false;
    if (game.alive == 0) throw StopRun{};
    const bool measured = game.started != 0;
    game.started = 1;
    for (int tries = 0; withBonuses && tries < 2 * BONUSES_ON_FIELD && bonusesOnField() < BONUSES_ON_FIELD; ++tries) {
        spawnBonus();
    }
    return measured;
}

}  // namespace

const ScriptedScreen SCRIPTED_SCREENS[SCRIPTED_SCREEN_COUNT] = {
    {"title", [] { startFresh(); runTitleScreen(); }, [](HeadlessBackend&) { return true; }},
    {"slide_in", enterGame,
     [](HeadlessBackend&) {
         double y = drawState().originY;
         if (y > MID_SLIDE_TO) throw StopRun{};
         return y > MID_SLIDE_FROM;
     }},
    {"play_level1", enterGame, [](HeadlessBackend&) { return playFrameShown(false); }},
    {"play_level30", enterGame,
     [](HeadlessBackend&) {
         // The game starts at level 1: the first slide frame builds level 30 in its place.
         if (game.level != LATE_LEVEL) {
             game.level = LATE_LEVEL;
             setUpLevel();
         }
         return playFrameShown(true);
     }},
    {"game_over",
     [] {
         startFresh();
         endedGameField(UNRANKED_SCORE);
         gameOver();
     },
     [](HeadlessBackend&) { return true; }},
    {"name_entry",
     [] {
         startFresh();
         endedGameField(RANKED_SCORE);
         game.newRank = 2;
         enterName();
     },
     [](HeadlessBackend& backend) {
         if (backend.framesPresented == 1) backend.type("QUACKMASTER");
         return true;
     }},
};

