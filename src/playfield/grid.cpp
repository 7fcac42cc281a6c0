// Level generation on the cell grid: the random-start scan, eggs, webs and the duck's start cell.
#include "playfield/grid.h"

#include "engine/random.h"
#include "shell/game_state.h"

void scanForEmptyCell() {
    game.scanX = rnd(1, FIELD_COLUMNS);
    game.scanY = rnd(1, FIELD_ROWS);
    // Reading order from the random start, wrapping from the bottom-right cell to the top-left one.
    while (!isFreeForItem(game.grid[game.scanX][game.scanY])) {
        game.scanX += 1;
        if (game.scanX > FIELD_COLUMNS) {
            game.scanX = 1;
            game.scanY += 1;
            if (game.scanY > FIELD_ROWS) game.scanY = 1;
        }
    }
}

void placeCells(int count, int code) {
    for (int i = 0; i < count; ++i) {
        scanForEmptyCell();
        game.grid[game.scanX][game.scanY] = code;
    }
}

void placeDuck() {
    game.invulnFrames = 0;
    scanForEmptyCell();
    game.duckCol = game.scanX;
    game.duckRow = game.scanY;
}

void clearField() {
    for (int x = 1; x <= FIELD_COLUMNS; ++x) {
        for (int y = 1; y <= FIELD_ROWS; ++y) game.grid[x][y] = CELL_EMPTY;
    }
}
