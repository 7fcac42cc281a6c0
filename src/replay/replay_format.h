// A recorded game: what it holds, and its file format (docs/replay-format.md), written and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/keyboard.h"

constexpr std::size_t MOST_REPLAY_BYTES = 4u << 20;  // 4 MB: hours of play
constexpr std::int64_t MOST_REPLAY_FRAMES = 500000;  // 2 h 46 min at 50 frames per second
constexpr std::int64_t FRAME_STEP_MS = 20;            // the clock's step between frames in which nothing else happens

// An input and the query of its frame that handed it to the game (0 for the frame's first).
struct RecordedInput {
    std::uint32_t pump = 0;
    KeyboardInput input{KeyboardInput::PRESS, 0};
    bool operator==(const RecordedInput&) const = default;
};

// A run of quiet frames (no input, the clock 20 ms on at each), then one frame with inputs or another
// clock step. The last step's frame is the game's final one, which ends in no flip.
struct ReplayStep {
    std::uint32_t quietFrames = 0;
    std::uint32_t firstInput = 0, inputCount = 0;  // its frame's inputs in Replay::inputs
    std::int64_t advance = FRAME_STEP_MS;          // ms from its frame's clock to the next frame's
    bool operator==(const ReplayStep&) const = default;
};

// What a game ended with: its score, the level it reached and the frames it showed.
struct GameResult {
    int score = 0;
    int level = 0;
    std::int64_t frames = 0;
    bool operator==(const GameResult&) const = default;
};

struct Replay {
    int rulesVersion = 0;
    std::uint64_t randomState = 0;  // the random source as the game began
    std::uint32_t startClock = 0;   // the clock in the game's first frame
    std::vector<ReplayStep> steps;  // never empty in a whole recording
    std::vector<RecordedInput> inputs;
    GameResult result;  // as the recording game saw it
    bool operator==(const Replay&) const = default;

    // The frames the game showed: every step's frames but the final one.
    std::int64_t frameCount() const;
};

std::string encodeReplay(const Replay& replay);
// The file around a body of the format (docs/replay-format.md): header, deflated body, checksum.
std::string sealReplayBody(int rulesVersion, const std::string& body);

// Why a file is not a recorded game this build can play. A reader stops at the first reason.
enum class ReplayProblem { NONE, TOO_BIG, FOREIGN, CUT_SHORT, DAMAGED, OTHER_FORMAT, OTHER_RULES, IMPOSSIBLE, DESYNC };

struct ReplayVerdict {
    ReplayProblem problem = ReplayProblem::NONE;
    std::string message;  // one line saying why; empty when there is no problem
    bool ok() const { return problem == ReplayProblem::NONE; }
};

// Reads a file's bytes into replay. Any rules version is read; the caller decides what to do with it.
ReplayVerdict decodeReplay(const std::string& file, Replay& replay);
