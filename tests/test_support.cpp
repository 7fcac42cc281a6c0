// The shared fixture: fresh state on the headless backend.
#include "test_support.h"

#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/player_controls.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "shell/game_state.h"

void GameTest::SetUp() {
    useBackend(&headless);
    static bool loaded = false;
    if (!loaded) {
        registerBuiltInFiles();
        loadAssets();
        loaded = true;
    }
    resetGameState();
    resetDrawState();
    screen().clear();
    flushKeys();
    playerControls().reset();
    mixer().stopAll();
    seedRandom(1);
}

void GameTest::TearDown() {
    recordDraws(nullptr);
    game.actors.clear();
    useBackend(nullptr);
}
