// The version of the game's rules, kept in every recorded game.
#pragma once

// Raise it with any change that can make the same inputs, clock readings and random state lead to another
// game: what a rule does, the order of the random draws or clock readings, a number of the game's tables.
// A recorded game of another version is refused rather than played wrong.
constexpr int RULES_VERSION = 1;
