// Verification speed: the ten-minute recorded game of the tests proved again from its file, on one core,
// and how many times faster than the game took to play that is.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "replay/verify.h"

namespace {
std::string tenMinuteGame() {
    std::ifstream file(PLINX_SOURCE_DIR "/tests/replays/ten-minutes.plr", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void verifyTenMinuteGame(benchmark::State& state) {
    const std::string bytes = tenMinuteGame();
    VerifyResult verified;
    for (auto _ : state) {
        verified = verifyReplay(bytes);
        benchmark::DoNotOptimize(verified);
    }
    if (!verified.ok()) {
        state.SkipWithError(verified.verdict.message.c_str());
        return;
    }
    const double playedSeconds = double(verified.result.frames) / 50.0;
    state.counters["frames"] = double(verified.result.frames);
    // Seconds of play proved per second of work: the ratio to real time.
    state.counters["times_real_time"] = benchmark::Counter(playedSeconds * double(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(verifyTenMinuteGame)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
