// Fuzz target: the recorded-game reader and the verifier on any bytes, taken both as a whole file and as a
// body sealed in a good envelope (so that the fuzzer gets past the checksum into the body and the game).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/replay_format.h"
#include "replay/verify.h"
#include "shell/rules_version.h"

namespace {
// Playing a game of many frames under the sanitizers takes long; the reader is what is fuzzed beyond it.
constexpr std::int64_t MOST_FRAMES_PLAYED = 5000;

void checkFile(const std::string& file) {
    Replay replay;
    ReplayVerdict verdict = decodeReplay(file, replay);
    if (verdict.ok() != verdict.message.empty()) std::abort();
    if (verdict.message.find('\n') != std::string::npos) std::abort();
    if (!verdict.ok()) return;
    // What is read is written back the same.
    Replay again;
    if (!decodeReplay(encodeReplay(replay), again).ok() || !(again == replay)) std::abort();
    if (replay.frameCount() > MOST_FRAMES_PLAYED) return;
    VerifyResult verified = verifyReplay(file);
    if (verified.ok() != verified.verdict.message.empty()) std::abort();
    if (verified.ok() && !(verified.result == replay.result)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkFile(bytes);
    checkFile(sealReplayBody(RULES_VERSION, bytes));
    return 0;
}
