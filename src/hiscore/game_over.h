// The end of a game: ranking, the game-over screen, name entry and saving the table.
#pragma once

void gameOver();
void enterName();
