// Verification: the envelope and body read, the clock's honesty checked, the game played again unseen.
#include "replay/verify.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "replay/player.h"
#include "shell/rules_version.h"

namespace {
// The game never runs faster than 50 frames per second; a clock that moves less between two frames would
// stretch every timed rule (the bonus window above all). 19 leaves room for a display that refreshes a
// little faster than 50 Hz.
constexpr std::int64_t SHORTEST_FRAME_MS = 19;
// The game measures times as differences of a 32-bit clock: past 2^31 ms a time would read as negative
// and a closed window could open again.
constexpr std::int64_t LONGEST_GAME_MS = INT32_MAX;

ReplayVerdict checkClock(const Replay& replay) {
    std::int64_t elapsed = 0;
    std::int64_t frame = 0;  // the frames shown before the step's own frame
    for (std::size_t i = 0; i < replay.steps.size(); ++i) {
        const ReplayStep& step = replay.steps[i];
        frame += step.quietFrames;
        elapsed += FRAME_STEP_MS * step.quietFrames;
        if (i + 1 < replay.steps.size()) {
            frame += 1;
            std::string between = " between frames " + std::to_string(frame) + " and " + std::to_string(frame + 1);
            if (step.advance < 0) {
                return {ReplayProblem::IMPOSSIBLE, "the clock goes back " + std::to_string(-step.advance) + " ms" + between};
            }
            if (step.advance < SHORTEST_FRAME_MS) {
                return {ReplayProblem::IMPOSSIBLE, "the clock moves only " + std::to_string(step.advance) + " ms" +
                                                       between + "; frames are at least 19 ms apart"};
            }
            elapsed += step.advance;
        }
        if (elapsed > LONGEST_GAME_MS) {
            return {ReplayProblem::IMPOSSIBLE, "the clock runs on past 24 days by frame " + std::to_string(frame + 1)};
        }
    }
    return {};
}

ReplayVerdict checkRules(const Replay& replay) {
    if (replay.rulesVersion == RULES_VERSION) return {};
    return {ReplayProblem::OTHER_RULES, "recorded under rules version " + std::to_string(replay.rulesVersion) +
                                            "; this build plays rules version " + std::to_string(RULES_VERSION)};
}
}  // namespace

VerifyResult verifyReplay(const std::string& bytes) {
    static std::mutex oneAtATime;
    std::lock_guard<std::mutex> guard(oneAtATime);
    VerifyResult verified;
    Replay replay;
    verified.verdict = decodeReplay(bytes, replay);
    verified.rulesVersion = replay.rulesVersion;
    verified.seed = replay.randomState;
    if (verified.ok()) verified.verdict = checkRules(replay);
    if (verified.ok()) verified.verdict = checkClock(replay);
    if (!verified.ok()) return verified;

    ReplayPlayer player(replay, nullptr);
    verified.verdict = player.play();
    verified.result = player.result();
    return verified;
}

std::string resultJson(const VerifyResult& verified) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "{\"score\": %d, \"level\": %d, \"frames\": %" PRId64 ", \"rules\": %d, \"seed\": \"%016" PRIx64 "\"}",
                  verified.result.score, verified.result.level, verified.result.frames, verified.rulesVersion,
                  verified.seed);
    return line;
}
