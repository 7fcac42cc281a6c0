// The game's real screens, run by their own loops on the headless backend with a scripted player:
// what the frame-cost benchmarks measure, natively and compiled for the browser alike.
#pragma once

#include "engine/draw.h"
#include "platform/headless/headless_backend.h"

// The game as the program has it after start-up: built-in files, assets and the default table.
HeadlessBackend& headless();

// A screen: how to enter its real loop, and the scripted player that runs after every shown frame.
// The script says whether the frame just shown is one to measure; it may throw StopRun to have the
// screen entered afresh.
struct ScriptedScreen {
    const char* name;
    void (*enter)();
    bool (*afterFrame)(HeadlessBackend&);
};

constexpr int SCRIPTED_SCREEN_COUNT = 6;
extern const ScriptedScreen SCRIPTED_SCREENS[SCRIPTED_SCREEN_COUNT];

// Enters the screen again and again until the frame script stops for good (done() is true).
template <class Done>
void runScreen(const ScriptedScreen& which, Done done) {
    while (!done()) {
        try {
            which.enter();
        } catch (const StopRun&) {
        }
    }
    headless().everyFrame = nullptr;
    resetDrawState();
    screen().clear();
}
