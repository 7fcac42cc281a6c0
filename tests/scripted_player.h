// A player for scripted games on the headless backend: after each frame it chooses which keys to hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "replay/replay_format.h"

// Whole games played through the real loops, for recorded-game fixtures, tests and the benchmark.
struct ScriptedPlayer {
    enum Style {
        HUNT,        // walks the shortest safe way to the nearest bonus, else the nearest egg; else shifts
        STAND,       // one arrow to start each life, then stands still until a baddie comes
        WALK_SHIFT,  // a few walks and shifts, then Escape
    };
    Style style = HUNT;
    int escapeAtFrame = -1;  // taps Escape after that frame (counted from the game's first), if >= 0
    int escapeAtLevel = 0;   // taps Escape as soon as this level is reached, if > 0
    int giveUpAtFrame = 20000;  // taps Escape then, however the game goes (a duck shut in by cracks waits forever)

    // Chooses the keys for the next frame; the headless backend calls it after each frame.
    void afterFrame(HeadlessBackend& headless);

    int frames = 0;

private:
    void hunt(HeadlessBackend& headless);
    void holdOnly(HeadlessBackend& headless, int key, bool control);

    int heldArrow = 0;
    int shifts = 0;
    bool heldControl = false;
};

struct ScriptedGame {
    std::string file;                 // the recording
    GameResult result;                // as the game ended
    std::vector<std::string> sounds;  // every sound the game played
};

// Every game starts from the same state: the built-in pictures and sounds decoded (once a process), the
// game's and the drawing's state, the screen, the keys, the player's controls and the mixer as at a start.
// A backend must be in use: emptying the keyboard asks it for events.
void resetToAFreshGame();

// Plays one game, the random source seeded with seed, recorded by the game's own recorder on the
// headless backend (nothing drawn). The game ends as the player plays it.
ScriptedGame recordScriptedGame(ScriptedPlayer player, std::uint32_t seed);
