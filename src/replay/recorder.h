// The recording layer: a backend over the real one that keeps every game as a Replay.
#pragma once

#include <functional>
#include <vector>

#include "engine/backend.h"
#include "replay/replay_format.h"

// Between gameStarted() and gameEnded() it keeps the random state, each frame's inputs with the query
// that delivered them, and the frame's clock. Inputs reach the game at its queries only, and the clock
// the game reads holds still through a frame and steps at each flip, by at least 20 ms: a frame is never
// shorter than that, and what the game read is what the recording holds.
class Recorder : public Backend {
public:
    explicit Recorder(Backend& real) : real(real) {}

    // Called with each finished game.
    std::function<void(const Replay&)> gameRecorded;
    // Called when the table file was saved after a recorded game (it may hold that game now).
    std::function<void()> tableSavedAfterGame;

    void pumpEvents() override;
    std::uint32_t milliseconds() override;
    void present(const Canvas& frame) override;
    void writeLine(const std::string& line) override { real.writeLine(line); }
    void soundStarted(const Sound& sound) override { real.soundStarted(sound); }
    void filesChanged() override;
    void gameStarted() override;
    void gameEnded() override;
    void gameFinished() override { real.gameFinished(); }

private:
    void endFrame(std::int64_t advance, bool final);

    Backend& real;
    bool recording = false;
    bool gameAwaitsTable = false;
    Replay replay;
    std::vector<KeyboardInput> arrived;  // fed since the game's last query
    std::uint32_t clock = 0;
    std::uint32_t pump = 0;              // queries so far in this frame
    std::uint32_t frameFirstInput = 0;
    std::uint32_t quietFrames = 0;
};
