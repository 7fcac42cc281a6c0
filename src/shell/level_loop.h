// One game, level after level, until the last life is lost.
#pragma once

void playGame();
