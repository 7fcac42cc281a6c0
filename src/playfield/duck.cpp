// The player's duck: one frame of walking, landing, web holds and row/column shifts.
#include "playfield/duck.h"

#include "engine/clock.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

namespace {
constexpr int WALK_FRAMES = 6;     // a walk step lands when the timer reaches 1
constexpr int SHIFT_FRAMES = 6;    // cool-down after a shift
constexpr int WEB_HOLD_FRAMES = 80;
constexpr int EGG_POINTS = 2;
constexpr int LANDING_FRAME = 1;

int keyValue(int key) { return keyDown(key) ? 1 : 0; }

// Rows and columns turn like rings: one step past an edge comes back in at the other.
int wrapColumn(int x) {
    if (x < 1) return FIELD_COLUMNS;
    if (x > FIELD_COLUMNS) return 1;
    return x;
}

int wrapRow(int y) {
    if (y < 1) return FIELD_ROWS;
    if (y > FIELD_ROWS) return 1;
    return y;
}

// What the duck finds on the cell it lands on.
void land() {
    int& cell = game.grid[game.duckCol][game.duckRow];
    if (isWeb(cell)) {
        // The web holds the duck fast but does not hurt it.
        game.stepTimer = -WEB_HOLD_FRAMES;
        game.stepDX = 0;
        game.stepDY = 0;
        cell = CELL_EMPTY;
        playSound(game.sndSquish);
    }
    if (game.stepTimer == LANDING_FRAME && isEgg(cell)) {
        cell = CELL_EMPTY;
        playSound(game.sndPop);
        game.score += EGG_POINTS;
    }
}

// A step, shift cool-down or web hold runs on; keys are not read.
void runBusyFrame() {
    if (game.stepTimer > 0) game.stepTimer -= 1;
    else game.stepTimer += 1;
    if (game.stepTimer == LANDING_FRAME) land();
}

// Left or right wins over up or down; opposite keys cancel each other. The keys are read one by one in
// a fixed order: each read handles the events that came meanwhile, and a recorded game must see them at
// the same read on every build.
void readDirection() {
    int right = keyValue(KEY_RIGHT);
    int left = keyValue(KEY_LEFT);
    game.stepDX = right - left;
    game.stepDY = 0;
    if (game.stepDX == 0) {
        int down = keyValue(KEY_DOWN);
        int up = keyValue(KEY_UP);
        game.stepDY = down - up;
    }
}

void shiftRow(int row, int dx) {
    auto& grid = game.grid;
    if (dx > 0) {
        int last = grid[FIELD_COLUMNS][row];
        for (int x = FIELD_COLUMNS; x > 1; --x) grid[x][row] = grid[x - 1][row];
        grid[1][row] = last;
    } else {
        int first = grid[1][row];
        for (int x = 1; x < FIELD_COLUMNS; ++x) grid[x][row] = grid[x + 1][row];
        grid[FIELD_COLUMNS][row] = first;
    }
    for (const auto& actor : game.actors) {
        if (actor->y == row) actor->x = wrapColumn(actor->x + dx);
    }
}

void shiftColumn(int column, int dy) {
    auto& cells = game.grid[column];
    if (dy > 0) {
        int last = cells[FIELD_ROWS];
        for (int y = FIELD_ROWS; y > 1; --y) cells[y] = cells[y - 1];
        cells[1] = last;
    } else {
        int first = cells[1];
        for (int y = 1; y < FIELD_ROWS; ++y) cells[y] = cells[y + 1];
        cells[FIELD_ROWS] = first;
    }
    for (const auto& actor : game.actors) {
        if (actor->x == column) actor->y = wrapRow(actor->y + dy);
    }
}

// The duck's whole line turns one cell, carrying its cracks, the duck and every actor on it,
// so a shift can reopen a way that cracks had closed.
void shift() {
    if (game.stepDX != 0) shiftRow(game.duckRow, game.stepDX);
    else shiftColumn(game.duckCol, game.stepDY);
    game.duckCol = wrapColumn(game.duckCol + game.stepDX);
    game.duckRow = wrapRow(game.duckRow + game.stepDY);
    game.stepTimer = -SHIFT_FRAMES;
    playSound(game.sndClunk);
}

// A walk never wraps and never enters a crack; the cell left behind cracks.
void walk() {
    int toCol = game.duckCol + game.stepDX;
    int toRow = game.duckRow + game.stepDY;
    if (toCol < 1 || toCol > FIELD_COLUMNS || toRow < 1 || toRow > FIELD_ROWS) {
        game.stepDX = 0;
        game.stepDY = 0;
        return;
    }
    bool noDirection = game.stepDX == 0 && game.stepDY == 0;
    if (!duckMayEnter(game.grid[toCol][toRow]) || noDirection) return;
    game.grid[game.duckCol][game.duckRow] = rnd(CELL_CRACK, CELL_CRACK_LAST);
    game.duckCol = toCol;
    game.duckRow = toRow;
    game.stepTimer = WALK_FRAMES;
    playSound(game.sndQuack);
}

void runReadyFrame() {
    readDirection();
    bool hasDirection = game.stepDX != 0 || game.stepDY != 0;
    // The level's play, and its bonus window, begin at the first arrow, even a refused one.
    if (game.started == 0 && hasDirection) {
        game.started = 1;
        game.levelClock = millisecs();
    }
    bool control = keyDown(KEY_LEFT_CONTROL) || keyDown(KEY_RIGHT_CONTROL);
    if (control && hasDirection) shift();
    else walk();
}
}  // namespace

void controlDuck() {
    if (game.stepTimer != 0) runBusyFrame();
    else runReadyFrame();
}
