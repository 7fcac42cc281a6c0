// Frame cost of the compositor against SDL2's own software renderer, drawing the same frames.
//
// Two frames: a title-like one (scaled floor and logo strips, a large image twice, two big
// rectangles, a table of text) and a play-like one (floor, cells and sprites with shadows, logo).
// Each is a list of draws, replayed once through our compositor and once through an SDL software
// renderer with the same textures, colour and alpha modulation, blend modes and linear scaling.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/embedded.h"
#include "engine/image.h"
#include "sdl_replay.h"

namespace {

// ---- the pictures ------------------------------------------------------------------------------

// Stand-in art of the right size where a picture is not drawn yet: coloured blobs on black.
Image syntheticImage(const std::string& name, int width, int height, int frameWidth, int frameHeight, int count) {
    std::vector<std::uint32_t> rgb(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Offsets of the pixel from the centre of its frame; std::max keeps the modulo off
            // zero, so with a frame 32 wide, x = 40 gives 40 % 32 - 16 = -8.
            int cx = x % std::max(frameWidth, 1) - frameWidth / 2, cy = y % std::max(frameHeight, 1) - frameHeight / 2;
            // A pixel is lit inside a circle measured by the frame width alone: for 32, 1024 / 5 =
            // 204, so the radius is about 14 pixels.
            bool inside = cx * cx + cy * cy < (frameWidth * frameWidth) / 5;
            // Lit pixels get a colour that changes with position, so neighbouring pixels differ;
            // unlit pixels are 0.
            rgb[std::size_t(y) * width + x] = inside ? packRgb((x * 7) % 256, (y * 5) % 256, 128) : 0u;
        }
    }
    // The frame size and count go along with the pixels, so the result is cut into frames just as
    // the loaded image would be.
    return imageFromPixels(name, width, height, rgb, frameWidth, frameHeight, count);
}

// Loads a named picture cut into frames, and falls back to a drawn pattern of the given size when
// the load yields nothing visible.
Image loadOrMake(const std::string& name, int width, int height, int frameWidth, int frameHeight, int count) {
    registerEmbeddedFile(name);
    Image image = loadImage(name, frameWidth, frameHeight, count);
    // Nothing to draw when there are no frames, the first frame has zero width, or it has no rows
    // of opaque runs.
    bool missing = image.frames.empty() || image.frames[0].width == 0 || image.frames[0].opaqueRuns.empty();
    if (!missing) {
        // Starting from true and ANDing every row's emptiness leaves it true only when no row of
        // any frame holds an opaque run.
        missing = true;
        for (const ImageFrame& frame : image.frames) {
            for (const auto& runs : frame.opaqueRuns) missing = missing && runs.empty();
        }
    }
    if (!missing) return image;
    std::fprintf(stderr, "%s is not drawn yet: using stand-in art\n", name.c_str());
    // A frame size of 0 means the whole image is one frame, so the full width or height is used in
    // its place.
    return syntheticImage(name, width, height, frameWidth ? frameWidth : width, frameHeight ? frameHeight : height,
                          count);
}

struct Pictures {
    Image logo, logoStrips, bigDuck, floor, baddies, duck, cells;

    Pictures() {
        // The embedded file list starts empty, so each picture is registered afresh by loadOrMake.
        clearEmbeddedFiles();
        logo = loadOrMake("logo.png", 376, 76, 0, 0, 1);
        // The same file cut into 38 strips of 376 by 2 pixels, which the title frame draws one by
        // one with a wave.
        logoStrips = loadOrMake("logo.png", 376, 76, 376, 2, 38);
        bigDuck = loadOrMake("big_duck.png", 247, 275, 0, 0, 1);
        floor = loadOrMake("floor_tile.png", 32, 32, 0, 0, 1);
        baddies = loadOrMake("baddies.png", 128, 160, 32, 32, 20);
        duck = loadOrMake("duck.png", 128, 32, 32, 32, 4);
        cells = loadOrMake("egg_web_cracks.png", 256, 32, 32, 32, 8);
    }
};

const Pictures& pictures() {
    // Built once, on first use, and shared by both frames and every benchmark, so loading is never
    // timed.
    static const Pictures loaded;
    return loaded;
}

// ---- the two frames ----------------------------------------------------------------------------

double sinDegrees(double degrees) { return std::sin(degrees * 3.14159265358979 / 180.0); }

