// Playing a recorded game back: the cursor through its steps, the checks that it goes as recorded, and a
// game that breaks off ended the way a player ends one, by Escape.
#include "replay/player.h"

#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"

ReplayPlayer::ReplayPlayer(const Replay& replay, Backend* viewer) : replay(replay), viewer(viewer) {}

ReplayVerdict ReplayPlayer::play() {
    Backend* before = useBackend(this);
    std::uint64_t liveRandomState = randomState();
    setRandomState(replay.randomState);
    resetDrawState();
    clock = replay.startClock;
    played = GameResult{};
    failure = ReplayVerdict{};
    if (replay.steps.empty()) fail(ReplayProblem::DAMAGED, "the recording holds no frame");
    else enterStep(0);
    skipDrawing(!nextFrameShown());

    playLevels();
    played.score = game.score;
    played.level = game.level;

    skipDrawing(false);
    resetDrawState();
    setRandomState(liveRandomState);
    useBackend(before);
    return failure.ok() ? verdictAtEnd() : failure;
}

void ReplayPlayer::enterStep(std::size_t index) {
    step = index;
    quietLeft = replay.steps[index].quietFrames;
    busy = false;
    nextInput = endInput = replay.steps[index].firstInput;
    if (quietLeft == 0) enterStepFrame();
}

void ReplayPlayer::enterStepFrame() {
    busy = true;
    nextInput = replay.steps[step].firstInput;
    endInput = nextInput + replay.steps[step].inputCount;
}

// A game that cannot go on as recorded is ended as a player would end it, so that the game's loops come
// to their end: Escape at every query from then on, and the clock 20 ms on at every frame.
void ReplayPlayer::fail(ReplayProblem problem, const std::string& message) {
    if (failure.ok()) failure = {problem, message};
}

void ReplayPlayer::pumpEvents() {
    if (viewer && !stopped) viewer->pumpEvents();
    if (!failure.ok()) {
        applyInput({KeyboardInput::PRESS, KEY_ESCAPE});
        applyInput({KeyboardInput::RELEASE, KEY_ESCAPE});
        return;
    }
    while (nextInput < endInput && replay.inputs[nextInput].pump == pump) applyInput(replay.inputs[nextInput++].input);
    pump += 1;
}

void ReplayPlayer::present(const Canvas& frame) {
    if (nextFrameShown()) viewer->present(frame);
    played.frames += 1;
    if (failure.ok()) checkFrameEnd();
    if (failure.ok()) {
        moveToNextFrame();
    } else {
        clock += FRAME_STEP_MS;
    }
    pump = 0;
    skipDrawing(!nextFrameShown());
}

// A frame ends with every input of it handed over, and never after the recording's final frame.
void ReplayPlayer::checkFrameEnd() {
    if (nextInput < endInput) {
        fail(ReplayProblem::DESYNC, "the recording hands frame " + std::to_string(played.frames) +
                                        " an input at query " + std::to_string(replay.inputs[nextInput].pump + 1) +
                                        ", but the game asks fewer times in that frame");
    } else if (atFinalFrame()) {
        fail(ReplayProblem::DESYNC, "the recording ends after frame " + std::to_string(played.frames - 1) +
                                        ", but the game goes on");
    }
}

void ReplayPlayer::moveToNextFrame() {
    if (busy) {
        clock += std::uint32_t(replay.steps[step].advance);
        enterStep(step + 1);
        return;
    }
    clock += FRAME_STEP_MS;
    quietLeft -= 1;
    if (quietLeft == 0) enterStepFrame();
}

void ReplayPlayer::soundStarted(const Sound& sound) {
    if (viewer) viewer->soundStarted(sound);
}

// The game is over: the recording must be over too, and agree with what the game ended with.
ReplayVerdict ReplayPlayer::verdictAtEnd() const {
    if (!atFinalFrame() || nextInput < endInput) {
        std::string when = "the game ends after frame " + std::to_string(played.frames);
        if (nextInput < replay.inputs.size()) {
            return {ReplayProblem::IMPOSSIBLE, "the recording has input after the game's end (" + when + ")"};
        }
        std::int64_t more = replay.frameCount() - played.frames;
        return {ReplayProblem::IMPOSSIBLE, "the recording goes on for " + std::to_string(more) +
                                               (more == 1 ? " frame" : " frames") + " after the game's end (" + when + ")"};
    }
    if (!(played == replay.result)) {
        return {ReplayProblem::DESYNC, "the game ends with score " + std::to_string(played.score) + " at level " +
                                           std::to_string(played.level) + " after " + std::to_string(played.frames) +
                                           " frames, not as recorded (score " + std::to_string(replay.result.score) +
                                           ", level " + std::to_string(replay.result.level) + ", " +
                                           std::to_string(replay.result.frames) + " frames)"};
    }
    return {};
}
