// The fading intro and the title screen with the high-score table.
#pragma once

#include <functional>

void playIntro();
// Returns when the player presses Escape (the program then ends with status 0).
void runTitleScreen();

// On the title screen, R plays the best kept game of the table (where games are kept: the program's
// entry says how, and the key does nothing until it has).
constexpr int KEY_WATCH = 'R';
void setWatchBestGame(std::function<void()> watch);

// On the title screen, W shows the world board (where a board is in use: the program's entry says how, and
// the key does nothing until it has).
constexpr int KEY_WORLD_BOARD = 'W';
void setShowWorldBoard(std::function<void()> show);

// The title's floor, in the visit's tint: each row of tiles sways on its own clock.
void drawSwayingFloor();
