// On Windows the system itself carries out a full-screen request.
#include "platform/sdl/window_manager.h"

bool windowManagerHandlesFullscreen() { return true; }
