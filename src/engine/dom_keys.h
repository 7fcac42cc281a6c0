// What the browser's keyboard and gamepad events mean to the game, as plain functions of their names.
#pragma once

#include <string>

#include "engine/gamepad.h"

// Windows virtual-key code of a DOM key event (its `key` and `code`); 0 for keys the game does not know.
// Letters and digits follow the layout (the `key`), the rest the key's place (the `code`).
int virtualKeyOfDomKey(const std::string& key, const std::string& code);

// The character a DOM key event types: the printable character of `key`, or Backspace, Enter and
// Escape as their control codes; 0 when it types nothing (named keys, or Control, Alt or Meta held).
int typedCharacterOfDomKey(const std::string& key, bool commandHeld);

// Whether the page must not act on a key event itself: the game's keys never scroll, go back or
// search the page. Browser shortcuts that use Control, Alt or Meta with another key stay the browser's.
bool gameOwnsDomKey(int virtualKey, bool commandHeld);

// The controller button of a standard-mapping Gamepad API button index.
PadButton padButtonOfStandardIndex(int index);
