// What the player controls around the game itself, the same on every backend: the sound's volume and mute,
// and a name spelled with a controller. The keyboard and controller layers pass every press and typed
// character here as well; the backend dresses each finished frame here before showing it.
#pragma once

#include <cstdint>

#include "engine/canvas.h"
#include "engine/gamepad.h"
#include "engine/name_pad.h"
#include "engine/sound_setting.h"

class PlayerControls {
public:
    // From the keyboard layer: a key that went down (not a repeat), a typed character (repeats too).
    void keyPressed(int key);
    void typed(int character);
    // From the controller layer: a button pressed (the stick's directions as the D-pad's). True when the
    // press did its own thing here and is no key this time.
    bool padPressed(PadButton button);

    // The frame to show for the game's finished frame at the backend's time now (ms): the frame itself, or
    // a copy with the note over it.
    const Canvas& dress(const Canvas& frame, std::uint32_t now);

    // The sound setting, as the player last changed it; a change is heard, shows its note and is kept in its
    // file from the end of the frame.
    const SoundSetting& soundSetting() const { return sound; }
    void changeSound(const SoundSetting& setting);
    // Takes up the setting kept in the working folder (once that folder is known); a change the player
    // made before then stands and is kept.
    void loadSoundSetting();

    // Everything back to the start of a run (tests).
    void reset();

private:
    static constexpr std::uint32_t NOTE_MS = 1000;

    void takeUpSoundChange(std::uint32_t now);
    // Whether the game reads typed text now; a reading begun is a new name entry for the controller.
    bool readingText();

    SoundSetting sound;
    bool soundChangedByPlayer = false;
    bool soundChangePending = false;
    bool settingLoaded = false;
    bool noteShowing = false;
    std::uint32_t noteShownAt = 0;
    Canvas dressed;
    NamePad namePad;
    int readingsSeen = 0;
    bool padTyping = false;  // the name pad is typing: its characters are no keyboard's
};

PlayerControls& playerControls();
