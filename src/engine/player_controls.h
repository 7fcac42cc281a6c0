// What the player controls around the game itself, the same on every backend: the sound's volume and mute,
// a name spelled with a controller, and the pause. The keyboard and controller layers pass every press and
// typed character here as they are fed; the backend dresses each finished frame here before showing it,
// holds the game here while it is paused, and gives the game a clock that pauses leave out.
#pragma once

#include <cstdint>

#include "engine/canvas.h"
#include "engine/gamepad.h"
#include "engine/name_pad.h"
#include "engine/sound_setting.h"

constexpr int KEY_P = 'P';

class PlayerControls {
public:
    // From the keyboard layer: a key that went down (or repeats), a typed character. True when the key or
    // character did its own thing here within a game, and is kept from the game.
    bool keyPressed(int key, bool isRepeat = false);
    bool typed(int character);
    // From the controller layer: a button pressed (the stick's directions as the D-pad's). True when the
    // press did its own thing here and is no key this time.
    bool padPressed(PadButton button);
    // From the keyboard layer: the game read its keys or typed text.
    void gameReadInput() { inputReadThisFrame = true; }
    // From the game, through its backend: a game's course begins, and is over. Within it, the frames in
    // which the game reads its input are play; the slides between levels read none.
    void gameStarted();
    void gameEnded();
    // From the backend: the window lost the keyboard, or the page was hidden. Play pauses.
    void windowLeft();

    // The frame to show for the game's finished frame at the backend's time now (ms): the frame itself, or
    // a copy with the note over it.
    const Canvas& dress(const Canvas& frame, std::uint32_t now);

    // Whether the backend must hold the game after the frame it has just shown.
    bool pauseWanted() const { return pauseAsked && inGame && lastFrameWasPlay; }
    // Holds the game until the player plays on: turn after turn shows the paused frame (the last one dimmed,
    // with any note) through show(frame), then calls waitATurn(), which handles the system's events. now()
    // reads the backend's own clock (ms). (A template, so that a browser's sleep in waitATurn is reached by
    // direct calls only.)
    template <class Now, class Show, class Wait>
    void holdPaused(const Canvas& last, Now now, Show show, Wait waitATurn) {
        holding = true;
        pauseBegan = now();
        while (pauseWanted()) {
            show(overlay(last, now(), true));
            waitATurn();
        }
        pausedMs += now() - pauseBegan;
        holding = false;
    }
    // The clock the game reads: the backend's own, less every pause (standing still through one).
    std::uint32_t gameClock(std::uint32_t backendClock) const {
        return (holding ? pauseBegan : backendClock) - pausedMs;
    }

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
    // P, Pause and Start within a game: asks for a pause, or ends the one asked for.
    void togglePause();
    // The frame with what lies over it: the pause screen when paused, the note while it shows.
    const Canvas& overlay(const Canvas& frame, std::uint32_t now, bool paused);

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

    bool inGame = false;
    bool inputReadThisFrame = false;
    bool lastFrameWasPlay = false;
    bool pauseAsked = false;  // asked for within the game: taken at the end of the first frame of play
    bool holding = false;
    std::uint32_t pauseBegan = 0;
    std::uint32_t pausedMs = 0;
};

PlayerControls& playerControls();
