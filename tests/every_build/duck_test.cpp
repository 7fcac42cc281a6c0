// Tests of duck control: key reading, walks and their refusals, landings, web holds and shifts.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/keyboard.h"
#include "playfield/duck.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace {
// An actor that only stands where it is put, to watch shifts carry it.
class Marker : public TObject {
public:
    // Both overrides are empty, so a marker's x and y change only when game code moves it, as a
    // shift does.
    void draw() override {}
    void update() override {}
};

// The raw pointer is taken before ownership moves into game.actors. The caller reads it only while
// that list still holds the marker.
TObject* addMarker(int x, int y) {
    auto marker = std::make_unique<Marker>();
    marker->x = x;
    marker->y = y;
    TObject* placed = marker.get();
    game.actors.append(std::move(marker));
    return placed;
}

class DuckTest : public GameTest {
protected:
    // GameTest's own setup runs first, then every test starts with the duck at column 10, row 6.
    void SetUp() override {
        GameTest::SetUp();
        putDuck(10, 6);
    }

    void putDuck(int col, int row) {
        game.duckCol = col;
        game.duckRow = row;
    }

    // Releasing everything first keeps keys from an earlier case or step from staying held into
    // the next one.
    void hold(const std::vector<int>& keys) {
        releaseAllKeys();
        for (int key : keys) headless.press(key);
    }

    // One frame of the game's clock and of the duck.
    void frame() {
        // The clock moves forward one frame before the duck is controlled, so anything stamped
        // with the clock, such as levelClock, sees each frame at a distinct time.
        headless.clock += HeadlessBackend::FRAME_MS;
        controlDuck();
    }
};
}  // namespace

// Across beats up and down: right plus down walks right. When left and right cancel, the vertical
// arrow still counts, so left, right and down walks down. Control with no arrow left after
// cancelling neither walks nor shifts.
TEST_F(DuckTest, HeldKeysChooseOneDirection) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int col, row;  // where the duck ends, from (10, 6)
    };
    const Case cases[] = {
        {"right", {KEY_RIGHT}, 11, 6},
        {"left", {KEY_LEFT}, 9, 6},
        {"up", {KEY_UP}, 10, 5},
        {"down", {KEY_DOWN}, 10, 7},
        {"right and down: across wins", {KEY_RIGHT, KEY_DOWN}, 11, 6},
        {"left and up: across wins", {KEY_LEFT, KEY_UP}, 9, 6},
        {"left, right and down: across cancels", {KEY_LEFT, KEY_RIGHT, KEY_DOWN}, 10, 7},
        {"left and right cancel", {KEY_LEFT, KEY_RIGHT}, 10, 6},
        {"up and down cancel", {KEY_UP, KEY_DOWN}, 10, 6},
        {"no key", {}, 10, 6},
        {"Control alone", {KEY_LEFT_CONTROL}, 10, 6},
        {"Control with cancelling arrows", {KEY_RIGHT_CONTROL, KEY_LEFT, KEY_RIGHT}, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the grid, timer, start flag and sound log are reset each
        // time round.
        game.grid = {};
        game.stepTimer = 0;
        game.started = 0;
        headless.soundsPlayed.clear();
        putDuck(10, 6);
        hold(c.keys);
        controlDuck();
        bool walked = c.col != 10 || c.row != 6;
        EXPECT_EQ(game.duckCol, c.col);
        EXPECT_EQ(game.duckRow, c.row);
        // A walk sets stepTimer to 6, marks the level started, plays only the quack, and leaves a
        // crack on the cell it left.
        EXPECT_EQ(game.stepTimer, walked ? 6 : 0);
        EXPECT_EQ(game.started, walked ? 1 : 0);
        EXPECT_EQ(headless.countSound("quack.ogg"), walked ? 1 : 0);
        EXPECT_EQ(int(headless.soundsPlayed.size()), walked ? 1 : 0);
        if (walked) {
            EXPECT_GE(game.grid[10][6], CELL_CRACK);
            EXPECT_LE(game.grid[10][6], CELL_CRACK_LAST);
        } else {
            EXPECT_EQ(game.grid[10][6], CELL_EMPTY);
        }
    }
}

