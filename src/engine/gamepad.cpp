// Controller buttons and stick turned into key presses, each key held while any control holds it.
#include "engine/gamepad.h"

#include <map>
#include <set>
#include <utility>

#include "engine/keyboard.h"
#include "engine/player_controls.h"

namespace {
// Stick deflection that presses an arrow, and the smaller one that lets it go again.
constexpr int STICK_PRESS = 16000;
constexpr int STICK_RELEASE = 12000;

// Which keys each control of each pad holds; a key is down while any control holds it.
std::map<std::pair<int, int>, std::set<int>> holds;  // (pad, control) -> keys
constexpr int STICK_CONTROL = 1000;

int keyOf(PadButton button) {
    switch (button) {
    case PadButton::DPAD_UP: return KEY_UP;
    case PadButton::DPAD_DOWN: return KEY_DOWN;
    case PadButton::DPAD_LEFT: return KEY_LEFT;
    case PadButton::DPAD_RIGHT: return KEY_RIGHT;
    case PadButton::A:
    case PadButton::B:
    case PadButton::LEFT_SHOULDER:
    case PadButton::RIGHT_SHOULDER:
    case PadButton::START: return KEY_LEFT_CONTROL;
    case PadButton::BACK: return KEY_ESCAPE;
    default: return 0;
    }
}

PadButton dpadOf(int arrowKey) {
    switch (arrowKey) {
    case KEY_UP: return PadButton::DPAD_UP;
    case KEY_DOWN: return PadButton::DPAD_DOWN;
    case KEY_LEFT: return PadButton::DPAD_LEFT;
    default: return PadButton::DPAD_RIGHT;
    }
}

bool heldByAnyControl(int key) {
    for (const auto& [control, keys] : holds) {
        if (keys.count(key)) return true;
    }
    return false;
}

void setHolds(int pad, int control, const std::set<int>& keys) {
    std::set<int> before = holds[{pad, control}];
    holds[{pad, control}] = keys;
    for (int key : keys) {
        if (!before.count(key)) pressKey(key);
    }
    for (int key : before) {
        if (!keys.count(key) && !heldByAnyControl(key)) releaseKey(key);
    }
}

// One axis of the stick, with hysteresis so a stick resting near the threshold does not chatter.
void stickAxis(std::set<int>& keys, const std::set<int>& before, int value, int negativeKey, int positiveKey) {
    int pressNeeded = STICK_PRESS;
    if (value < 0 && (value <= -pressNeeded || (before.count(negativeKey) && value <= -STICK_RELEASE))) {
        keys.insert(negativeKey);
    }
    if (value > 0 && (value >= pressNeeded || (before.count(positiveKey) && value >= STICK_RELEASE))) {
        keys.insert(positiveKey);
    }
}
}  // namespace

void padButtonChanged(int pad, PadButton button, bool down) {
    // The player's controls take some presses for themselves (a name spelled on the pad).
    if (down && playerControls().padPressed(button)) return;
    int key = keyOf(button);
    if (key == 0) return;
    std::set<int> keys;
    if (down) keys.insert(key);
    setHolds(pad, int(button), keys);
}

void padStickMoved(int pad, int axisX, int axisY) {
    const std::set<int> before = holds[{pad, STICK_CONTROL}];
    std::set<int> keys;
    stickAxis(keys, before, axisX, KEY_LEFT, KEY_RIGHT);
    stickAxis(keys, before, axisY, KEY_UP, KEY_DOWN);
    // A direction the stick starts to hold is also a D-pad press for the player's controls; the stick
    // keeps its arrows all the same (where the controls take them, the game reads none).
    for (int key : keys) {
        if (!before.count(key)) playerControls().padPressed(dpadOf(key));
    }
    setHolds(pad, STICK_CONTROL, keys);
}

void padRemoved(int pad) {
    for (auto it = holds.begin(); it != holds.end();) {
        if (it->first.first == pad) {
            std::set<int> keys = it->second;
            it = holds.erase(it);
            for (int key : keys) {
                if (!heldByAnyControl(key)) releaseKey(key);
            }
        } else {
            ++it;
        }
    }
}

void padReleaseAll() { holds.clear(); }
