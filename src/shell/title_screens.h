// The fading intro and the title screen with the high-score table.
#pragma once

void playIntro();
// Returns when the player presses Escape (the program then ends with status 0).
void runTitleScreen();
