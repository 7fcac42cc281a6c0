// The global game state and the loading of the asset catalogue.
#include "shell/game_state.h"

#include "engine/embedded.h"

GameState game;

namespace {
// The nineteen names the loaders open; logo.png appears once here though assetLoads loads it
// twice.
const char* const BUILT_IN_FILES[] = {
    "logo.png",   "big_duck.png", "floor_tile.png", "baddies.png", "duck.png",     "duck_die.png", "egg_web_cracks.png",
    "invunrable.png", "bonuses.png", "arrows.png",  "quack.ogg",   "clunk.ogg",    "squish.ogg",   "pop.ogg",
    "crunch.ogg", "power.ogg",    "life.ogg",       "booom.ogg",   "yahoo.ogg",
};

// Widens each byte of PLINX_CIPHER_KEY to a char16_t and keeps the result in a function-local
// static. It is built on the first call, and later calls return the same buffer.
const char16_t* cipherKeyText() {
    static std::u16string key;
    if (key.empty()) {
        for (const char* c = PLINX_CIPHER_KEY; *c; ++c) key.push_back(char16_t(static_cast<unsigned char>(*c)));
    }
    return key.c_str();
}
}  // namespace

// Every field not moved over below keeps its GameState initializer. That puts score back to 0,
// level to 1 and newRank to NO_RANK, and also empties hiscores and playerName. Only the images and
// sounds carry over from the old state.
void resetGameState() {
    GameState fresh;
    fresh.imgLogo = std::move(game.imgLogo);
    fresh.imgLogoStrips = std::move(game.imgLogoStrips);
    fresh.imgBigDuck = std::move(game.imgBigDuck);
    fresh.imgFloor = std::move(game.imgFloor);
    fresh.imgBaddies = std::move(game.imgBaddies);
    fresh.imgDuck = std::move(game.imgDuck);
    fresh.imgDuckDie = std::move(game.imgDuckDie);
    fresh.imgCells = std::move(game.imgCells);
    fresh.imgInvuln = std::move(game.imgInvuln);
    fresh.imgBonuses = std::move(game.imgBonuses);
    fresh.imgArrows = std::move(game.imgArrows);
    fresh.sndQuack = game.sndQuack;
    fresh.sndClunk = game.sndClunk;
    fresh.sndSquish = game.sndSquish;
    fresh.sndPop = game.sndPop;
    fresh.sndCrunch = game.sndCrunch;
    fresh.sndPower = game.sndPower;
    fresh.sndLife = game.sndLife;
    fresh.sndBooom = game.sndBooom;
    fresh.sndYahoo = game.sndYahoo;
    // The cipher key is rebuilt rather than carried over, giving the same value loadAssets sets.
    fresh.cipherKey = cipherKeyText();
    // The old actor list is emptied while game still holds everything else, before the move
    // assignment replaces the whole state.
    game.actors.clear();
    game = std::move(fresh);
}

void registerBuiltInFiles() {
    // Clearing first means a second call leaves each name entered once, not twice.
    clearEmbeddedFiles();
    for (const char* name : BUILT_IN_FILES) registerEmbeddedFile(name);
}

// Each step writes exactly one field of the global game, so the steps can run one per frame in
// this order. logo.png is loaded twice: once whole, and once cut into the 38 two-pixel strips that
// the title's wavy logo draws.
std::vector<std::function<void()>> assetLoads() {
    return {
        [] { game.imgLogo = loadImage("logo.png"); },
        [] { game.imgLogoStrips = loadImage("logo.png", 376, 2, 38); },
        [] { game.imgBigDuck = loadImage("big_duck.png"); },
        [] { game.imgFloor = loadImage("floor_tile.png"); },
        [] { game.imgBaddies = loadImage("baddies.png", 32, 32, 20); },
        [] { game.imgDuck = loadImage("duck.png", 32, 32, 4); },
        [] { game.imgDuckDie = loadImage("duck_die.png", 32, 32, 13); },
        [] { game.imgCells = loadImage("egg_web_cracks.png", 32, 32, 8); },
        [] { game.imgInvuln = loadImage("invunrable.png", 32, 32, 4); },
        [] { game.imgBonuses = loadImage("bonuses.png", 32, 32, 9); },
        [] { game.imgArrows = loadImage("arrows.png", 32, 32, 4); },

        [] { game.sndQuack = loadSound("quack.ogg"); },
        [] { game.sndClunk = loadSound("clunk.ogg"); },
        [] { game.sndSquish = loadSound("squish.ogg"); },
        [] { game.sndPop = loadSound("pop.ogg"); },
        [] { game.sndCrunch = loadSound("crunch.ogg"); },
        [] { game.sndPower = loadSound("power.ogg"); },
        [] { game.sndLife = loadSound("life.ogg"); },
        [] { game.sndBooom = loadSound("booom.ogg"); },
        [] { game.sndYahoo = loadSound("yahoo.ogg"); },
        [] { game.cipherKey = cipherKeyText(); },
    };
}

void loadAssets() {
    // Runs the same list in one go, so both loading paths fill the state identically.
    for (const std::function<void()>& load : assetLoads()) load();
}
