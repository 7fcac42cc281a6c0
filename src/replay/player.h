// Plays a Replay back under the game: its inputs at their queries, its clock, its frames; seen or unseen.
#pragma once

#include <cstdint>
#include <string>

#include "engine/backend.h"
#include "replay/replay_format.h"

class ReplayPlayer : public Backend {
public:
    // viewer: the backend that shows the frames and plays the sounds, or nullptr to run unseen, with
    // nothing drawn (a check of the game's result).
    ReplayPlayer(const Replay& replay, Backend* viewer);

    // Runs the game from its recorded random state to its end, then puts the random state, the installed
    // backend and the drawing back as they were. Says whether the game went as recorded.
    ReplayVerdict play();
    // The game's result as played (valid after play()).
    const GameResult& result() const { return played; }

    // For a viewer: the rest of the game runs unseen and at once; each call of faster() doubles the pace
    // up to 8 times, then goes back to the game's own.
    void stop() { stopped = true; }
    void faster() { speed = speed >= MOST_SPEED ? 1 : speed * 2; }

    void pumpEvents() override;
    std::uint32_t milliseconds() override { return clock; }
    void present(const Canvas& frame) override;
    void writeLine(const std::string&) override {}
    void soundStarted(const Sound& sound) override;

private:
    static constexpr int MOST_SPEED = 8;

    void enterStep(std::size_t index);
    void enterStepFrame();
    bool atFinalFrame() const { return busy && step + 1 == replay.steps.size(); }
    bool nextFrameShown() const { return viewer && !stopped && played.frames % speed == 0; }
    void checkFrameEnd();
    void moveToNextFrame();
    void fail(ReplayProblem problem, const std::string& message);
    ReplayVerdict verdictAtEnd() const;

    const Replay& replay;
    Backend* viewer;
    std::uint32_t clock = 0;
    std::size_t step = 0;
    std::uint32_t quietLeft = 0;      // quiet frames left before the step's own frame
    bool busy = false;                // in the step's own frame: its inputs are due
    std::size_t nextInput = 0, endInput = 0;
    std::uint32_t pump = 0;
    GameResult played;
    ReplayVerdict failure;
    bool stopped = false;
    int speed = 1;
};
