// The shared fixture: fresh state on the headless backend.
#include "test_support.h"

#include "platform/draw.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "platform/sound.h"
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
    mixer().stopAll();
    seedRandom(1);
}

void GameTest::TearDown() {
    recordDraws(nullptr);
    game.actors.clear();
    useBackend(nullptr);
}
