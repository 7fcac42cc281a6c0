// One game, level after level, until the last life is lost.
#pragma once

void playGame();

// Builds the current level from nothing: empty field, eggs, webs, the duck's cell and the baddies.
void setUpLevel();
