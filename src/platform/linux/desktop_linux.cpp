// The desktop on Linux: X11 or Wayland, OpenGL adapters, messages on standard error.
#include "platform/sdl/desktop.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

std::string missingDisplayReason() {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return "";
    return "no X11 or Wayland display: DISPLAY and WAYLAND_DISPLAY are not set";
}

bool mayHaveGpu() { return access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0; }

// The OpenGL renderer's own name tells a software rasteriser; the backend checks that.
bool rendererRunsOnSoftwareAdapter(SDL_Renderer*) { return false; }

void reportFatalError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }
