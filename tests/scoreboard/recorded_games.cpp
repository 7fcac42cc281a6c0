// Real recorded games: the game played by a scripted player and recorded below it.
#include "recorded_games.h"

#include <stdexcept>

#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "platform/headless/headless_backend.h"
#include "replay/recorder.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"

namespace {
constexpr int DIRECTIONS[4] = {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};
// A walk around a cell that ends in it: each of its four neighbours is left cracked behind the duck.
// Steps in quarter turns from the first direction: the pocket is entered last.
constexpr int POCKET_WALK[7] = {2, 1, 1, 0, 0, 3, 2};
constexpr int FRAMES_PER_STEP = 8;  // a walk takes 6 frames; a little more lets it finish

// The key the walker holds at a frame: variant v walks direction v, then v + 1, and so on, turning
// every 20 + v frames.
int walkingKey(const GamePlan& plan, int frame) {
    int leg = frame / (20 + plan.variant % 13);
    return DIRECTIONS[(plan.variant + leg) % 4];
}

// The hiding walk: around the cell below the start (left, down, right, up) and into it; then still.
int hidingKey(int frame) {
    int step = frame / FRAMES_PER_STEP;
    if (step < 7 && frame % FRAMES_PER_STEP < 2) return DIRECTIONS[POCKET_WALK[step]];
    return 0;
}

void freshGame() {
    static bool loaded = false;
    if (!loaded) {
        registerBuiltInFiles();
        loadAssets();
        loaded = true;
    }
    resetGameState();
    resetDrawState();
    flushKeys();
    mixer().stopAll();
}
}  // namespace

std::string recordGame(std::uint32_t seed, const GamePlan& plan) {
    HeadlessBackend headless;
    Recorder recorder(headless);
    Backend* before = useBackend(&recorder);
    freshGame();
    skipDrawing(true);
    std::string bytes;
    recorder.gameRecorded = [&](const Replay& replay) { bytes = encodeReplay(replay); };
    int held = 0;
    headless.everyFrame = [&](HeadlessBackend& keys, const Canvas&) {
        if (!bytes.empty()) throw StopRun{};
        int frame = keys.framesPresented;
        if (frame >= plan.quitFrame) {
            keys.tap(KEY_ESCAPE);
            return;
        }
        int key = plan.hide ? hidingKey(frame) : walkingKey(plan, frame);
        if (key == held) return;
        if (held) keys.release(held);
        if (key) keys.press(key);
        held = key;
    };
    seedRandom(seed);  // as a game with a ticket starts
    try {
        playGame();
    } catch (const StopRun&) {
    }
    skipDrawing(false);
    useBackend(before);
    if (bytes.empty()) throw std::runtime_error("the scripted game was not recorded");
    return bytes;
}
