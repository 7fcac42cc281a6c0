// The recording layer: inputs delivered at the game's queries, a frame clock, and the steps of a Replay.
#include "replay/recorder.h"

#include <algorithm>

#include "engine/random.h"
#include "shell/game_state.h"
#include "shell/rules_version.h"

void Recorder::gameStarted() {
    recording = true;
    gameAwaitsTable = false;
    replay = Replay{};
    replay.rulesVersion = RULES_VERSION;
    replay.randomState = randomState();
    replay.startClock = clock = real.milliseconds();
    pump = 0;
    frameFirstInput = 0;
    quietFrames = 0;
    arrived.clear();
    setInputTap([this](const KeyboardInput& input) { arrived.push_back(input); });
}

void Recorder::pumpEvents() {
    real.pumpEvents();
    if (!recording) return;
    for (const KeyboardInput& input : arrived) {
        // A repeat of a held key and the like change nothing the game can read: they are not kept.
        if (changesKeyboard(input)) replay.inputs.push_back({pump, input});
        applyInput(input);
    }
    arrived.clear();
    pump += 1;
}

std::uint32_t Recorder::milliseconds() { return recording ? clock : real.milliseconds(); }

void Recorder::present(const Canvas& frame) {
    real.present(frame);
    if (!recording) return;
    // The real clock's reading, unless that would make the frame shorter than 20 ms.
    auto advance = std::int64_t(std::int32_t(real.milliseconds() - clock));
    endFrame(std::max(advance, FRAME_STEP_MS), false);
}

void Recorder::endFrame(std::int64_t advance, bool final) {
    auto inputCount = std::uint32_t(replay.inputs.size()) - frameFirstInput;
    if (final || inputCount != 0 || advance != FRAME_STEP_MS) {
        replay.steps.push_back({quietFrames, frameFirstInput, inputCount, final ? FRAME_STEP_MS : advance});
        quietFrames = 0;
    } else {
        quietFrames += 1;
    }
    frameFirstInput = std::uint32_t(replay.inputs.size());
    clock += std::uint32_t(advance);
    pump = 0;
}

void Recorder::gameEnded() {
    if (!recording) return;
    endFrame(FRAME_STEP_MS, true);
    recording = false;
    setInputTap(nullptr);
    // What came after the game's last query reaches the keyboard now, as it would have at the next one.
    for (const KeyboardInput& input : arrived) applyInput(input);
    arrived.clear();
    replay.result = {game.score, game.level, replay.frameCount()};
    if (gameRecorded) gameRecorded(replay);
    gameAwaitsTable = true;
}

void Recorder::filesChanged() {
    if (gameAwaitsTable) {
        gameAwaitsTable = false;
        if (tableSavedAfterGame) tableSavedAfterGame();
    }
    real.filesChanged();
}
