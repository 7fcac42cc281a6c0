// The settings file: a line per setting, "name value", read whole or not at all.
#include "engine/settings.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "engine/files.h"
#include "engine/storage.h"

namespace {
constexpr std::size_t LONGEST_FILE = 4096;
const std::string BOARD_NAME = "scoreboard";

bool isPrintable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A file edited with a Windows editor ends its lines in CR LF: the CR is no part of a setting.
std::string withUnixLineEnds(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    return text;
}

// Whether one line of the file is a setting the game knows, in its form.
bool isSettingLine(const std::string& name, const std::string& value) {
    if (name == "volume" || name == "muted") return !value.empty();
    if (name == BOARD_NAME) return isBoardAddress(value);
    return false;
}

// The file when it says nothing in a way the game cannot read; the settings stay as they were then.
Settings quietlyRead(std::string& why) {
    std::string text;
    why.clear();
    if (readRegularFile(SETTINGS_FILE, text, LONGEST_FILE) != FileReadResult::Read) return Settings{};
    return Settings::fromFileText(text, why);
}
}  // namespace

bool isBoardAddress(const std::string& address) {
    const bool known = startsWith(address, "http://") || startsWith(address, "https://");
    return known && isPrintable(address) && address.find(' ') == std::string::npos;
}

std::string Settings::fileText() const {
    std::string text = sound.fileText();
    if (!scoreboard.empty()) text += BOARD_NAME + " " + scoreboard + "\n";
    return text;
}

Settings Settings::fromFileText(const std::string& fileText, std::string& why) {
    const std::string text = withUnixLineEnds(fileText);
    Settings settings;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.empty()) continue;
        const std::size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (!isPrintable(line) || !isSettingLine(name, value)) {
            why = "line " + std::to_string(number) + " is no setting";
            return Settings{};
        }
        if (name == BOARD_NAME) settings.scoreboard = value;
    }
    settings.sound = SoundSetting::fromFileText(text);
    return settings;
}

Settings readSettings() {
    std::string why;
    Settings settings = quietlyRead(why);
    if (!why.empty()) std::cerr << "plinx: " << SETTINGS_FILE << " is damaged (" << why << "), so it is left out" << std::endl;
    return settings;
}

bool keepSettings(const Settings& settings) {
    if (!replaceFileAtomically(SETTINGS_FILE, settings.fileText())) return false;
    persistFiles();
    return true;
}

SoundSetting readSoundSetting() {
    std::string why;
    return quietlyRead(why).sound;
}

bool keepSoundSetting(const SoundSetting& setting) {
    std::string why;
    Settings settings = quietlyRead(why);
    settings.sound = setting;
    return keepSettings(settings);
}
