// The scripted player: a breadth-first way through the field around the baddies, or a fixed few moves.
#include "scripted_player.h"

#include <array>
#include <cstdlib>
#include <deque>

#include "actors/actor.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/player_controls.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "playfield/grid.h"
#include "replay/recorder.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"

namespace {
// Column step, row step and the arrow of each direction.
constexpr std::array<std::array<int, 3>, 4> STEPS = {
    {{1, 0, KEY_RIGHT}, {-1, 0, KEY_LEFT}, {0, 1, KEY_DOWN}, {0, -1, KEY_UP}}};

bool inField(int x, int y) { return x >= 1 && x <= FIELD_COLUMNS && y >= 1 && y <= FIELD_ROWS; }

// A cell next to a baddie, or under one, is no place to walk to.
bool nearBaddie(int x, int y) {
    for (const auto& actor : game.actors) {
        if (dynamic_cast<TBaddie*>(actor.get()) && std::abs(actor->x - x) + std::abs(actor->y - y) <= 1) return true;
    }
    return false;
}

bool bonusAt(int x, int y) {
    for (const auto& actor : game.actors) {
        if (dynamic_cast<TBonus*>(actor.get()) && actor->x == x && actor->y == y) return true;
    }
    return false;
}

bool anyBonus() {
    for (const auto& actor : game.actors) {
        if (dynamic_cast<TBonus*>(actor.get())) return true;
    }
    return false;
}

// The arrow of the first step of a shortest way to a wanted cell over cells the duck may enter, away
// from baddies and (unless allowWebs) webs; 0 when there is none.
int firstStepTowards(bool wantBonus, bool allowWebs) {
    std::array<std::array<int, FIELD_ROWS + 1>, FIELD_COLUMNS + 1> firstKey{};
    std::deque<std::pair<int, int>> open;
    for (const auto& [dx, dy, key] : STEPS) {
        int x = game.duckCol + dx, y = game.duckRow + dy;
        if (!inField(x, y) || !duckMayEnter(game.grid[x][y]) || nearBaddie(x, y)) continue;
        if (isWeb(game.grid[x][y]) && !allowWebs) continue;
        firstKey[x][y] = key;
        open.emplace_back(x, y);
    }
    while (!open.empty()) {
        auto [x, y] = open.front();
        open.pop_front();
        if (wantBonus ? bonusAt(x, y) : isEgg(game.grid[x][y])) return firstKey[x][y];
        for (const auto& [dx, dy, key] : STEPS) {
            int nx = x + dx, ny = y + dy;
            if (!inField(nx, ny) || firstKey[nx][ny] != 0 || (nx == game.duckCol && ny == game.duckRow)) continue;
            if (!duckMayEnter(game.grid[nx][ny]) || nearBaddie(nx, ny)) continue;
            if (isWeb(game.grid[nx][ny]) && !allowWebs) continue;
            firstKey[nx][ny] = firstKey[x][y];
            open.emplace_back(nx, ny);
        }
    }
    return 0;
}
}  // namespace

void ScriptedPlayer::holdOnly(HeadlessBackend& headless, int key, bool control) {
    if (heldArrow != key) {
        if (heldArrow != 0) headless.release(heldArrow);
        if (key != 0) headless.press(key);
        heldArrow = key;
    }
    if (heldControl != control) {
        if (control) headless.press(KEY_LEFT_CONTROL);
        else headless.release(KEY_LEFT_CONTROL);
        heldControl = control;
    }
}

// With no way to an egg, the duck's row or column is turned, which carries the cracks away.
void ScriptedPlayer::hunt(HeadlessBackend& headless) {
    int key = 0;
    if (anyBonus()) key = firstStepTowards(true, false);
    if (key == 0) key = firstStepTowards(false, false);
    if (key == 0) key = firstStepTowards(false, true);
    if (key != 0 || game.stepTimer != 0) {
        holdOnly(headless, key, false);
        return;
    }
    shifts += 1;
    holdOnly(headless, STEPS[std::size_t(shifts / 3) % STEPS.size()][2], true);
}

void ScriptedPlayer::afterFrame(HeadlessBackend& headless) {
    frames += 1;
    if (frames == escapeAtFrame || frames == giveUpAtFrame || (escapeAtLevel > 0 && game.level >= escapeAtLevel)) {
        holdOnly(headless, 0, false);
        headless.tap(KEY_ESCAPE);
        escapeAtLevel = 0;
        return;
    }
    if (game.alive == 0) {
        holdOnly(headless, 0, false);
        return;
    }
    switch (style) {
    case HUNT: hunt(headless); break;
    case STAND:
        // An arrow into the field starts the level; then the duck waits for its baddie.
        if (game.started == 0) holdOnly(headless, game.duckCol > 1 ? KEY_LEFT : KEY_RIGHT, false);
        else holdOnly(headless, 0, false);
        break;
    case WALK_SHIFT: {
        // Right, down, a row shifted left, a column shifted up, then nothing.
        static constexpr std::array<std::array<int, 2>, 4> MOVES = {
            {{KEY_RIGHT, 0}, {KEY_DOWN, 0}, {KEY_LEFT, 1}, {KEY_UP, 1}}};
        int move = frames / 25 - 5;  // one move each half second after the slide-in
        if (move >= 0 && move < int(MOVES.size()) && frames % 25 < 3) {
            holdOnly(headless, MOVES[std::size_t(move)][0], MOVES[std::size_t(move)][1] != 0);
        } else {
            holdOnly(headless, 0, false);
        }
        break;
    }
    }
}

void resetToAFreshGame() {
    static bool loaded = false;
    if (!loaded) {
        registerBuiltInFiles();
        loadAssets();
        loaded = true;
    }
    resetGameState();
    resetDrawState();
    screen().clear();
    flushKeys();
    playerControls().reset();
    mixer().stopAll();
}

ScriptedGame recordScriptedGame(ScriptedPlayer player, std::uint32_t seed) {
    HeadlessBackend headless;
    Recorder recorder(headless);
    ScriptedGame recorded;
    recorder.gameRecorded = [&recorded](const Replay& replay) {
        recorded.file = encodeReplay(replay);
        recorded.result = replay.result;
    };
    headless.everyFrame = [&player](HeadlessBackend& backend, const Canvas&) { player.afterFrame(backend); };
    Backend* before = useBackend(&recorder);
    skipDrawing(true);
    seedRandom(seed);
    recorder.gameStarted();
    playLevels();
    recorder.gameEnded();
    skipDrawing(false);
    mixer().stopAll();
    useBackend(before);
    recorded.sounds = headless.soundsPlayed;
    return recorded;
}
