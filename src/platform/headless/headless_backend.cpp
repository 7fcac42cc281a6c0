// The headless backend: time moves 20 ms per flip and the mixer plays into nowhere.
#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "engine/keyboard.h"
#include "engine/player_controls.h"
#include "engine/sound.h"

// The time handed to the game is what the player controls make of the raw fake clock, so time
// spent in pauses can be left out of it.
std::uint32_t HeadlessBackend::milliseconds() { return playerControls().gameClock(clock); }

// The order matters: the script sees the frame before the clock moves, and a pause it asks for is
// held on the frame it was asked on, before this flip's 20 ms are counted.
void HeadlessBackend::present(const Canvas& frame) {
    shown = &playerControls().dress(frame, clock);
    framesPresented += 1;
    if (everyFrame) everyFrame(*this, frame);
    if (playerControls().pauseWanted()) holdPaused(frame);
    clock += FRAME_MS;
    // Each flip mixes one frame's worth of sound, so sound and the fake clock advance together.
    mixer().mixUnheardFrame();
}

void HeadlessBackend::soundStarted(const Sound& sound) { soundsPlayed.push_back(sound.name); }

void HeadlessBackend::press(int key) { pressKey(key); }
void HeadlessBackend::release(int key) { releaseKey(key); }

void HeadlessBackend::tap(int key) {
    pressKey(key);
    releaseKey(key);
}

void HeadlessBackend::type(const std::string& text) {
    // Going through unsigned char gives typeChar values 0 to 255, so bytes above 127 never arrive
    // as negative numbers.
    for (unsigned char c : text) typeChar(c);
}

// Counts exact name matches across every sound started so far; a sound that never played gives 0.
int HeadlessBackend::countSound(const std::string& name) const {
    return int(std::count(soundsPlayed.begin(), soundsPlayed.end(), name));
}

void HeadlessBackend::holdPaused(const Canvas& frame) {
    // The paused turns read the raw clock, and each turn points shown at the paused frame. With no
    // whilePaused script, the last callback taps P, so the pause ends at once.
    playerControls().holdPaused(
        frame, [this] { return clock; },
        [this](const Canvas& paused) {
            shown = &paused;
            pausedTurns += 1;
            if (whilePaused) whilePaused(*this, paused);
        },
        [this] {
            if (!whilePaused) tap(KEY_P);
        });
}
