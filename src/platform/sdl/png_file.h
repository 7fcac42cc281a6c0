// Saving a finished frame as a PNG file (pictures of the game for its catalogue entry and for tests).
#pragma once

#include <string>

#include "engine/canvas.h"

// Writes the frame as an 8-bit RGB PNG; false when the file cannot be written.
bool saveFramePng(const Canvas& frame, const std::string& path);
