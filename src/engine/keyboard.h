// Key states, press counts and the typed-character queue, by Windows virtual-key code.
#pragma once

#include <cstdint>
#include <functional>

constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_LEFT_SHIFT = 160;
constexpr int KEY_RIGHT_SHIFT = 161;
constexpr int KEY_LEFT_CONTROL = 162;
constexpr int KEY_RIGHT_CONTROL = 163;
constexpr int KEY_CODE_COUNT = 256;
constexpr int TYPED_QUEUE_CAPACITY = 256;

// What the game asks. Each query first lets the backend handle pending window messages.
bool keyDown(int key);
int keyHit(int key);   // presses since the last keyHit(key) or flushKeys(); resets the count
int nextChar();        // oldest typed character, 0 when none
void flushKeys();      // empties the queue, clears key states and press counts

// What a backend feeds in.
void pressKey(int key, bool isRepeat = false);  // a repeat counts for nothing but typing
void releaseKey(int key);
void releaseAllKeys();  // focus lost: no key may stay stuck down
void typeChar(int code);  // dropped while the queue is full

// One thing a backend feeds in, as a recorded game keeps it.
struct KeyboardInput {
    enum Kind : std::uint8_t { PRESS, REPEAT, RELEASE, RELEASE_ALL, CHARACTER };
    Kind kind;
    int code;  // the key, or the typed character; 0 for RELEASE_ALL
    bool operator==(const KeyboardInput&) const = default;
};
// While a tap is set, what the backends feed goes to it instead of into the keyboard: a recording
// delivers it at the game's next query, a replay keeps the viewer's keys out of the recorded game.
void setInputTap(std::function<void(const KeyboardInput&)> tap);
// Feeds an input into the keyboard, past the tap.
void applyInput(const KeyboardInput& input);
// Whether applying the input would change anything the game can read (a repeat of a held key does not).
bool changesKeyboard(const KeyboardInput& input);
