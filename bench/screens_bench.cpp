// Frame cost of the game's real screens, run by their own loops on the headless backend, side by side
// with SDL2's software renderer drawing the very same frames.
//
// BM_Screen/<screen>/own times whole frames of the real loop: the game's logic for the frame, every
// draw, the present (the headless one mixes the frame's sound) and the clearing of the frame; each is
// timed from the end of one present to the end of the next. A scripted player picks which frames
// count (a slide's middle, play once bonuses lie on the field) and restarts a screen that moves on.
// The draws of those frames are recorded once and replayed: through SDL's software renderer
// (BM_Screen/<screen>/sdl_software) and, to tell drawing from the rest of the frame, through our
// compositor alone (BM_Screen/<screen>/own_replay).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actors/bonuses.h"
#include "hiscore/game_over.h"
#include "hiscore/hiscore_table.h"
#include "engine/draw.h"
#include "platform/headless/headless_backend.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "shell/title_screens.h"
#include "screen_scripts.h"
#include "sdl_replay.h"

namespace {

// ---- the real loop, timed -------------------------------------------------------------------------

void benchmarkOwn(benchmark::State& state, const ScriptedScreen* which) {
    using Clock = std::chrono::steady_clock;
    HeadlessBackend& backend = headless();
    bool iterating = false, finished = false;
    double lit = 0;
    Clock::time_point frameStart{};
    auto script = [&](HeadlessBackend& b, const Canvas& shown) {
        const Clock::time_point shownAt = Clock::now();
        if (which->afterFrame(b)) {
            if (iterating) state.SetIterationTime(std::chrono::duration<double>(shownAt - frameStart).count());
            iterating = state.KeepRunning();
            if (!iterating) {
                finished = true;
                lit = litShare(shown.pixels.data());
                throw StopRun{};
            }
        }
        b.soundsPlayed.clear();
        frameStart = Clock::now();  // the script's own work is not the frame's
    };
    runScreen(*which, [&] {
        backend.framesPresented = 0;
        backend.everyFrame = script;
        frameStart = Clock::now();
        return finished;
    });
    state.counters["lit"] = lit;
}

// ---- the same frames, replayed ----------------------------------------------------------------------

const Image* imageOf(const DrawCall& call) {
    const Image* images[] = {&game.imgLogo,    &game.imgLogoStrips, &game.imgBigDuck, &game.imgFloor,
                             &game.imgBaddies, &game.imgDuck,       &game.imgDuckDie, &game.imgCells,
                             &game.imgInvuln,  &game.imgBonuses,    &game.imgArrows};
    // The logo and its strips share a file: the drawn size tells them apart.
    for (const Image* image : images) {
        if (image->name == call.what && image->frameWidth * call.state.scaleX == call.width &&
            image->frameHeight * call.state.scaleY == call.height) {
            return image;
        }
    }
    return nullptr;
}

// A recorded draw as a replayable one; false for a draw that shows nothing.
bool replayable(const DrawCall& call, Draw& draw) {
    if (call.state.alpha == 0) return false;
    draw.x = call.x;
    draw.y = call.y;
    draw.red = call.state.red;
    draw.green = call.state.green;
    draw.blue = call.state.blue;
    draw.alpha = call.state.alpha;
    draw.blend = call.state.blend;
    draw.scaleX = call.state.scaleX;
    draw.scaleY = call.state.scaleY;
    switch (call.kind) {
    case DrawCall::IMAGE:
        draw.kind = Draw::IMAGE;
        draw.image = imageOf(call);
        draw.frame = call.frame;
        return draw.image != nullptr && call.frame >= 0 && call.frame < draw.image->frameCount();
    case DrawCall::RECT:
        // Recorded at its size on screen.
        draw.kind = Draw::RECT;
        draw.width = call.width;
        draw.height = call.height;
        draw.scaleX = draw.scaleY = 1;
        return true;
    case DrawCall::TEXT:
        draw.kind = Draw::TEXT;
        draw.text = call.what;
        return true;
    }
    return false;
}

constexpr int RECORDED_FRAMES = 100;

// The draws of the first RECORDED_FRAMES measured frames of a screen, as its real loop makes them.
const std::vector<std::vector<Draw>>& recordedFrames(const ScriptedScreen& which) {
    static std::map<const ScriptedScreen*, std::vector<std::vector<Draw>>> recorded;
    auto found = recorded.find(&which);
    if (found != recorded.end()) return found->second;
    std::vector<std::vector<Draw>>& frames = recorded[&which];
    std::vector<DrawCall> log;
    auto script = [&](HeadlessBackend& b, const Canvas&) {
        if (which.afterFrame(b)) {
            std::vector<Draw>& draws = frames.emplace_back();
            for (const DrawCall& call : log) {
                if (Draw draw; replayable(call, draw)) draws.push_back(draw);
            }
        }
        log.clear();
        if (int(frames.size()) == RECORDED_FRAMES) throw StopRun{};
    };
    recordDraws(&log);
    runScreen(which, [&] {
        headless().framesPresented = 0;
        headless().everyFrame = script;
        log.clear();
        return int(frames.size()) == RECORDED_FRAMES;
    });
    recordDraws(nullptr);
    return frames;
}

void benchmarkOwnReplay(benchmark::State& state, const ScriptedScreen* which) {
    const auto& frames = recordedFrames(*which);
    std::size_t next = 0;
    for (auto _ : state) {
        screen().clear();
        drawWithCompositor(frames[next]);
        next = (next + 1) % frames.size();
        benchmark::DoNotOptimize(screen().pixels.data());
    }
    // The first recorded frame, drawn again: its lit share should match SDL's.
    screen().clear();
    drawWithCompositor(frames.front());
    state.counters["lit"] = litShare(screen().pixels.data());
    screen().clear();
}

void benchmarkSdlSoftware(benchmark::State& state, const ScriptedScreen* which) {
    const auto& frames = recordedFrames(*which);
    SdlSoftware sdl;
    if (!sdl.ready()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (const auto& draws : frames) sdl.prepare(draws);
    std::size_t next = 0;
    for (auto _ : state) {
        sdl.drawFrame(frames[next]);
        next = (next + 1) % frames.size();
        benchmark::DoNotOptimize(sdl.pixels());
    }
    sdl.drawFrame(frames.front());
    state.counters["lit"] = litShare(sdl.pixels());
}

// ---- start-up work of the game's own ------------------------------------------------------------------

// Every picture and sound decoded from the built-in files, as at start-up.
void benchmarkLoadAssets(benchmark::State& state) {
    headless();
    for (auto _ : state) {
        registerBuiltInFiles();
        loadAssets();
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_LoadAssets", benchmarkLoadAssets)->Unit(benchmark::kMillisecond);
    for (const ScriptedScreen& screen : SCRIPTED_SCREENS) {
        std::string prefix = std::string("BM_Screen/") + screen.name + "/";
        benchmark::RegisterBenchmark((prefix + "own").c_str(), benchmarkOwn, &screen)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "sdl_software").c_str(), benchmarkSdlSoftware, &screen)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "own_replay").c_str(), benchmarkOwnReplay, &screen)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
