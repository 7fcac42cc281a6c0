// Key states, press counts and the typed-character queue.
#include "engine/keyboard.h"

#include <array>
#include <deque>

#include "engine/backend.h"
#include "engine/player_controls.h"

namespace {
std::array<bool, KEY_CODE_COUNT> held{};
std::array<int, KEY_CODE_COUNT> presses{};
std::deque<int> typed;
bool typedReadThisFrame = false, typedReadLastFrame = false;
int readingsBegun = 0;
std::string alphabet;

bool validKey(int key) { return key >= 0 && key < KEY_CODE_COUNT; }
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
    if (!gameReadsTypedText()) readingsBegun += 1;
    typedReadThisFrame = true;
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
    typedReadThisFrame = typedReadLastFrame = false;
}

void pressKey(int key, bool isRepeat) {
    if (!validKey(key)) return;
    bool press = !isRepeat && !held[key];
    if (press) presses[key] += 1;
    held[key] = true;
    if (press) playerControls().keyPressed(key);
}

void releaseKey(int key) {
    if (validKey(key)) held[key] = false;
}

void releaseAllKeys() { held.fill(false); }

void typeChar(int code) {
    if (int(typed.size()) < TYPED_QUEUE_CAPACITY) typed.push_back(code);
    playerControls().typed(code);
}

bool gameReadsTypedText() { return typedReadThisFrame || typedReadLastFrame; }
int typedTextReadingsBegun() { return readingsBegun; }

void typedTextFrameEnded() {
    typedReadLastFrame = typedReadThisFrame;
    typedReadThisFrame = false;
}

void setTypedAlphabet(const std::string& characters) { alphabet = characters; }
const std::string& typedAlphabet() { return alphabet; }
