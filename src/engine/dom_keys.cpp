// DOM key names and Gamepad API button indices to the game's keys, characters and controller buttons.
#include "engine/dom_keys.h"

#include <iterator>
#include <utility>

#include "engine/keyboard.h"
#include "engine/utf8.h"

// Single-character keys come from the layout: a lowercase letter maps to its uppercase ASCII code
// ('q' gives 81), and uppercase letters and digits pass through as they are; any other single
// character falls through to the lookup by `code`.
int virtualKeyOfDomKey(const std::string& key, const std::string& code) {
    if (key.size() == 1) {
        char c = key[0];
        if (c >= 'a' && c <= 'z') return 'A' + (c - 'a');
        if (c >= 'A' && c <= 'Z') return c;
        if (c >= '0' && c <= '9') return c;
    }
    // Looked up by physical key name, first match wins; Tab is given as its raw code 9.
    static const std::pair<const char*, int> byCode[] = {
        {"Backspace", KEY_BACKSPACE},      {"Tab", 9},
        {"Enter", KEY_ENTER},              {"NumpadEnter", KEY_ENTER},
        {"Escape", KEY_ESCAPE},            {"Space", KEY_SPACE},
        {"ArrowLeft", KEY_LEFT},           {"ArrowUp", KEY_UP},
        {"ArrowRight", KEY_RIGHT},         {"ArrowDown", KEY_DOWN},
        {"ShiftLeft", KEY_LEFT_SHIFT},     {"ShiftRight", KEY_RIGHT_SHIFT},
        {"ControlLeft", KEY_LEFT_CONTROL}, {"ControlRight", KEY_RIGHT_CONTROL},
        {"Pause", KEY_PAUSE},
    };
    for (const auto& [name, virtualKey] : byCode) {
        if (code == name) return virtualKey;
    }
    return 0;
}

int typedCharacterOfDomKey(const std::string& key, bool commandHeld) {
    // Control, Alt or Meta held suppresses every character, including Backspace, Enter and Escape.
    if (commandHeld) return 0;
    if (key == "Backspace") return KEY_BACKSPACE;
    if (key == "Enter") return KEY_ENTER;
    if (key == "Escape") return KEY_ESCAPE;
    int character = singleCodePointOfUtf8(key);
    // Control codes below 32 and DEL (127) type nothing.
    return character >= 32 && character != 127 ? character : 0;
}

bool gameOwnsDomKey(int virtualKey, bool commandHeld) {
    if (virtualKey == 0) return false;
    // Every code from KEY_LEFT to KEY_DOWN counts as an arrow, and every code from KEY_LEFT_SHIFT
    // to KEY_RIGHT_CONTROL as a modifier.
    bool arrow = virtualKey >= KEY_LEFT && virtualKey <= KEY_DOWN;
    bool modifier = virtualKey >= KEY_LEFT_SHIFT && virtualKey <= KEY_RIGHT_CONTROL;
    return !commandHeld || arrow || modifier;
}

PadButton padButtonOfStandardIndex(int index) {
    static const PadButton standard[] = {
        PadButton::A,         PadButton::B,          PadButton::X,        PadButton::Y,
        PadButton::LEFT_SHOULDER, PadButton::RIGHT_SHOULDER, PadButton::OTHER, PadButton::OTHER,
        PadButton::BACK,      PadButton::START,      PadButton::OTHER,    PadButton::OTHER,
        PadButton::DPAD_UP,   PadButton::DPAD_DOWN,  PadButton::DPAD_LEFT, PadButton::DPAD_RIGHT,
    };
    // Negative indices and those past the 16 standard buttons map to OTHER rather than reading
    // outside the table.
    if (index < 0 || index >= int(std::size(standard))) return PadButton::OTHER;
    return standard[index];
}
