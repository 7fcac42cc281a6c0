// One game, level after level, until the last life is lost.
#pragma once

void playGame();

// The course of one game, from its first frame to the loss of the last life, without the game-over
// screen: all that a recorded game holds.
void playLevels();

// Builds the current level from nothing: empty field, eggs, webs, the duck's cell and the baddies.
void setUpLevel();
