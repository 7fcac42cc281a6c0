// A backend without window or sound card: a fake clock, scripted keys, captured frames, sounds and lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/canvas.h"
#include "engine/pacing.h"

// Thrown by a test's frame script to leave a screen loop that would otherwise go on.
struct StopRun {};

class HeadlessBackend : public Backend {
public:
    static constexpr auto FRAME_MS = std::uint32_t(FRAME_PERIOD_MS);

    std::uint32_t clock = 0;  // milliseconds; each flip moves it on by FRAME_MS (the game's clock leaves out pauses)
    int framesPresented = 0;
    std::vector<std::string> soundsPlayed;
    std::vector<std::string> lines;
    // The frame as the player sees it, with what the program lays over the game's frame; set at each flip.
    const Canvas* shown = nullptr;
    // Runs after each presented frame (the frame is still on screen), before the clock moves on:
    // the place to press or release keys, type characters, inspect the frame or throw StopRun.
    std::function<void(HeadlessBackend&, const Canvas&)> everyFrame;
    // Runs at each turn of a pause with the paused frame: the place to let time pass and to play on. A pause
    // with no such script lasts no time.
    std::function<void(HeadlessBackend&, const Canvas&)> whilePaused;
    int pausedTurns = 0;

    void pumpEvents() override {}
    std::uint32_t milliseconds() override;
    void present(const Canvas& frame) override;
    void writeLine(const std::string& line) override { lines.push_back(line); }
    void soundStarted(const Sound& sound) override;

    // Conveniences for scripts.
    void press(int key);
    void release(int key);
    void tap(int key);  // pressed and released between two frames: counts as one press
    void type(const std::string& text);

    int countSound(const std::string& name) const;

private:
    void holdPaused(const Canvas& frame);
};
