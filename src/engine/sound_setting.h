// The player's sound setting: a volume in ten steps and a mute (kept with the other settings, engine/settings.h).
#pragma once

#include <string>

struct SoundSetting {
    static constexpr int STEPS = 10;

    int volume = STEPS;  // 0..STEPS; at STEPS every sound plays at the game's full volume
    bool muted = false;

    // The factor the mixer applies to the sound, 65536 standing for 1: steps follow the ear, not the wave.
    int gain() const;
    // What the short note on the screen says.
    std::string note() const;
    // The setting one step quieter or louder; a change of volume brings the sound back.
    SoundSetting quieter() const;
    SoundSetting louder() const;
    SoundSetting toggledMute() const;

    // The file's text, and the setting a file's text holds (what it does not say stays as it is).
    std::string fileText() const;
    static SoundSetting fromFileText(const std::string& text);

    bool operator==(const SoundSetting&) const = default;
};
