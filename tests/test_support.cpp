// The shared fixture: fresh state on the headless backend.
#include "test_support.h"

#include "engine/draw.h"
#include "engine/random.h"
#include "scripted_player.h"
#include "shell/game_state.h"

void GameTest::SetUp() {
    useBackend(&headless);
    resetToAFreshGame();
    seedRandom(1);
}

void GameTest::TearDown() {
    recordDraws(nullptr);
    game.actors.clear();
    useBackend(nullptr);
}
