// Key states, press counts and the typed-character queue, by Windows virtual-key code.
#pragma once

#include <string>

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

// Whether the game reads typed characters (the name entry): it took from the queue in this frame or the
// last since the last flush. typedTextFrameEnded is told at each frame's end.
bool gameReadsTypedText();
void typedTextFrameEnded();
// How many times the game has begun to read typed text (a name entry begins one).
int typedTextReadingsBegun();
// The characters the game takes as typed text, in the order a controller turns through them: the game says
// so where it reads text.
void setTypedAlphabet(const std::string& characters);
const std::string& typedAlphabet();
