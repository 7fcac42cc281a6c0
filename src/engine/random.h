// The game's one random source.
#pragma once

#include <cstdint>

void seedRandom(std::uint32_t seed);

// A uniform integer between a and b inclusive, whichever bound is larger.
int rnd(int a, int b);