// Eggs, webs and feathers can be entered. Any crack from CELL_CRACK to CELL_CRACK_LAST blocks, and
// so do the edges. The field spans columns 1 to FIELD_COLUMNS and rows 1 to FIELD_ROWS, which
// these edge cases put at 20 and 12.
TEST_F(DuckTest, WalkTargetsAllowedAndRefused) {
    struct Case {
        const char* name;
        int fromCol, fromRow;
        int key;
        int targetCode;  // put on the target cell when it lies on the field
        bool walks;
        bool directionKept;  // a walk off the field forgets its direction
    };
    const Case cases[] = {
        {"onto an egg", 10, 6, KEY_RIGHT, CELL_EGG, true, true},
        {"onto a web", 10, 6, KEY_LEFT, CELL_WEB, true, true},
        {"onto a feather", 10, 6, KEY_UP, CELL_FEATHER, true, true},
        {"into the lowest crack", 10, 6, KEY_DOWN, CELL_CRACK, false, true},
        {"into the highest crack", 10, 6, KEY_RIGHT, CELL_CRACK_LAST, false, true},
        {"off the left edge", 1, 6, KEY_LEFT, 0, false, false},
        {"off the right edge", 20, 6, KEY_RIGHT, 0, false, false},
        {"off the top edge", 10, 1, KEY_UP, 0, false, false},
        {"off the bottom edge", 10, 12, KEY_DOWN, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.grid = {};
        game.stepTimer = 0;
        game.started = 0;
        game.levelClock = 0;
        headless.clock = 4321;
        headless.soundsPlayed.clear();
        putDuck(c.fromCol, c.fromRow);
        // Subtracting the two comparisons gives -1, 0 or 1. For example, KEY_LEFT gives 0 - 1 = -1
        // and KEY_DOWN gives dy = 1 - 0 = 1.
        int dx = (c.key == KEY_RIGHT) - (c.key == KEY_LEFT);
        int dy = (c.key == KEY_DOWN) - (c.key == KEY_UP);
        int toCol = c.fromCol + dx, toRow = c.fromRow + dy;
        bool onField = toCol >= 1 && toCol <= FIELD_COLUMNS && toRow >= 1 && toRow <= FIELD_ROWS;
        // A target off the field lies in the border, so nothing is written there and the case's
        // targetCode of 0 goes unused.
        if (onField) game.grid[toCol][toRow] = c.targetCode;
        hold({c.key});
        controlDuck();
        // The level's play begins at the first arrow, even a refused one.
        EXPECT_EQ(game.started, 1);
        EXPECT_EQ(game.levelClock, 4321);
        EXPECT_EQ(game.duckCol, c.walks ? toCol : c.fromCol);
        EXPECT_EQ(game.duckRow, c.walks ? toRow : c.fromRow);
        EXPECT_EQ(game.stepTimer, c.walks ? 6 : 0);
        // A walk refused by a crack still records its direction with the timer left at 0. A walk
        // off the field clears the direction to 0.
        EXPECT_EQ(game.stepDX, c.directionKept ? dx : 0);
        EXPECT_EQ(game.stepDY, c.directionKept ? dy : 0);
        EXPECT_EQ(int(headless.soundsPlayed.size()), c.walks ? 1 : 0);
        if (onField) {
            EXPECT_EQ(game.grid[toCol][toRow], c.targetCode) << "the landing frame deals with it";
        }
        // The cell left behind is cracked exactly when the duck walked.
        EXPECT_EQ(isCrack(game.grid[c.fromCol][c.fromRow]), c.walks);
    }
}

// The first arrow stamps levelClock with clock 100. Seven more frames make one more walk, taking
// the duck from column 11 to 12, yet the stamp stays at 100.
TEST_F(DuckTest, OnlyTheFirstArrowOfALevelStartsItsClock) {
    hold({KEY_RIGHT});
    headless.clock = 100;
    controlDuck();
    ASSERT_EQ(game.levelClock, 100);
    for (int i = 0; i < 7; ++i) frame();
    EXPECT_EQ(game.duckCol, 12);
    EXPECT_EQ(game.levelClock, 100);
}

// The call that walks sets the timer to 6 and each later frame lowers it by one. On the fifth
// frame, the sixth call in all, the timer goes from 2 to 1, which is the landing: the egg adds 2
// to the score and pops. At 0 the next frame reads the arrow again, so each step lasts seven
// calls. Over 15 frames this gives three walks and two egg landings.
TEST_F(DuckTest, AHeldArrowWalksEverySeventhFrameAndLandsOnTheSixth) {
    putDuck(2, 5);
    game.grid[3][5] = CELL_EGG;
    game.grid[4][5] = CELL_EGG;
    hold({KEY_RIGHT});
    std::vector<int> timers, scores, cols;
    controlDuck();
    for (int f = 0; f < 15; ++f) {
        timers.push_back(game.stepTimer);
        scores.push_back(game.score);
        cols.push_back(game.duckCol);
        frame();
    }
    EXPECT_EQ(timers, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 6, 5, 4, 3, 2, 1, 0, 6}));
    EXPECT_EQ(scores, (std::vector<int>{0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4}));
    EXPECT_EQ(cols, (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 5}));
    EXPECT_EQ(game.grid[3][5] >= CELL_CRACK, true) << "the egg was collected and the cell left cracked";
    EXPECT_EQ(headless.countSound("pop.ogg"), 2);
    EXPECT_EQ(headless.countSound("quack.ogg"), 3);

    // The walk goes on round the field (right, down, left): every cell left behind shows one of the four
    // crack drawings, chosen afresh at each step, and over some fifty steps each of them turns up.
    std::set<int> cracksLeft = {game.grid[2][5], game.grid[3][5], game.grid[4][5]};
    // Each leg holds one arrow until the duck reaches its edge with the timer back at 0. The
    // 500-frame cap ends a leg that never arrives.
    const std::pair<int, std::function<bool()>> legs[] = {
        {KEY_RIGHT, [] { return game.duckCol == FIELD_COLUMNS; }},
        {KEY_DOWN, [] { return game.duckRow == FIELD_ROWS; }},
        {KEY_LEFT, [] { return game.duckCol == 1; }},
    };
    for (const auto& [key, arrived] : legs) {
        hold({key});
        for (int f = 0; f < 500 && !(arrived() && game.stepTimer == 0); ++f) {
            frame();
            // A timer of exactly 6 means a walk happened this frame, so the cell just left lies
            // one step back against stepDX and stepDY.
            if (game.stepTimer == 6) cracksLeft.insert(game.grid[game.duckCol - game.stepDX][game.duckRow - game.stepDY]);
        }
    }
    ASSERT_EQ(game.duckCol, 1);
    ASSERT_EQ(game.duckRow, FIELD_ROWS);
    // The three walks before, plus 15 steps right from column 5 to 20, 7 down from row 5 to 12,
    // and 19 left from column 20 to 1, give 44 quacks.
    EXPECT_EQ(headless.countSound("quack.ogg"), 3 + 15 + 7 + 19);
    EXPECT_EQ(cracksLeft, (std::set<int>{4, 5, 6, 7}));
}

