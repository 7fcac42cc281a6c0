// GameState: the one global record of the running game, and the asset catalogue it holds.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "engine/image.h"
#include "engine/sound.h"

constexpr int GRID_COLUMNS = 22;  // the field's 20 columns and a border column each side
constexpr int GRID_ROWS = 14;     // the field's 12 rows and a border row above and below
constexpr int HISCORE_SLOTS = 26; // 25 table rows and the entry pushed off the end
constexpr int NO_RANK = 25;

struct GameState {
    // Assets: loaded once at start-up, only read afterwards.
    Image imgLogo, imgLogoStrips, imgBigDuck, imgFloor, imgBaddies, imgDuck, imgDuckDie, imgCells, imgInvuln,
        imgBonuses, imgArrows;
    Sound sndQuack, sndClunk, sndSquish, sndPop, sndCrunch, sndPower, sndLife, sndBooom, sndYahoo;

    // The field: emptied and refilled at every level set-up; the border always holds 0.
    ActorList actors;
    std::array<std::array<int, GRID_ROWS>, GRID_COLUMNS> grid{};  // indexed [column][row]
    int scanX = 0, scanY = 0;  // scratch cursors of the placement scans and loops

    // The duck: placed at every level set-up, moved by duck control.
    int duckCol = 1, duckRow = 1;
    int stepTimer = 0;  // 0 ready; 6..1 walking; -6..-1 after a shift; -80..-1 held by a web
    int stepDX = 0, stepDY = 0;

    // Per level: reset at level set-up.
    int eggsLeft = 0;     // recounted by every field drawing
    int started = 0;      // 1 once the player has pressed an arrow (or Escape) in this level
    int alive = 1;
    int deathFrames = 0;
    int levelClock = 0;   // milliseconds when play of the level began
    int invulnFrames = 0; // power timers: set by bonuses, counted down by the field drawing
    int freezeFrames = 0;

    // Per game: reset at game start.
    int score = 0;
    int lives = 0;
    int level = 1;
    int floorRed = 0, floorGreen = 0, floorBlue = 0;  // floor tint: 50..100 in play, 30..50 on the title

    // Title screen.
    int startRequested = 0;

    // Per run: kept from start-up to exit.
    std::array<std::u16string, HISCORE_SLOTS> hiscores{};  // enciphered entries
    std::u16string cipherKey;
    int newRank = NO_RANK;    // table row won by the last finished game; 25 for none
    std::string playerName;   // kept between the games of a run
    bool hiscoreFileKept = false;  // plinx.hsf is there but cannot be read: left as it is, never saved over
};

extern GameState game;

// Puts every field back to its value at program start (keeping the loaded assets).
void resetGameState();

// Enters the nineteen built-in files in the table the loaders open them from.
void registerBuiltInFiles();

// Loads every image and sound of the catalogue into the game state, and the table's cipher key.
void loadAssets();
// The same work in steps of one image or sound each, for a platform that spreads them over frames.
std::vector<std::function<void()>> assetLoads();
