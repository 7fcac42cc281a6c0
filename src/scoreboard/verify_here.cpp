// Re-playing a recorded game in this process with the game's own rules (the replay room's verifier).
#include "engine/random.h"
#include "replay/verify.h"
#include "scoreboard/verifier.h"

Verdict verifyHere(const std::string& replay) {
    VerifyResult verified = verifyReplay(replay);
    Verdict verdict;
    verdict.accepted = verified.ok();
    verdict.refusal = verified.verdict.message;
    verdict.score = verified.result.score;
    verdict.level = verified.result.level;
    verdict.frames = int(verified.result.frames);
    verdict.startRandomState = verified.seed;
    verdict.rulesVersion = verified.rulesVersion;
    return verdict;
}

std::uint64_t startStateForSeed(std::uint32_t seed) { return randomStateAfterSeeding(seed); }