// Fields not set here keep Draw's defaults; tinted and scaled take a Draw by value and return a
// changed copy, so the three calls chain.
Draw image(const Image& picture, int frame, double x, double y) {
    Draw draw;
    draw.kind = Draw::IMAGE;
    draw.image = &picture;
    draw.frame = frame;
    draw.x = x;
    draw.y = y;
    return draw;
}

Draw tinted(Draw draw, int red, int green, int blue, double alpha) {
    draw.red = red;
    draw.green = green;
    draw.blue = blue;
    draw.alpha = alpha;
    return draw;
}

Draw scaled(Draw draw, double scaleX, double scaleY) {
    draw.scaleX = scaleX;
    draw.scaleY = scaleY;
    return draw;
}

Draw rect(double x, double y, double width, double height) {
    Draw draw;
    draw.kind = Draw::RECT;
    draw.x = x;
    draw.y = y;
    draw.width = width;
    draw.height = height;
    return draw;
}

Draw text(double x, double y, const std::string& words) {
    Draw draw;
    draw.kind = Draw::TEXT;
    draw.x = x;
    draw.y = y;
    draw.text = words;
    return draw;
}

// The title screen as the game draws it, frozen at one moment of its animation.
std::vector<Draw> titleFrame() {
    const Pictures& art = pictures();
    // A fixed moment keeps the frame identical on every run.
    const int t = 4321;
    std::vector<Draw> draws;
    for (int i = -1; i <= 10; ++i) {
        for (int j = 0; j <= 9; ++j) {
            // The integer division gives each row its own phase: row j = 3 uses 4321 / 5 = 864
            // degrees, and row j = 0 uses 4321 / 11 = 392.
            double x = 64 * i - 50 * sinDegrees(t / (2 * std::abs(j - 3) + 5));
            // Twelve columns by ten rows of the 32-pixel tile drawn at scale 2, so 64-pixel steps
            // cover the screen.
            draws.push_back(scaled(tinted(image(art.floor, 0, x, 64 * j - 16), 40, 35, 45, 1), 2, 2));
        }
    }
    for (int i = 1; i <= 36; ++i) {
        // Half-alpha black copies of the strips, 6 pixels right and down of the lit strips drawn
        // below, act as their shadow.
        double x = 26 + 20 * sinDegrees(10 * i + t / 3);
        draws.push_back(scaled(tinted(image(art.logoStrips, i, x, 2 * i + 16), 0, 0, 0, 0.5), 1.6, 2));
    }
    for (int i = 1; i <= 36; ++i) {
        double x = 20 + 20 * sinDegrees(10 * i + t / 3);
        draws.push_back(scaled(image(art.logoStrips, i, x, 2 * i + 10), 1.6, 2));
    }
    draws.push_back(tinted(image(art.bigDuck, 0, 26, 136), 0, 0, 0, 0.5));
    draws.push_back(tinted(rect(300, 120, 320, 320), 0, 0, 0, 0.5));
    draws.push_back(tinted(rect(290, 110, 320, 320), 30, 30, 80, 1));
    draws.push_back(image(art.bigDuck, 0, 20, 130));
    draws.push_back(scaled(text(315, 125, "** HIGH SCORES **"), 2, 2));
    for (int row = 0; row < 25; ++row) {
        char line[40];
        // The longest line is 4 + 6 + 11 + 6 = 27 characters, inside the 40-byte buffer.
        std::snprintf(line, sizeof line, "%2d. PLAYER%-11d%06d", row + 1, row * 37, 250000 - row * 9000);
        // Row 3 has no green, so it stands out from the white rows.
        draws.push_back(tinted(text(300, 165 + 11 * row, line), 255, row == 3 ? 0 : 255, 255, 1));
    }
    draws.push_back(text(320 - 150, 450, "HOLD CONTROL TO PLAY, ESCAPE TO QUIT"));
    draws.push_back(tinted(text(10, 460, "A GAME OF A DUCK, EGGS AND SHIFTING ROWS"), 255, 255, 0, 1));
    return draws;
}

