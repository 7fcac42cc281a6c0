// Re-playing a recorded game in this process with the game's own rules.
#include "engine/random.h"
#include "scoreboard/verifier.h"

Verdict verifyHere(const std::string&) {
    Verdict verdict;
    verdict.refusal = "this build cannot re-play recorded games yet";
    return verdict;
}

std::uint64_t startStateForSeed(std::uint32_t seed) { return randomStateAfterSeeding(seed); }
