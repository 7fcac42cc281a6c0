// A probe preloaded into the real game binary: notes when each frame is presented, for start-up and pacing figures.
//
// Set in the environment by bench/startup.sh and bench/flip_intervals.sh:
//   PLINX_PROBE_OUT     file the figures are appended to (one "name value" line each)
//   PLINX_LAUNCH_NS     CLOCK_REALTIME in nanoseconds just before the game was started
//   PLINX_PROBE_FRAMES  presents to time before the figures are written (1: the first frame only)
//   PLINX_PROBE_EXIT    when set, the game is ended at once after the figures are written
//   PLINX_PROBE_DUMP    when set, a file that gets each present's call and return time (monotonic ms)
// The game's own SDL calls run unchanged: the probe only reads the clock around SDL_RenderPresent, and
// marks the steps of start-up at SDL_Init, SDL_CreateWindow and SDL_SetWindowIcon (set right after
// the assets are loaded).
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double realtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double launchMs() {
    const char* launch = std::getenv("PLINX_LAUNCH_NS");
    return launch ? double(std::strtoll(launch, nullptr, 10)) / 1e6 : 0.0;
}

// Mean, median, 1st and 99th percentile, least and most of a series, one line each.
void describe(FILE* out, const char* name, std::vector<double> values) {
    double sum = 0;
    for (double value : values) sum += value;
    std::sort(values.begin(), values.end());
    auto percentile = [&](double p) { return values[std::size_t(p / 100.0 * double(values.size() - 1) + 0.5)]; };
    std::fprintf(out, "%s_mean_ms %.3f\n", name, sum / double(values.size()));
    std::fprintf(out, "%s_p50_ms %.3f\n", name, percentile(50));
    std::fprintf(out, "%s_p1_ms %.3f\n", name, percentile(1));
    std::fprintf(out, "%s_p99_ms %.3f\n", name, percentile(99));
    std::fprintf(out, "%s_min_ms %.3f\n", name, values.front());
    std::fprintf(out, "%s_max_ms %.3f\n", name, values.back());
}

struct Probe {
    double loadedMs = realtimeMs();  // the game's libraries are mapped and its static objects about to be made
    double mainMs = 0, windowCallMs = 0, windowOpenedMs = 0, assetsLoadedMs = 0;  // start-up steps (realtime)
    std::vector<double> presents;    // monotonic ms after each present returned
    std::vector<double> presentCosts;  // ms spent inside each present
    std::vector<double> entries;       // monotonic ms when each present was called
    std::size_t wanted = 0;
    bool written = false;

    Probe() {
        const char* frames = std::getenv("PLINX_PROBE_FRAMES");
        wanted = std::size_t(std::max(1L, frames ? std::strtol(frames, nullptr, 10) : 1L));
        presents.reserve(wanted);
        presentCosts.reserve(wanted);
        entries.reserve(wanted);
    }

    void write(double firstPresentMs) {
        written = true;
        const char* path = std::getenv("PLINX_PROBE_OUT");
        FILE* out = path ? std::fopen(path, "a") : stderr;
        if (out == nullptr) return;
        if (launchMs() > 0) {
            auto since = [](double ms) { return ms > 0 ? ms - launchMs() : -1.0; };
            std::fprintf(out, "libraries_loaded_ms %.3f\n", since(loadedMs));
            std::fprintf(out, "main_reached_ms %.3f\n", since(mainMs));
            std::fprintf(out, "window_opened_ms %.3f\n", since(windowOpenedMs));
            std::fprintf(out, "window_call_ms %.3f\n", windowCallMs);
            std::fprintf(out, "assets_loaded_ms %.3f\n", since(assetsLoadedMs));
            std::fprintf(out, "first_present_ms %.3f\n", since(firstPresentMs));
        }
        if (presents.size() >= 2) {
            std::vector<double> intervals;
            for (std::size_t i = 1; i < presents.size(); ++i) intervals.push_back(presents[i] - presents[i - 1]);
            std::fprintf(out, "intervals %zu\n", intervals.size());
            describe(out, "interval", intervals);
            std::size_t outside = 0;
            for (double interval : intervals) outside += interval < 19.5 || interval > 20.5;
            std::fprintf(out, "intervals_outside_19.5_20.5 %zu\n", outside);
            describe(out, "present_call", presentCosts);
            std::vector<double> entryIntervals;
            for (std::size_t i = 1; i < entries.size(); ++i) entryIntervals.push_back(entries[i] - entries[i - 1]);
            describe(out, "entry_interval", entryIntervals);
        }
        if (out != stderr) std::fclose(out);
        if (const char* dumpPath = std::getenv("PLINX_PROBE_DUMP")) {
            if (FILE* dump = std::fopen(dumpPath, "w")) {
                for (std::size_t i = 0; i < presents.size(); ++i) std::fprintf(dump, "%.4f %.4f\n", entries[i], presents[i]);
                std::fclose(dump);
            }
        }
    }
};

Probe& probe() {
    static Probe instance;
    return instance;
}

// Made when the library is loaded, before the game's main, so that the load time is known.
const bool loaded = (probe(), true);

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int SDL_Init(Uint32 flags) {
    static const auto init = real<int (*)(Uint32)>("SDL_Init");
    if (probe().mainMs == 0) probe().mainMs = realtimeMs();
    return init(flags);
}

extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static const auto create = real<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    const double called = realtimeMs();
    SDL_Window* window = create(title, x, y, w, h, flags);
    Probe& p = probe();
    if (p.windowOpenedMs == 0) {
        p.windowOpenedMs = realtimeMs();
        p.windowCallMs = p.windowOpenedMs - called;
    }
    return window;
}

extern "C" void SDL_SetWindowIcon(SDL_Window* window, SDL_Surface* icon) {
    static const auto setIcon = real<void (*)(SDL_Window*, SDL_Surface*)>("SDL_SetWindowIcon");
    if (probe().assetsLoadedMs == 0) probe().assetsLoadedMs = realtimeMs();
    setIcon(window, icon);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto present = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    const double entered = monotonicMs();
    present(renderer);
    const double realNow = realtimeMs();
    const double returned = monotonicMs();
    Probe& p = probe();
    if (p.written) return;
    p.presents.push_back(returned);
    p.presentCosts.push_back(returned - entered);
    p.entries.push_back(entered);
    static double firstPresent = realNow;
    if (p.presents.size() < p.wanted) return;
    p.write(firstPresent);
    if (std::getenv("PLINX_PROBE_EXIT")) _exit(0);
}
