// The controller's name entry: turning, taking and deleting characters by typing them.
#include "engine/name_pad.h"

#include "engine/keyboard.h"

namespace {
constexpr int CHAR_BACKSPACE = 8;
constexpr int CHAR_ENTER = 13;
}  // namespace

void NamePad::startEntry(const std::string& nameCharacters) {
    characters = nameCharacters;
    candidate = 0;
    choosing = false;
}

// The candidate typed in place of the one being chosen.
void NamePad::show(int index) {
    int count = int(characters.size());
    // The index wraps both ways: with 27 characters, -1 gives 26 and 27 gives 0. pressed never
    // calls this with no characters, so count is never 0.
    candidate = ((index % count) + count) % count;
    // The previous candidate is still typed at the end of the name, so a Backspace removes it
    // first.
    if (choosing) typeChar(CHAR_BACKSPACE);
    // The cast through unsigned char keeps characters above 127 positive.
    typeChar(static_cast<unsigned char>(characters[std::size_t(candidate)]));
    choosing = true;
}

bool NamePad::pressed(PadButton button) {
    if (characters.empty()) return false;
    switch (button) {
    case PadButton::DPAD_UP: show(choosing ? candidate + 1 : candidate); return true;
    case PadButton::DPAD_DOWN: show(choosing ? candidate - 1 : candidate); return true;
    case PadButton::DPAD_RIGHT:
    case PadButton::A:
        // With nothing shown, A types the candidate so that it is taken. The candidate stays, so
        // the next turn starts from it.
        if (!choosing) show(candidate);
        choosing = false;
        return true;
    case PadButton::DPAD_LEFT:
    case PadButton::B:
        // This removes the shown candidate if there is one, and otherwise the last character
        // taken.
        typeChar(CHAR_BACKSPACE);
        choosing = false;
        return true;
    case PadButton::START: typeChar(CHAR_ENTER); return true;
    default: return false;
    }
}
