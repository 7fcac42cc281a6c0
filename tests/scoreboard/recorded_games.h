// Real recorded games for the board's tests and benchmark: the game itself, played on the headless backend
// from a ticket's seed by a scripted player, recorded by the game's own recording layer.
#pragma once

#include <cstdint>
#include <string>

// How the scripted player plays: it walks `variant` (each variant a different path) and leaves the game
// with Escape at `quitFrame`; or, when `hide` is set, it walks into a pocket of cracked cells that no
// baddie can enter and waits there until `quitFrame`.
struct GamePlan {
    int variant = 0;
    int quitFrame = 300;
    bool hide = false;
};

// The replay's bytes of one game played from seedRandom(seed), as a client with that ticket plays it.
// Draws nothing (the recording does not need the pictures), so a long game takes little time.
std::string recordGame(std::uint32_t seed, const GamePlan& plan);
