// Real games for the board's tests and its load tool: the tests' scripted player plays the game from a
// ticket's seed, recorded by the game's own recording layer, as a client with that ticket would.
#pragma once

#include <cstdint>
#include <string>

#include "scripted_player.h"

// The replay's bytes of one game played from seedRandom(seed) (nothing drawn, so long games are quick).
std::string ticketGame(std::uint32_t seed, const ScriptedPlayer& player);

// A short game that differs for each variant: a few walks and shifts, then Escape at its own frame.
ScriptedPlayer shortGame(int variant);

// The bytes of a recorded-game fixture of tests/replays/ (a game of the game's own tests).
std::string fixtureGame(const std::string& name);
