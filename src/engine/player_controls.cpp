// The player's controls around the game: the sound keys and their note, the name pad, the pause.
#include "engine/player_controls.h"

#include "engine/keyboard.h"
#include "engine/overlay.h"
#include "engine/settings.h"
#include "engine/sound.h"

namespace {
const char* const HOW_TO_PLAY_ON = "Press P or Start to play on";
}  // namespace

// Within a game P and Pause are the pause's (a held key's repeats too), not the game's.
bool PlayerControls::keyPressed(int key, bool isRepeat) {
    if (!inGame || (key != KEY_P && key != KEY_PAUSE)) return false;
    if (!isRepeat) togglePause();
    return true;
}

// The sound keys act only where they type nothing: on the name entry M and - are a name's characters.
// Within a game they are kept from the game, as is the P key's own character, so that its recording is
// what it would have been without them.
bool PlayerControls::typed(int character) {
    if (readingText()) {
        if (!padTyping) namePad.typedElsewhere();
        return false;
    }
    switch (character) {
    case 'm':
    case 'M': changeSound(sound.toggledMute()); return inGame;
    case '-': changeSound(sound.quieter()); return inGame;
    case '=':
    case '+': changeSound(sound.louder()); return inGame;
    case 'p':
    case 'P': return inGame;
    default: return false;
    }
}

// Within a game Start pauses; while the game reads typed text a controller spells a name; elsewhere the
// buttons are keys.
bool PlayerControls::padPressed(PadButton button) {
    if (inGame && button == PadButton::START) {
        togglePause();
        return true;
    }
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

void PlayerControls::gameStarted() {
    inGame = true;
    pauseAsked = false;
}

// A pause asked for in the game's last frames is dropped: game over and the name entry are not paused.
void PlayerControls::gameEnded() {
    inGame = false;
    pauseAsked = false;
    lastFrameWasPlay = false;
}

void PlayerControls::togglePause() {
    if (inGame) pauseAsked = !pauseAsked;
}

// Coming back does not end the pause: the player does, with a key.
void PlayerControls::windowLeft() {
    if (inGame) pauseAsked = true;
}

// Keys and the page's button arrive between frames (in the browser, in its event handlers): the change is
// made at once, and heard, shown and kept at the end of the frame.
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

const Canvas& PlayerControls::dress(const Canvas& frame, std::uint32_t now) {
    typedTextFrameEnded();
    readingText();
    lastFrameWasPlay = inGame && inputReadThisFrame;
    inputReadThisFrame = false;
    return overlay(frame, now, false);
}

// The note shows for a second from the first frame after the change, over whatever the game shows.
const Canvas& PlayerControls::overlay(const Canvas& frame, std::uint32_t now, bool paused) {
    if (soundChangePending) takeUpSoundChange(now);
    if (noteShowing && now - noteShownAt >= NOTE_MS) noteShowing = false;
    if (!noteShowing && !paused) return frame;
    dressed = frame;
    if (paused) drawPauseScreen(dressed, HOW_TO_PLAY_ON);
    if (noteShowing) drawNote(dressed, sound.note());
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