// A level in play: floor, cells with shadows, baddies and the duck with shadows, the panel.
std::vector<Draw> playFrame() {
    const Pictures& art = pictures();
    std::vector<Draw> draws;
    // Twenty columns by twelve rows, three draws each: 720 draws, from the bottom right up to the
    // top left.
    for (int x = 20; x >= 1; --x) {
        for (int y = 12; y >= 1; --y) {
            double left = (x - 1) * 32, top = (y + 2) * 32;
            // Picks one of the eight cell frames so that neighbouring cells differ.
            int code = (x * 7 + y * 3) % 8;
            draws.push_back(tinted(image(art.floor, 0, left, top), 75, 60, 90, 1));
            // A half-alpha black copy 6 pixels down and right, drawn before the cell, is its
            // shadow.
            draws.push_back(tinted(image(art.cells, code, left + 6, top + 6), 0, 0, 0, 0.5));
            draws.push_back(image(art.cells, code, left, top));
        }
    }
    for (int k = 0; k < 30; ++k) {
        const Image& sprite = k == 0 ? art.duck : art.baddies;
        // Sprite 0 is the duck at frame 2; the others use baddie frames (2k) % 16, within its 20
        // frames.
        int frame = k == 0 ? 2 : (2 * k) % 16;
        // For k = 3: left = 291 % 608 = 291, top = 96 + 159 % 352 = 255.
        double left = (k * 97) % 608, top = 96 + (k * 53) % 352;
        draws.push_back(tinted(image(sprite, frame, left + 6, top + 6), 0, 0, 0, 0.5));
        draws.push_back(image(sprite, frame, left, top));
    }
    draws.push_back(image(art.logo, 0, 134, 10));
    draws.push_back(scaled(text(30, 20, "Score"), 2, 2));
    draws.push_back(scaled(text(22, 45, "004200"), 2, 2));
    draws.push_back(scaled(text(530, 15, "Lives"), 2, 2));
    return draws;
}

// ---- our compositor ----------------------------------------------------------------------------

void benchmarkOwn(benchmark::State& state, std::vector<Draw> (*makeFrame)(), Simd level) {
    // The benchmark is skipped rather than run at a level the processor cannot execute.
    if (!simdAvailable(level)) {
        state.SkipWithError("this processor lacks that instruction set");
        return;
    }
    // The level in use is restored at the end, so later benchmarks run with it again.
    const Simd best = simdInUse();
    useSimd(level);
    std::vector<Draw> draws = makeFrame();
    resetDrawState();
    for (auto _ : state) {
        // Each iteration starts from a cleared screen, so every pass draws the same frame over the
        // same pixels.
        screen().clear();
        drawWithCompositor(draws);
        benchmark::DoNotOptimize(screen().pixels.data());
    }
    // The lit share of the last frame drawn, to be compared with the SDL renderer's figure for the
    // same frame.
    state.counters["lit"] = litShare(screen().pixels.data());
    screen().clear();
    useSimd(best);
}

// ---- SDL2's software renderer --------------------------------------------------------------------

void benchmarkSdlSoftware(benchmark::State& state, std::vector<Draw> (*makeFrame)()) {
    // Texture preparation happens before the timed loop, so only drawing the frame is measured.
    std::vector<Draw> draws = makeFrame();
    SdlSoftware sdl;
    if (!sdl.ready()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    sdl.prepare(draws);
    for (auto _ : state) {
        sdl.drawFrame(draws);
        benchmark::DoNotOptimize(sdl.pixels());
    }
    state.counters["lit"] = litShare(sdl.pixels());
}

// "own" uses the best instruction set of the processor; own_sse2 and own_plain show what a
// processor without AVX2, or without SIMD, would take.
const bool registered = [] {
    // Each frame is registered four times: at the current level, through SDL, and at the SSE2 and
    // plain levels.
    const std::pair<const char*, std::vector<Draw> (*)()> frames[] = {{"BM_TitleFrame", titleFrame},
                                                                     {"BM_PlayFrame", playFrame}};
    for (auto [name, makeFrame] : frames) {
        std::string prefix = std::string(name) + "/";
        // simdInUse() is read when registering, so "own" runs at the level chosen before main
        // starts.
        benchmark::RegisterBenchmark((prefix + "own").c_str(), benchmarkOwn, makeFrame, simdInUse())
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "sdl_software").c_str(), benchmarkSdlSoftware, makeFrame)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "own_sse2").c_str(), benchmarkOwn, makeFrame, Simd::SSE2)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "own_plain").c_str(), benchmarkOwn, makeFrame, Simd::PLAIN)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
