// What the program lays over the game's finished frame, in the game's font: a short note at the top, and
// the pause screen (the frame dimmed, what it is and how to go on).
#pragma once

#include <string>

#include "engine/canvas.h"

// A line of text at scale 2 on a dark box, centred at the top of the frame.
void drawNote(Canvas& frame, const std::string& text);

// The frame darkened, "PAUSED" and the line saying how to go on, centred.
void drawPauseScreen(Canvas& frame, const std::string& howToGoOn);
