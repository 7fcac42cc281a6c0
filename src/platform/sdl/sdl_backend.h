// The real backend: a window on the desktop, the frame scaled into it, pacing, audio and input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/backend.h"
#include "engine/image.h"

class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Opens the window full screen on the desktop's own mode. False (with the reason in
    // error()) when there is no display to open.
    bool openDisplay();
    const std::string& error() const { return lastError; }
    // Starts the audio device; without one the game plays silently (said once on stderr).
    void openAudio();
    void setIcon(const ImageFrame& icon);

    void pumpEvents() override;
    std::uint32_t milliseconds() override;
    void present(const Canvas& frame) override;

    // Full screen and a resizable window, in turn (Alt+Enter).
    void toggleFullscreen();

private:
    void holdPaused(const Canvas& frame);

    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string lastError;
};
