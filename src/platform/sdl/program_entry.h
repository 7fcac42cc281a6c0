// The program's entry: where SDL supplies the system's own entry point (WinMain on Windows), it calls
// the game's main under the name SDL_main, which this header arranges.
#pragma once

#include <SDL_main.h>
