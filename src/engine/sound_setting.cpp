// The sound setting: steps of volume, its note, and its lines of the settings file ("volume 7", "muted no").
#include "engine/sound_setting.h"

#include <algorithm>
#include <sstream>


namespace {
constexpr int FULL_GAIN = 65536;

bool isSmallNumber(const std::string& text) {
    return !text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// The square of the step: each step down is heard as a like step, where a straight line would change
// little near the top.
int SoundSetting::gain() const {
    if (muted) return 0;
    return FULL_GAIN * volume * volume / (STEPS * STEPS);
}

std::string SoundSetting::note() const {
    if (muted) return "Sound off";
    return "Volume " + std::to_string(volume * 100 / STEPS) + "%";
}

SoundSetting SoundSetting::quieter() const { return SoundSetting{std::max(volume - 1, 0), false}; }
SoundSetting SoundSetting::louder() const { return SoundSetting{std::min(volume + 1, STEPS), false}; }
SoundSetting SoundSetting::toggledMute() const { return SoundSetting{volume, !muted}; }

std::string SoundSetting::fileText() const {
    return "volume " + std::to_string(volume) + "\nmuted " + (muted ? "yes" : "no") + "\n";
}

SoundSetting SoundSetting::fromFileText(const std::string& text) {
    SoundSetting setting;
    std::istringstream lines(text);
    std::string name, value;
    while (lines >> name >> value) {
        if (name == "volume" && isSmallNumber(value)) {
            setting.volume = std::min(std::stoi(value), STEPS);
        } else if (name == "muted" && (value == "yes" || value == "no")) {
            setting.muted = value == "yes";
        }
    }
    return setting;
}
