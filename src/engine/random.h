// The game's one random source.
#pragma once

#include <cstdint>

void seedRandom(std::uint32_t seed);
// The source's state right after seedRandom(seed), computed without touching the source.
std::uint64_t randomStateAfterSeeding(std::uint32_t seed);

// The whole state of the source: a recorded game starts from it, and watching one puts it back after.
std::uint64_t randomState();
void setRandomState(std::uint64_t state);

// A uniform integer between a and b inclusive, whichever bound is larger.
int rnd(int a, int b);