TEST_F(DuckTest, AKeyPressedWhileBusyIsForgotten) {
    hold({KEY_RIGHT});
    controlDuck();
    hold({});
    // The tap is over long before the timer reaches 0. The duck reads only keys still held, so
    // after the six countdown frames the remaining four find nothing held and the duck stays.
    headless.tap(KEY_DOWN);  // pressed and released during the step
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(game.duckCol, 11);
    EXPECT_EQ(game.duckRow, 6);
}

// At the landing a web is removed without adding to the score. It sets the timer to -80 and clears
// the direction, and the timer then climbs back to 0 one frame at a time.
TEST_F(DuckTest, AWebHoldsTheDuckForEightyFrames) {
    putDuck(2, 5);
    game.grid[3][5] = CELL_WEB;
    hold({KEY_RIGHT});
    controlDuck();
    for (int f = 1; f < 5; ++f) frame();
    frame();  // frame L: the landing
    EXPECT_EQ(game.stepTimer, -80);
    EXPECT_EQ(game.stepDX, 0);
    EXPECT_EQ(game.stepDY, 0);
    EXPECT_EQ(game.grid[3][5], CELL_EMPTY);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(headless.countSound("squish.ogg"), 1);
    for (int f = 1; f <= 80; ++f) frame();  // L + 1 .. L + 80
    EXPECT_EQ(game.stepTimer, 0);
    EXPECT_EQ(game.duckCol, 3) << "the held arrow is not read before L + 81";
    frame();
    EXPECT_EQ(game.duckCol, 4);
    EXPECT_EQ(game.stepTimer, 6);
}

