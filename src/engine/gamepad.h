// Game controllers act as keys: D-pad and left stick as arrows, A/B/shoulders/Start as Control, Back as Escape;
// a press the player's controls take for themselves (a name spelled on the pad) is no key.
#pragma once

enum class PadButton { A, B, X, Y, BACK, START, LEFT_SHOULDER, RIGHT_SHOULDER, DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT, OTHER };

// Feed controller events in; they press and release the keys the game reads.
void padButtonChanged(int pad, PadButton button, bool down);
// Left stick position, each axis -32768..32767.
void padStickMoved(int pad, int axisX, int axisY);
// A controller unplugged: whatever it held is released.
void padRemoved(int pad);
// Forgets every controller's holds (on focus loss: see releaseAllHeld).
void padReleaseAll();
