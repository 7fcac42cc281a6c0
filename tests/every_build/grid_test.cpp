// Tests of the cell grid: the random-start scan, level generation and the untouched border.
#include <random>

#include "actors/bonuses.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "playfield/duck.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "test_support.h"

namespace {
// Seeds the random source so that the next scan starts at (x, y).
void seedScanStart(int x, int y) {
    // Tries seeds from 1 up until the first two draws give (x, y), then seeds again with the
    // winner. The scan is then expected to make those same two draws, column then row, as its
    // start.
    for (std::uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        int startX = rnd(1, FIELD_COLUMNS);
        int startY = rnd(1, FIELD_ROWS);
        if (startX == x && startY == y) {
            seedRandom(seed);
            return;
        }
    }
}

struct Cell {
    int x, y;
};

// Counts only the playable field, indexes 1 to FIELD_COLUMNS and 1 to FIELD_ROWS, never the border
// ring.
int countCells(int code) {
    int count = 0;
    for (int x = 1; x <= FIELD_COLUMNS; ++x) {
        for (int y = 1; y <= FIELD_ROWS; ++y) count += game.grid[x][y] == code;
    }
    return count;
}

void expectBorderEmpty() {
    // The border is the ring at index 0 and at the last index of each axis. A failed assert
    // returns from this helper only, so callers still run to their end.
    for (int x = 0; x < GRID_COLUMNS; ++x) {
        ASSERT_EQ(game.grid[x][0], 0) << "column " << x;
        ASSERT_EQ(game.grid[x][GRID_ROWS - 1], 0) << "column " << x;
    }
    for (int y = 0; y < GRID_ROWS; ++y) {
        ASSERT_EQ(game.grid[0][y], 0) << "row " << y;
        ASSERT_EQ(game.grid[GRID_COLUMNS - 1][y], 0) << "row " << y;
    }
}
}  // namespace

using GridTest = GameTest;

TEST_F(GridTest, ScanFindsTheFirstEmptyCellInReadingOrderFromItsStart) {
    struct Case {
        const char* name;
        Cell start;
        std::vector<Cell> occupied;
        Cell found;
    };
    // The scan runs along a row, goes on at column 1 of the next row, and goes from (20, 12) back
    // to (1, 1). Any non-empty code, here CELL_CRACK, counts as taken.
    const Case cases[] = {
        {"start empty", {7, 3}, {{8, 3}}, {7, 3}},
        {"along the row", {7, 3}, {{7, 3}, {8, 3}}, {9, 3}},
        {"column 20 goes on at the next row", {20, 5}, {{20, 5}}, {1, 6}},
        {"bottom right goes on at the top left", {20, 12}, {{20, 12}}, {1, 1}},
        {"wraps and keeps scanning", {19, 12}, {{19, 12}, {20, 12}, {1, 1}, {2, 1}}, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.grid = {};
        for (Cell cell : c.occupied) game.grid[cell.x][cell.y] = CELL_CRACK;
        seedScanStart(c.start.x, c.start.y);
        scanForEmptyCell();
        EXPECT_EQ(game.scanX, c.found.x);
        EXPECT_EQ(game.scanY, c.found.y);
    }
}

// Three free cells include the last and first in reading order, so a placement must also skip over
// the wrap.
TEST_F(GridTest, PlaceCellsNeverPutsTwoItemsInOneCell) {
    // Every cell but three is taken: three placements must fill exactly those three.
    for (int x = 1; x <= FIELD_COLUMNS; ++x) {
        for (int y = 1; y <= FIELD_ROWS; ++y) game.grid[x][y] = CELL_WEB;
    }
    game.grid[3][4] = game.grid[20][12] = game.grid[1][1] = CELL_EMPTY;
    placeCells(3, CELL_EGG);
    EXPECT_EQ(game.grid[3][4], CELL_EGG);
    EXPECT_EQ(game.grid[20][12], CELL_EGG);
    EXPECT_EQ(game.grid[1][1], CELL_EGG);
    expectBorderEmpty();
}

TEST_F(GridTest, LevelSetUpFillsTheFieldForTheLevel) {
    struct Case {
        int level;
        int eggs, webs, baddies;
    };
    // The first three rows fit eggs = level + 5 and webs = level + 2. At level 100 those would
    // give 105 and 102, so the expected 100 and 80 are limits, as 12 baddies is at level 22.
    const Case cases[] = {{1, 6, 3, 1}, {2, 7, 4, 2}, {22, 27, 24, 12}, {100, 100, 80, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        game.level = c.level;
        // The stray crack and the dead, started and mid-hold state all have to be reset. The empty
        // count shows the crack is gone.
        game.grid[5][5] = CELL_CRACK;  // left over from the level before
        game.invulnFrames = 77;
        game.started = 1;
        game.alive = 0;
        game.deathFrames = 120;
        game.stepTimer = -3;
        setUpLevel();
        EXPECT_EQ(countCells(CELL_EGG), c.eggs);
        EXPECT_EQ(countCells(CELL_WEB), c.webs);
        EXPECT_EQ(countCells(CELL_EMPTY), FIELD_COLUMNS * FIELD_ROWS - c.eggs - c.webs);
        EXPECT_EQ(game.grid[game.duckCol][game.duckRow], CELL_EMPTY);
        EXPECT_EQ(game.actors.size(), c.baddies);
        EXPECT_EQ(game.invulnFrames, 0);
        EXPECT_EQ(game.stepTimer, 0);
        EXPECT_EQ(game.started, 0);
        EXPECT_EQ(game.alive, 1);
        EXPECT_EQ(game.deathFrames, 0);
        expectBorderEmpty();
    }
}

TEST_F(GridTest, PlaceDuckLeavesTheGridAsItIs) {
    game.level = 1;
    setUpLevel();
    auto before = game.grid;
    game.invulnFrames = 250;
    // Placing the duck changes no cell; it only resets invulnerability and picks an empty cell.
    placeDuck();
    EXPECT_EQ(game.grid, before);
    EXPECT_EQ(game.invulnFrames, 0);
    EXPECT_EQ(game.grid[game.duckCol][game.duckRow], CELL_EMPTY);
}

TEST_F(GridTest, BorderStaysEmptyThroughWalksShiftsBaddiesAndBonuses) {
    // Random walks and shifts in every direction, with the baddies and bonuses at play too.
    std::mt19937 keys(7);
    const int arrows[] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
    game.level = 12;
    setUpLevel();
    for (int frame = 0; frame < 3000; ++frame) {
        releaseAllKeys();
        pressKey(arrows[keys() % 4]);
        if (keys() % 3 == 0) pressKey(KEY_LEFT_CONTROL);
        // The level is set up again after a death and every 500 frames, before the duck is moved,
        // so controlDuck never runs on a dead duck.
        if (game.alive == 0 || frame % 500 == 0) setUpLevel();
        controlDuck();
        if (frame % 40 == 0) spawnBonus();
        game.actors.runPass();
        expectBorderEmpty();
    }
}
