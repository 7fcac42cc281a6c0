// The 20 x 12 field of cells: cell codes, their tests, level generation and screen positions.
#pragma once

constexpr int FIELD_COLUMNS = 20;
constexpr int FIELD_ROWS = 12;

constexpr int CELL_EMPTY = 0;
constexpr int CELL_EGG = 1;
constexpr int CELL_WEB = 2;
constexpr int CELL_FEATHER = 3;
constexpr int CELL_CRACK = 4;  // 4..7, four crack drawings
constexpr int CELL_CRACK_LAST = 7;

// Every rule reads a cell code through one of these boundaries.
constexpr bool duckMayEnter(int code) { return code < 4; }
constexpr bool castsShadow(int code) { return code < 4; }
constexpr bool blocksBaddie(int code) { return code > 0; }
constexpr bool isFreeForItem(int code) { return code == 0; }
constexpr bool isCrack(int code) { return code > 3; }
constexpr bool isEgg(int code) { return code == 1; }
constexpr bool isWeb(int code) { return code == 2; }

// The first empty cell at or after a random start, in reading order, wrapping (20, 12) to (1, 1).
// Leaves the cell in scanX, scanY.
void scanForEmptyCell();
void placeCells(int count, int code);
// Also ends any invulnerability; the grid is left as it is.
void placeDuck();
// Every playfield cell becomes empty; the border is left alone.
void clearField();

// Top-left pixel of cell (x, y), relative to the drawing origin.
constexpr int cellScreenX(int x) { return (x - 1) * 32; }
constexpr int cellScreenY(int y) { return (y + 2) * 32; }

constexpr int SHADOW_OFFSET = 6;
