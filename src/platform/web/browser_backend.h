// The browser backend: the frame shown on the page's canvas, 50 Hz pacing, Web Audio, keys, pads, storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/image.h"
#include "engine/pacing.h"
#include "engine/sound_setting.h"

class BrowserBackend : public Backend {
public:
    // Listens to the page's keyboard and focus; controllers are read at every pump.
    BrowserBackend();

    // Starts bringing the kept files of the browser's storage into folder; the browser reads them while
    // the game gets ready. Storage that cannot be used is said once on the console; the files then
    // live until the page closes.
    void startReadingStorage(const char* folder);
    // Waits until the kept files are in, then makes their folder the working folder.
    void finishReadingStorage();
    // Work the page does in the time frames leave before the next is due, a step a frame (the start-up's
    // decoding, while the intro plays); finishWork does at once whatever is left.
    void workBetweenFrames(std::vector<std::function<void()>> steps);
    void finishWork();
    void setIcon(const ImageFrame& icon);
    // The game is over for good (Escape on the title): the page says so.
    void showEnded();
    // A line for the player, shown on the page for a few seconds.
    void tell(const std::string& line);
    // The bytes of a recorded game the player dropped on the page, once; false when there is none.
    bool takeDroppedReplay(std::string& bytes);

    void pumpEvents() override;
    std::uint32_t milliseconds() override;
    void present(const Canvas& frame) override;
    void filesChanged() override;

private:
    static std::uint32_t pageMilliseconds();
    void holdPaused(const Canvas& frame);
    void pumpGamepads();
    void queueSound();
    void tellPageTheSoundSetting();
    bool sleepUntil(double due);

    const char* storageFolder = nullptr;
    WorkBetweenFrames work;
    FrameSchedule schedule;
    SpinMargin spinMargin;
    std::vector<std::uint8_t> rgba;          // the frame in the canvas's byte order
    std::vector<std::int16_t> frameSound;    // one frame's 20 ms of mixed sound
    struct PadSeen {
        bool connected = false;
        std::uint32_t buttons = 0;  // bit per standard button index
        int stickX = 0, stickY = 0;
    };
    std::vector<PadSeen> padsSeen;
    bool pageKnowsSound = false;
    SoundSetting soundPageKnows;
};
