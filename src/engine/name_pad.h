// Spelling a name with a controller, arcade style: up and down turn the character at the cursor through the
// characters a name may hold, right or A takes it and moves on, left or B deletes, Start confirms.
//
// It types into the game's queue of typed characters as a keyboard would, so the game's name entry stays
// as it is: the character being chosen shows at the cursor because it is typed, and each turn replaces it
// (a Backspace, then the next character; the game takes one a frame, so the turn takes two frames).
#pragma once

#include <string>

#include "engine/gamepad.h"

class NamePad {
public:
    // A new name entry: no character is being chosen, the first turn starts from the first character.
    void startEntry(const std::string& nameCharacters);
    // What a press does here; false for the buttons that do nothing on the name entry.
    bool pressed(PadButton button);
    // A character typed on a keyboard: the one being chosen stays where it is.
    void typedElsewhere() { choosing = false; }

private:
    void show(int index);

    std::string characters;
    int candidate = 0;      // the character a turn starts from, and the one A takes
    bool choosing = false;  // the candidate stands typed at the end of the name, not taken yet
};
