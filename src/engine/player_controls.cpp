// The player's controls around the game: the sound keys and the note that answers them, the name pad.
#include "engine/player_controls.h"

#include "engine/keyboard.h"
#include "engine/overlay.h"
#include "engine/sound.h"

void PlayerControls::keyPressed(int) {}

// The sound keys act only where they type nothing: on the name entry M and - are a name's characters.
void PlayerControls::typed(int character) {
    if (readingText()) {
        if (!padTyping) namePad.typedElsewhere();
        return;
    }
    switch (character) {
    case 'm':
    case 'M': changeSound(sound.toggledMute()); return;
    case '-': changeSound(sound.quieter()); return;
    case '=':
    case '+': changeSound(sound.louder()); return;
    default: return;
    }
}

// Keys and the page's button arrive between frames (in the browser, in its event handlers): the change is
// made at once, and heard, shown and kept at the end of the frame.
// While the game reads typed text a controller spells a name; elsewhere its buttons are keys.
bool PlayerControls::padPressed(PadButton button) {
    if (!readingText()) return false;
    padTyping = true;
    bool taken = namePad.pressed(button);
    padTyping = false;
    return taken;
}

bool PlayerControls::readingText() {
    if (typedTextReadingsBegun() != readingsSeen) {
        readingsSeen = typedTextReadingsBegun();
        namePad.startEntry(typedAlphabet());
    }
    return gameReadsTypedText();
}

void PlayerControls::changeSound(const SoundSetting& setting) {
    sound = setting;
    soundChangedByPlayer = true;
    soundChangePending = true;
}

void PlayerControls::takeUpSoundChange(std::uint32_t now) {
    soundChangePending = false;
    mixer().setGain(sound.gain());
    if (settingLoaded) keepSoundSetting(sound);
    noteShowing = true;
    noteShownAt = now;
}

void PlayerControls::loadSoundSetting() {
    settingLoaded = true;
    if (soundChangedByPlayer) {
        keepSoundSetting(sound);
        return;
    }
    sound = readSoundSetting();
    mixer().setGain(sound.gain());
}

// The note shows for a second from the first frame after the change, over whatever the game shows.
const Canvas& PlayerControls::dress(const Canvas& frame, std::uint32_t now) {
    typedTextFrameEnded();
    readingText();
    if (soundChangePending) takeUpSoundChange(now);
    if (noteShowing && now - noteShownAt >= NOTE_MS) noteShowing = false;
    if (!noteShowing) return frame;
    dressed = frame;
    drawNote(dressed, sound.note());
    return dressed;
}

void PlayerControls::reset() {
    *this = PlayerControls{};
    mixer().setGain(sound.gain());
}

PlayerControls& playerControls() {
    static PlayerControls instance;
    return instance;
}
