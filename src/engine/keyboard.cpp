// Key states, press counts and the typed-character queue.
#include "engine/keyboard.h"

#include <algorithm>
#include <array>
#include <deque>

#include "engine/backend.h"

namespace {
// Whether each key code is down now, as the last press or release fed in left it.
std::array<bool, KEY_CODE_COUNT> held{};
// Fresh presses per key code; keyHit reads a count and sets it back to 0.
std::array<int, KEY_CODE_COUNT> presses{};
std::deque<int> typed;
std::function<void(const KeyboardInput&)> inputTap;
// True only while applyInput runs, so the feed calls it makes reach the state instead of going
// back into the tap.
bool applyingPastTheTap = false;

bool validKey(int key) { return key >= 0 && key < KEY_CODE_COUNT; }

// Called before the code is checked, so a tap also receives codes outside 0 to 255.
bool divertedToTap(const KeyboardInput& input) {
    if (!inputTap || applyingPastTheTap) return false;
    inputTap(input);
    return true;
}
}  // namespace

bool keyDown(int key) {
    pumpEvents();
    return validKey(key) && held[key];
}

int keyHit(int key) {
    pumpEvents();
    if (!validKey(key)) return 0;
    int count = presses[key];
    presses[key] = 0;
    return count;
}

int nextChar() {
    pumpEvents();
    if (typed.empty()) return 0;
    int code = typed.front();
    typed.pop_front();
    return code;
}

void flushKeys() {
    pumpEvents();
    typed.clear();
    held.fill(false);
    presses.fill(0);
}

void pressKey(int key, bool isRepeat) {
    if (divertedToTap({isRepeat ? KeyboardInput::REPEAT : KeyboardInput::PRESS, key})) return;
    if (!validKey(key)) return;
    // Only a press of a key not already held counts: press, repeat, repeat leaves presses at 1,
    // and so does a second press without a release.
    if (!isRepeat && !held[key]) presses[key] += 1;
    held[key] = true;
}

void releaseKey(int key) {
    if (divertedToTap({KeyboardInput::RELEASE, key})) return;
    if (validKey(key)) held[key] = false;
}

void releaseAllKeys() {
    if (divertedToTap({KeyboardInput::RELEASE_ALL, 0})) return;
    held.fill(false);
}

void typeChar(int code) {
    if (divertedToTap({KeyboardInput::CHARACTER, code})) return;
    // Past 256 waiting characters, new ones are lost without notice.
    if (int(typed.size()) < TYPED_QUEUE_CAPACITY) typed.push_back(code);
}

void setInputTap(std::function<void(const KeyboardInput&)> tap) { inputTap = std::move(tap); }

void applyInput(const KeyboardInput& input) {
    applyingPastTheTap = true;
    switch (input.kind) {
    case KeyboardInput::PRESS: pressKey(input.code, false); break;
    case KeyboardInput::REPEAT: pressKey(input.code, true); break;
    case KeyboardInput::RELEASE: releaseKey(input.code); break;
    case KeyboardInput::RELEASE_ALL: releaseAllKeys(); break;
    case KeyboardInput::CHARACTER: typeChar(input.code); break;
    }
    applyingPastTheTap = false;
}

bool changesKeyboard(const KeyboardInput& input) {
    switch (input.kind) {
    case KeyboardInput::PRESS:
    // This matches pressKey: a press of a held key adds no count and changes no state.
    case KeyboardInput::REPEAT: return validKey(input.code) && !held[input.code];
    case KeyboardInput::RELEASE: return validKey(input.code) && held[input.code];
    // Releasing everything changes something only when at least one key is down.
    case KeyboardInput::RELEASE_ALL: return std::find(held.begin(), held.end(), true) != held.end();
    case KeyboardInput::CHARACTER: return int(typed.size()) < TYPED_QUEUE_CAPACITY;
    }
    return false;
}
