// Frame cost of the game's real screens timed with a plain clock, so that the very same frames can be
// timed in the native build and in the browser's build (under node): median and 90th percentile per screen.
// "frame_cost sse2" keeps a native build to the SSE2 kernels that WebAssembly SIMD runs in the browser;
// a screen's name (e.g. "frame_cost title") times that screen alone, for a profiler; "frame_cost list"
// names the screens; "frame_cost --dump-frames DIR" also writes every frame each screen shows, its raw
// pixels one frame after another, to DIR/<screen>.frames, to compare the frames of two builds byte for byte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/canvas.h"
#include "screen_scripts.h"

namespace {
constexpr int WARM_UP_FRAMES = 50;
constexpr int MEASURED_FRAMES = 1000;

// Where the shown frames go while a screen is timed; none when not asked for.
std::FILE* frameDump = nullptr;

void dumpFrame(const Canvas& frame) {
    if (frameDump == nullptr) return;
    std::fwrite(frame.pixels.data(), sizeof(frame.pixels[0]), frame.pixels.size(), frameDump);
}

// Milliseconds of each measured frame, from the end of one present to the end of the next.
std::vector<double> frameCosts(const ScriptedScreen& which) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> costs;
    int measuredSeen = 0;
    Clock::time_point frameStart{};
    auto script = [&](HeadlessBackend& backend, const Canvas& frame) {
        const Clock::time_point shownAt = Clock::now();
        dumpFrame(frame);
        if (which.afterFrame(backend) && ++measuredSeen > WARM_UP_FRAMES) {
            costs.push_back(std::chrono::duration<double, std::milli>(shownAt - frameStart).count());
            if (int(costs.size()) == MEASURED_FRAMES) throw StopRun{};
        }
        backend.soundsPlayed.clear();
        frameStart = Clock::now();  // the script's own work is not the frame's
    };
    runScreen(which, [&] {
        headless().framesPresented = 0;
        headless().everyFrame = script;
        frameStart = Clock::now();
        return int(costs.size()) == MEASURED_FRAMES;
    });
    return costs;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::size_t(share * double(values.size() - 1))];
}
}  // namespace

int main(int argc, char** argv) {
    const char* onlyScreen = nullptr;
    const char* dumpFolder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump-frames") == 0 && i + 1 < argc) {
            dumpFolder = argv[++i];
        } else if (std::strcmp(argv[i], "sse2") == 0) {
            useSimd(Simd::SSE2);
        } else if (std::strcmp(argv[i], "list") == 0) {
            for (const ScriptedScreen& which : SCRIPTED_SCREENS) std::printf("%s\n", which.name);
            return 0;
        } else {
            onlyScreen = argv[i];
        }
    }
    // Start-up's own work: every picture and sound decoded, the table read.
    const auto startUp = std::chrono::steady_clock::now();
    headless();
    const double startUpMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startUp).count();
    std::printf("%-14s %10s %10s\n", "screen", "median_ms", "p90_ms");
    std::printf("%-14s %10.3f %10.3f\n", "start_up", startUpMs, startUpMs);
    for (const ScriptedScreen& which : SCRIPTED_SCREENS) {
        if (onlyScreen != nullptr && std::strcmp(onlyScreen, which.name) != 0) continue;
        if (dumpFolder != nullptr) {
            const std::string path = std::string(dumpFolder) + "/" + which.name + ".frames";
            frameDump = std::fopen(path.c_str(), "wb");
            if (frameDump == nullptr) {
                std::perror(path.c_str());
                return 1;
            }
        }
        std::vector<double> costs = frameCosts(which);
        if (frameDump != nullptr) std::fclose(frameDump);
        frameDump = nullptr;
        std::printf("%-14s %10.3f %10.3f\n", which.name, percentile(costs, 0.5), percentile(costs, 0.9));
    }
    return 0;
}
