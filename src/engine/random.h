// The game's one random source.
#pragma once

#include <cstdint>

void seedRandom(std::uint32_t seed);
// The source's state right after seedRandom(seed), computed without touching the source.
std::uint64_t randomStateAfterSeeding(std::uint32_t seed);

// A uniform integer between a and b inclusive, whichever bound is larger.
int rnd(int a, int b);
