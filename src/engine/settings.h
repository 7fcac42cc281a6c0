// The player's settings, kept in one small file beside the table: the sound, and the world board in use.
#pragma once

#include <string>

#include "engine/sound_setting.h"

constexpr const char* SETTINGS_FILE = "plinx.cfg";

struct Settings {
    SoundSetting sound;
    std::string scoreboard;  // the world board's address (http or https); empty for none

    // The file's text: the sound's lines, then the board's line when there is a board.
    std::string fileText() const;
    // The settings a file's text holds. A line that is no setting makes the whole file damaged: then why
    // says which line, and the settings are the defaults.
    static Settings fromFileText(const std::string& text, std::string& why);

    bool operator==(const Settings&) const = default;
};

// Whether an address names a world board the game can reach: http:// or https:// and no spaces.
bool isBoardAddress(const std::string& address);

// The settings kept in the working folder, or the defaults when there is no file. A damaged file is said
// in one line on standard error and left out.
Settings readSettings();
// Keeps the settings in the file, replacing it whole; false when it could not be written.
bool keepSettings(const Settings& settings);

// The sound's part of the file, for the player's controls: a change of sound keeps the other lines.
SoundSetting readSoundSetting();
bool keepSoundSetting(const SoundSetting& setting);