// Control with a horizontal arrow turns the duck's row by one cell, and with a vertical arrow its
// column. The end cell wraps to the far side. The duck and any actor on that line move with their
// cells, while actors on other lines stay. For example, shifting right from column 20 puts the
// duck in column 1 and moves an actor from (5,4) to (6,4).
TEST_F(DuckTest, ShiftTurnsTheDucksLineAndCarriesWhatStandsOnIt) {
    struct Case {
        const char* name;
        int control;
        int arrow;
        int duckCol, duckRow;
        int duckColAfter, duckRowAfter;
        std::vector<std::array<int, 4>> actors;  // x, y before and after
    };
    const Case cases[] = {
        {"right from column 20", KEY_LEFT_CONTROL, KEY_RIGHT, 20, 4, 1, 4,
         {{20, 4, 1, 4}, {5, 4, 6, 4}, {20, 5, 20, 5}, {1, 3, 1, 3}}},
        {"left from column 1", KEY_RIGHT_CONTROL, KEY_LEFT, 1, 4, 20, 4,
         {{1, 4, 20, 4}, {20, 4, 19, 4}, {1, 5, 1, 5}}},
        {"down from row 12", KEY_LEFT_CONTROL, KEY_DOWN, 7, 12, 7, 1,
         {{7, 12, 7, 1}, {7, 1, 7, 2}, {8, 12, 8, 12}}},
        {"up from row 1", KEY_LEFT_CONTROL, KEY_UP, 7, 1, 7, 12,
         {{7, 1, 7, 12}, {7, 5, 7, 4}, {6, 1, 6, 1}}},
        {"right in mid-field", KEY_RIGHT_CONTROL, KEY_RIGHT, 9, 6, 10, 6, {{10, 6, 11, 6}, {10, 7, 10, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every cell tells where it started, so the test can follow it.
        for (int x = 1; x <= FIELD_COLUMNS; ++x) {
            // Each value is unique, for example (20,4) holds 2004, so a moved cell shows where it
            // came from.
            for (int y = 1; y <= FIELD_ROWS; ++y) game.grid[x][y] = 100 * x + y;
        }
        auto before = game.grid;
        game.actors.clear();
        std::vector<TObject*> markers;
        for (const auto& a : c.actors) markers.push_back(addMarker(a[0], a[1]));
        game.stepTimer = 0;
        headless.soundsPlayed.clear();
        putDuck(c.duckCol, c.duckRow);
        hold({c.control, c.arrow});
        controlDuck();

        int dx = (c.arrow == KEY_RIGHT) - (c.arrow == KEY_LEFT);
        int dy = (c.arrow == KEY_DOWN) - (c.arrow == KEY_UP);
        // The loop also covers the border rows and columns outside the field, which a shift must
        // leave unchanged.
        for (int x = 0; x < GRID_COLUMNS; ++x) {
            for (int y = 0; y < GRID_ROWS; ++y) {
                bool onLine = (dx != 0 && y == c.duckRow) || (dy != 0 && x == c.duckCol);
                bool onField = x >= 1 && x <= FIELD_COLUMNS && y >= 1 && y <= FIELD_ROWS;
                // This gives the cell that moved into (x, y) along the line, wrapping within 1 to
                // FIELD_COLUMNS. For dx = 1 and x = 1 it gives (1 - 1 + 19) % 20 + 1 = 20. For dx
                // = -1 and x = 20 it gives (20 + 1 + 19) % 20 + 1 = 1.
                int fromX = onLine && onField ? (x - dx + FIELD_COLUMNS - 1) % FIELD_COLUMNS + 1 : x;
                int fromY = onLine && onField ? (y - dy + FIELD_ROWS - 1) % FIELD_ROWS + 1 : y;
                ASSERT_EQ(game.grid[x][y], before[fromX][fromY]) << "cell " << x << "," << y;
            }
        }
        EXPECT_EQ(game.duckCol, c.duckColAfter);
        EXPECT_EQ(game.duckRow, c.duckRowAfter);
        EXPECT_EQ(game.grid[game.duckCol][game.duckRow], before[c.duckCol][c.duckRow]) << "the duck rides its cell";
        for (std::size_t i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i]->x, c.actors[i][2]) << "actor " << i;
            EXPECT_EQ(markers[i]->y, c.actors[i][3]) << "actor " << i;
        }
        // A shift sets the timer to -6 rather than 6, and it plays only the clunk.
        EXPECT_EQ(game.stepTimer, -6);
        EXPECT_EQ(headless.soundsPlayed, std::vector<std::string>{"clunk.ogg"});
    }
}

// The timer climbs from -6 to 0 and the next frame shifts again, once every seven calls. After
// three shifts the egg under the duck has ridden down to row 9 with no score, no pop and no
// squish, although the web also moved along the column.
TEST_F(DuckTest, AShiftNeverCollectsAndRepeatsEverySeventhFrame) {
    game.grid[10][6] = CELL_EGG;  // under the duck: a shift carries it but never lands on it
    game.grid[10][7] = CELL_WEB;
    hold({KEY_LEFT_CONTROL, KEY_DOWN});
    controlDuck();
    std::vector<int> timers, rows;
    for (int f = 0; f < 15; ++f) {
        timers.push_back(game.stepTimer);
        rows.push_back(game.duckRow);
        frame();
    }
    EXPECT_EQ(timers, (std::vector<int>{-6, -5, -4, -3, -2, -1, 0, -6, -5, -4, -3, -2, -1, 0, -6}));
    EXPECT_EQ(rows, (std::vector<int>{7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 9}));
    EXPECT_EQ(game.grid[10][9], CELL_EGG);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(headless.countSound("clunk.ogg"), 3);
    EXPECT_EQ(headless.countSound("pop.ogg") + headless.countSound("squish.ogg"), 0);
}

// As with a plain arrow, the first shift marks the level started and stamps levelClock with the
// current clock, 2000.
TEST_F(DuckTest, ControlPlusArrowStartsTheLevelToo) {
    headless.clock = 2000;
    hold({KEY_RIGHT_CONTROL, KEY_UP});
    controlDuck();
    EXPECT_EQ(game.started, 1);
    EXPECT_EQ(game.levelClock, 2000);
}
