// What differs between the desktop systems the game runs on: the display, the graphics adapter and
// how a player hears of an error that stops the game before it starts.
#pragma once

#include <string>

struct SDL_Renderer;

// Why no window can be opened, when that is known before trying (a Unix desktop without an X11 or
// Wayland display named); empty when there may be a desktop to open it on.
std::string missingDisplayReason();

// Whether a graphics device could be at work. Without one an accelerated renderer can only run in
// software, and finding that out by trying costs a GL context (0.4 s of start-up and 65 MB).
bool mayHaveGpu();

// Whether a renderer's or adapter's own name tells a rasteriser that runs on the processor.
bool namesSoftwareRasterizer(const char* name);

// Whether an accelerated renderer draws on an adapter that runs in software (a GPU emulated by the
// processor), where the game's own software renderer is cheaper.
bool rendererRunsOnSoftwareAdapter(SDL_Renderer* renderer);

// Tells the player about an error that stops the game: one line on standard error and, where a program
// has no console to show it (a Windows program started from the desktop), a message box as well.
void reportFatalError(const std::string& line);
