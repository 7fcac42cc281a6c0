// Proving a recorded game's result: the file read, checked against what an honest game can produce, and
// the game played again on this build's rules with no window, no sound and no drawing.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_format.h"

struct VerifyResult {
    ReplayVerdict verdict;  // why the file proves nothing, when it does not
    GameResult result;      // what the game ends with, played again (when the verdict is ok)
    int rulesVersion = 0;   // of the recording
    std::uint64_t seed = 0; // the random source's state as the game began
    bool ok() const { return verdict.ok(); }
};

// Safe to call from any thread, one call at a time (the game's state is the program's one game state);
// never touches a file, a window or a sound device. Within a game it may be called between frames only
// where the random state, the keyboard and the drawing may be reset (the title screen).
VerifyResult verifyReplay(const std::string& bytes);

// What a good result prints: {"score": N, "level": N, "frames": N, "rules": N, "seed": "hex"}.
std::string resultJson(const VerifyResult& verified);
