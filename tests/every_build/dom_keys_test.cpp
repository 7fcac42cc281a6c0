// The browser's key and controller names reach the game as the same keys and characters as on the desktop.
#include <gtest/gtest.h>

#include "engine/dom_keys.h"
#include "engine/keyboard.h"

namespace {
// Letters take the character in key, so the French case with key "a" on code KeyQ gives 'A'.
// Uppercase and lowercase letters give the same uppercase key. Keys that come in pairs, such as
// the two Controls, are told apart by code. NumpadEnter gives the same key as Enter. A character
// with no key of its own, such as "é" on the Digit2 place, gives 0 rather than the digit its place
// names. F5 also gives 0.
TEST(DomKeys, KeysFollowTheLayoutForLettersAndThePlaceForTheRest) {
    struct Case {
        const char* key;
        const char* code;
        int virtualKey;
    };
    const Case cases[] = {
        {"a", "KeyQ", 'A'},  // a French keyboard: the letter printed on the key counts
        {"Z", "KeyZ", 'Z'},         {"7", "Digit7", '7'},
        {"ArrowLeft", "ArrowLeft", KEY_LEFT}, {"ArrowDown", "ArrowDown", KEY_DOWN},
        {"Control", "ControlLeft", KEY_LEFT_CONTROL}, {"Control", "ControlRight", KEY_RIGHT_CONTROL},
        {" ", "Space", KEY_SPACE},  {"Enter", "NumpadEnter", KEY_ENTER},
        {"Escape", "Escape", KEY_ESCAPE}, {"Backspace", "Backspace", KEY_BACKSPACE},
        {"Pause", "Pause", KEY_PAUSE},
        {"F5", "F5", 0},            {"é", "Digit2", 0},
    };
    for (const Case& c : cases) {
        // The key and code are streamed into the message so a failing case can be identified among
        // the others.
        EXPECT_EQ(virtualKeyOfDomKey(c.key, c.code), c.virtualKey) << c.key << " " << c.code;
    }
}

// Key strings are read as UTF-8 and give whole code points, so the two-byte "é" gives 0xE9 and the
// three-byte "€" gives 0x20AC. Backspace, Enter and Escape give the control codes 8, 13 and 27.
// Other named keys give 0, a held command key gives 0 even for a letter, and a lone lead byte with
// its continuation missing gives 0.
TEST(DomKeys, TypedCharactersAreWholeCodePointsAndControlKeys) {
    struct Case {
        const char* key;
        bool commandHeld;
        int typed;
    };
    const Case cases[] = {
        {"w", false, 'w'},   {"W", false, 'W'},        {" ", false, ' '},     {"é", false, 0xE9},
        {"€", false, 0x20AC}, {"Backspace", false, 8}, {"Enter", false, 13}, {"Escape", false, 27},
        {"Shift", false, 0}, {"ArrowLeft", false, 0},  {"r", true, 0},       {"\xC3", false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(typedCharacterOfDomKey(c.key, c.commandHeld), c.typed) << c.key;
}

// The game's keys never scroll or go back; the browser keeps its own shortcuts (Control+R reloads).
TEST(DomKeys, ThePageKeepsItsShortcutsButNotTheGamesKeys) {
    EXPECT_TRUE(gameOwnsDomKey(KEY_SPACE, false));
    EXPECT_TRUE(gameOwnsDomKey(KEY_BACKSPACE, false));
    // With the second flag true the game still keeps the arrows and Control, while the letter R
    // goes back to the page.
    EXPECT_TRUE(gameOwnsDomKey(KEY_DOWN, true));
    EXPECT_TRUE(gameOwnsDomKey(KEY_LEFT_CONTROL, true));
    EXPECT_FALSE(gameOwnsDomKey('R', true));
    // Zero, which virtualKeyOfDomKey returns for keys it does not know, is left to the page.
    EXPECT_FALSE(gameOwnsDomKey(0, false));
}

TEST(DomKeys, StandardGamepadButtonsMapAsOnTheDesktop) {
    EXPECT_EQ(padButtonOfStandardIndex(0), PadButton::A);
    EXPECT_EQ(padButtonOfStandardIndex(5), PadButton::RIGHT_SHOULDER);
    EXPECT_EQ(padButtonOfStandardIndex(8), PadButton::BACK);
    EXPECT_EQ(padButtonOfStandardIndex(9), PadButton::START);
    EXPECT_EQ(padButtonOfStandardIndex(14), PadButton::DPAD_LEFT);
    // Indices past the mapped range and negative ones both fall back to OTHER rather than being
    // rejected.
    EXPECT_EQ(padButtonOfStandardIndex(16), PadButton::OTHER);
    EXPECT_EQ(padButtonOfStandardIndex(-1), PadButton::OTHER);
}
}  // namespace
