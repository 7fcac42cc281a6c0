// The game's one random source: PCG32, the same numbers from the same seed on every machine.
#include "engine/random.h"

namespace {
std::uint64_t state = 0x853c49e6748fea9bULL;
constexpr std::uint64_t INCREMENT = 1442695040888963407ULL;

std::uint64_t advance(std::uint64_t from) { return from * 6364136223846793005ULL + INCREMENT; }

std::uint32_t next32() {
    std::uint64_t old = state;
    state = advance(old);
    auto xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
    auto rotation = std::uint32_t(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

// Unbiased draw below bound by rejection.
std::uint32_t below(std::uint32_t bound) {
    std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        std::uint32_t value = next32();
        if (value >= threshold) return value % bound;
    }
}
}  // namespace

void seedRandom(std::uint32_t seed) { state = randomStateAfterSeeding(seed); }

// One step from the zero state, the seed added, one more step.
std::uint64_t randomStateAfterSeeding(std::uint32_t seed) { return advance(advance(0) + seed); }

std::uint64_t randomState() { return state; }
void setRandomState(std::uint64_t newState) { state = newState; }

int rnd(int a, int b) {
    if (a > b) {
        int swap = a;
        a = b;
        b = swap;
    }
    auto span = std::uint32_t(std::int64_t(b) - std::int64_t(a) + 1);
    if (span == 0) return int(next32());  // the whole 32-bit range
    return int(std::int64_t(a) + below(span));
}
