// Tests of the baddies: their move decisions, waits, glide, freeze, catching the duck, drawing and placement.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actors/actor_list.h"
#include "actors/baddies.h"
#include "engine/draw.h"
#include "engine/random.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace {
// The codes as rnd(1, 4) and rnd(1, 3) return them.
constexpr int RIGHT = 1, LEFT = 2, DOWN = 3, UP = 4;       // the random direction draw
constexpr int CHASE_ACROSS = 1, CHASE_ALONG = 2, KEEP = 3;  // the chase draw: column, row, none

// A seed whose first two draws are the given random direction and chase choice.
std::uint32_t seedForDecision(int direction, int chase) {
    // Tries seeds upward until a fresh stream gives the pair; the chase draw is made only when the
    // direction matches, and reseeding with the result replays both draws.
    for (std::uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        int d = rnd(1, 4);
        if (d == direction && rnd(1, 3) == chase) return seed;
    }
}

class BaddieTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game.started = 1;
        game.alive = 1;
        game.level = 1;
        // The bottom-right corner keeps the duck off the cells that most tests use.
        placeDuckAt(20, 12);
    }

    static void placeDuckAt(int col, int row) {
        game.duckCol = col;
        game.duckRow = row;
    }

    // The reference points at the list-owned baddie and stays usable until the list is cleared.
    static TBaddie& addBaddie(int x, int y, int timer = 0) {
        auto baddie = std::make_unique<TBaddie>();
        baddie->x = x;
        baddie->y = y;
        baddie->timer = timer;
        TBaddie& added = *baddie;
        game.actors.append(std::move(baddie));
        return added;
    }

    static void addBonus(int x, int y) {
        auto bonus = std::make_unique<TBonus>();
        bonus->x = x;
        bonus->y = y;
        bonus->timer = 1000;
        game.actors.append(std::move(bonus));
    }

    static void fillField(int code) {
        for (int x = 1; x <= FIELD_COLUMNS; ++x) {
            // The playfield runs from 1 in both directions; the edge cases treat column 0 or 21
            // and row 0 or 13 as off it.
            for (int y = 1; y <= FIELD_ROWS; ++y) game.grid[x][y] = code;
        }
    }

    // The body pass of one draw of the baddie (its second draw call).
    static DrawCall drawnBody(TBaddie& baddie) {
        // The first recorded call is the shadow, the second the body.
        std::vector<DrawCall> calls;
        recordDraws(&calls);
        baddie.draw();
        recordDraws(nullptr);
        EXPECT_EQ(calls.size(), 2u);
        // at(1) throws rather than reading past the end when fewer than two calls were made.
        return calls.at(1);
    }
};

// ---- Decisions ----

enum Obstacle { NOTHING, CELL_CODE, A_BONUS, A_BADDIE };

struct DecisionCase {
    const char* name;
    int fromX, fromY;
    int duckX, duckY;
    int direction, chase;
    Obstacle obstacle;
    int code;  // for CELL_CODE
    int toX, toY;  // the cell the decision aims at (where the obstacle goes)
    bool moves;
    // After a step right dx is 5 and dy 0; the offset counts down over the glide.
    int dx, dy;    // direction and glide offset left after a move
};

// A chase overrides the drawn direction: with the duck at (9,8), CHASE_ACROSS steps right even
// when LEFT was drawn. A chase already on the duck's line, a step off the field, or any obstacle
// in the target cell leaves the baddie in place.
const DecisionCase DECISIONS[] = {
    {"free step right", 5, 5, 20, 12, RIGHT, KEEP, NOTHING, 0, 6, 5, true, 5, 0},
    {"free step left", 5, 5, 20, 12, LEFT, KEEP, NOTHING, 0, 4, 5, true, -5, 0},
    {"free step down", 5, 5, 20, 12, DOWN, KEEP, NOTHING, 0, 5, 6, true, 0, 5},
    {"free step up", 5, 5, 20, 12, UP, KEEP, NOTHING, 0, 5, 4, true, 0, -5},
    {"chase across to a duck on the right", 5, 5, 9, 8, LEFT, CHASE_ACROSS, NOTHING, 0, 6, 5, true, 5, 0},
    {"chase along to a duck below", 5, 5, 9, 8, UP, CHASE_ALONG, NOTHING, 0, 5, 6, true, 0, 5},
    {"chase across to a duck on the left", 5, 5, 2, 2, RIGHT, CHASE_ACROSS, NOTHING, 0, 4, 5, true, -5, 0},
    {"chase along to a duck above", 5, 5, 2, 2, DOWN, CHASE_ALONG, NOTHING, 0, 5, 4, true, 0, -5},
    {"chase across, already in the duck's column", 5, 5, 5, 9, RIGHT, CHASE_ACROSS, NOTHING, 0, 5, 5, false, 0, 0},
    {"chase along, already in the duck's row", 5, 5, 9, 5, RIGHT, CHASE_ALONG, NOTHING, 0, 5, 5, false, 0, 0},
    {"right edge", 20, 5, 1, 1, RIGHT, KEEP, NOTHING, 0, 21, 5, false, 0, 0},
    {"left edge", 1, 5, 20, 1, LEFT, KEEP, NOTHING, 0, 0, 5, false, 0, 0},
    {"bottom edge", 5, 12, 1, 1, DOWN, KEEP, NOTHING, 0, 5, 13, false, 0, 0},
    {"top edge", 5, 1, 1, 12, UP, KEEP, NOTHING, 0, 5, 0, false, 0, 0},
    {"egg", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, CELL_EGG, 6, 5, false, 0, 0},
    {"web", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, CELL_WEB, 6, 5, false, 0, 0},
    {"feather", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, CELL_FEATHER, 6, 5, false, 0, 0},
    {"crack 4", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, 4, 6, 5, false, 0, 0},
    {"crack 5", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, 5, 6, 5, false, 0, 0},
    {"crack 6", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, 6, 6, 5, false, 0, 0},
    {"crack 7", 5, 5, 20, 12, RIGHT, KEEP, CELL_CODE, 7, 6, 5, false, 0, 0},
    {"a bonus", 5, 5, 20, 12, RIGHT, KEEP, A_BONUS, 0, 6, 5, false, 0, 0},
    {"another baddie", 5, 5, 20, 12, RIGHT, KEEP, A_BADDIE, 0, 6, 5, false, 0, 0},
};

TEST_F(BaddieTest, DecisionsMoveOntoBareFreeFloorOrWaitTenAfterABlockedMove) {
    for (const DecisionCase& c : DECISIONS) {
        SCOPED_TRACE(c.name);
        game.actors.clear();
        fillField(CELL_EMPTY);
        placeDuckAt(c.duckX, c.duckY);
        if (c.obstacle == CELL_CODE) game.grid[c.toX][c.toY] = c.code;
        if (c.obstacle == A_BONUS) addBonus(c.toX, c.toY);
        if (c.obstacle == A_BADDIE) addBaddie(c.toX, c.toY, 30);
        TBaddie& baddie = addBaddie(c.fromX, c.fromY);

        // The same stream replayed: two draws decide, a third sets the wait only after a move.
        std::uint32_t seed = seedForDecision(c.direction, c.chase);
        // Replays the stream: two draws decide, a third gives the wait only after a move, and a
        // baddie that stays waits 10 with no draw.
        seedRandom(seed);
        rnd(1, 4);
        rnd(1, 3);
        int expectedTimer = c.moves ? rnd(20, 50) : 10;
        int nextDraw = rnd(1, 1000000);

        seedRandom(seed);
        baddie.update();

        EXPECT_EQ(baddie.x, c.moves ? c.toX : c.fromX);
        EXPECT_EQ(baddie.y, c.moves ? c.toY : c.fromY);
        EXPECT_EQ(baddie.dx, c.dx);
        EXPECT_EQ(baddie.dy, c.dy);
        EXPECT_EQ(baddie.timer, expectedTimer);
        // A matching next value shows the update drew exactly those numbers, no more and no fewer.
        EXPECT_EQ(rnd(1, 1000000), nextDraw) << "random numbers drawn by the decision";
        EXPECT_EQ(game.alive, 1);
    }
}

TEST_F(BaddieTest, TheWaitAfterAMoveShortensWithTheLevel) {
    struct Band {
        int level, shortest, longest;
    };
    // Each band is checked at its first and last level: 1 to 4 wait 20 to 50, 5 to 9 wait 18 to
    // 40, 10 to 19 wait 15 to 30, 20 and up wait 10 to 20.
    const Band bands[] = {{1, 20, 50}, {4, 20, 50}, {5, 18, 40}, {9, 18, 40},
                          {10, 15, 30}, {19, 15, 30}, {20, 10, 20}, {60, 10, 20}};
    for (const Band& band : bands) {
        SCOPED_TRACE(testing::Message() << "level " << band.level);
        game.level = band.level;
        // (15,10) is in neither column 5 nor row 5, so a chase always has a step to take.
        placeDuckAt(15, 10);  // every way out of (5, 5) is open and every chase moves
        int shortest = 1000, longest = -1;
        // 2000 unseeded decisions make both ends of each range all but sure to appear.
        for (int i = 0; i < 2000; ++i) {
            game.actors.clear();
            TBaddie& baddie = addBaddie(5, 5);
            baddie.update();
            ASSERT_NE(std::make_pair(baddie.x, baddie.y), std::make_pair(5, 5));
            shortest = std::min(shortest, baddie.timer);
            longest = std::max(longest, baddie.timer);
        }
        EXPECT_EQ(shortest, band.shortest);
        EXPECT_EQ(longest, band.longest);
    }
}

TEST_F(BaddieTest, TheDecisionComesAtTheFirstUpdateThatFindsTheCountdownAtZero) {
    // Timer 3 counts to 2, 1 and 0 without moving; the fourth update finds 0 and decides with the
    // seeded draws still unused.
    TBaddie& baddie = addBaddie(5, 5, 3);
    seedRandom(seedForDecision(RIGHT, KEEP));
    for (int expected : {2, 1, 0}) {
        baddie.update();
        EXPECT_EQ(baddie.timer, expected);
        EXPECT_EQ(baddie.x, 5);
    }
    baddie.update();
    EXPECT_EQ(baddie.x, 6) << "the waiting updates drew no random numbers";
}

// ---- Glide ----

TEST_F(BaddieTest, AMovedBaddieGlidesFromTheCellItLeftAndArrivesFiveUpdatesLater) {
    struct Glide {
        int direction;
        int stepX, stepY;
    };
    const Glide glides[] = {{RIGHT, 1, 0}, {LEFT, -1, 0}, {DOWN, 0, 1}, {UP, 0, -1}};
    for (const Glide& g : glides) {
        SCOPED_TRACE(testing::Message() << "direction " << g.direction);
        game.actors.clear();
        TBaddie& baddie = addBaddie(5, 5);
        seedRandom(seedForDecision(g.direction, KEEP));
        baddie.update();
        ASSERT_EQ(baddie.x, 5 + g.stepX);
        ASSERT_EQ(baddie.y, 5 + g.stepY);
        for (int updates = 0; updates <= 6; ++updates) {
            // Five units of 4 pixels: the body starts 20 pixels back toward the cell it left, and
            // holds still from the fifth update on.
            int left = std::max(0, 5 - updates);  // glide units still to cover
            DrawCall body = drawnBody(baddie);
            EXPECT_EQ(body.x, cellScreenX(baddie.x) - 4 * left * g.stepX) << "after " << updates << " updates";
            EXPECT_EQ(body.y, cellScreenY(baddie.y) - 4 * left * g.stepY) << "after " << updates << " updates";
            // Seven updates against a wait of at least 20 leave no room for a second decision.
            baddie.update();
        }
        EXPECT_EQ(baddie.x, 5 + g.stepX) << "no decision during the glide";
    }
}

// ---- Freeze and catch ----

TEST_F(BaddieTest, AFrozenBaddieHoldsItsCountdownAndStillCatches) {
    TBaddie& baddie = addBaddie(5, 5, 7);
    // 100 frozen frames outlast the 50 updates below.
    game.freezeFrames = 100;
    seedRandom(42);
    for (int i = 0; i < 50; ++i) baddie.update();
    EXPECT_EQ(baddie.timer, 7);
    EXPECT_EQ(std::make_pair(baddie.x, baddie.y), std::make_pair(5, 5));
    int nextDraw = rnd(1, 1000000);
    seedRandom(42);
    // Reseeding with 42 gives the same first value, so none of the 50 frozen updates drew a
    // number.
    EXPECT_EQ(rnd(1, 1000000), nextDraw) << "a frozen baddie decides nothing";

    // Moving the duck onto the frozen baddie shows the freeze does not stop a catch.
    placeDuckAt(5, 5);
    baddie.update();
    EXPECT_EQ(game.alive, 0);
    EXPECT_EQ(headless.countSound("booom.ogg"), 1);
}

TEST_F(BaddieTest, AnInvulnerableDuckIsCaughtAtTheFirstUpdateAfterInvulnerabilityEnds) {
    TBaddie& baddie = addBaddie(5, 5, 100);
    placeDuckAt(5, 5);
    // invulnFrames 3, 2, 1 each spare the duck; the loop ends with 0, and the next update catches.
    for (game.invulnFrames = 3; game.invulnFrames > 0; --game.invulnFrames) {
        baddie.update();
        EXPECT_EQ(game.alive, 1);
    }
    EXPECT_EQ(headless.countSound("booom.ogg"), 0);
    baddie.update();
    EXPECT_EQ(game.alive, 0);
    EXPECT_EQ(headless.countSound("booom.ogg"), 1);
}

TEST_F(BaddieTest, TheCatchDoesNotEndTheUpdate) {
    placeDuckAt(5, 5);
    TBaddie& baddie = addBaddie(5, 5, 0);
    seedRandom(seedForDecision(RIGHT, KEEP));
    baddie.update();
    EXPECT_EQ(game.alive, 0);
    // alive is 0, yet the same update still decides and steps right.
    EXPECT_EQ(std::make_pair(baddie.x, baddie.y), std::make_pair(6, 5)) << "it still decides and steps off";
}

TEST_F(BaddieTest, ABaddieThatStepsOntoTheDuckCatchesItAtItsNextUpdate) {
    placeDuckAt(6, 5);
    TBaddie& baddie = addBaddie(5, 5, 0);
    // UP is drawn but CHASE_ACROSS steps right onto the duck at (6,5); the catch looks only at the
    // cell where the update began, so it comes one update later.
    seedRandom(seedForDecision(UP, CHASE_ACROSS));
    baddie.update();
    ASSERT_EQ(std::make_pair(baddie.x, baddie.y), std::make_pair(6, 5));
    EXPECT_EQ(game.alive, 1);
    baddie.update();
    EXPECT_EQ(game.alive, 0);
}

TEST_F(BaddieTest, ACatchMidPassStopsTheUpdatesOfTheActorsAfterTheCatcher) {
    placeDuckAt(8, 8);
    TBaddie& before = addBaddie(2, 2, 5);
    // Each baddie waits 5, so an update shows up as a drop to 4.
    TBaddie& catcher = addBaddie(8, 8, 5);
    TBaddie& after = addBaddie(12, 2, 5);
    std::vector<DrawCall> calls;
    recordDraws(&calls);
    game.actors.runPass();
    // 3 baddies, each with a shadow and a body call.
    EXPECT_EQ(calls.size(), 6u) << "every baddie is still drawn";
    EXPECT_EQ(game.alive, 0);
    // before and the catcher were updated; after was not, since alive went to 0 in the catcher's
    // update.
    EXPECT_EQ(before.timer, 4);
    EXPECT_EQ(catcher.timer, 4);
    EXPECT_EQ(after.timer, 5);

    game.actors.runPass();
    EXPECT_EQ(before.timer, 4) << "nothing is updated once the duck is dead";
    // The second pass catches nothing more: the sound played once over both passes.
    EXPECT_EQ(headless.countSound("booom.ogg"), 1);
}

// ---- Drawing ----

TEST_F(BaddieTest, DrawShowsTheAnimationFrameOrTheDarkFirstFrameWhenFrozen) {
    struct Look {
        std::uint32_t clock;
        int freezeFrames;
        int frame;
        int shade;
    };
    // Kind 3 alternates frames 6 and 7 every 500 ticks: 1700 falls in the fourth span, so 7; a
    // frozen baddie shows 6 at shade 50.
    const Look looks[] = {
        {0, 0, 6, 255},        {499, 0, 6, 255},  {500, 0, 7, 255},
        {1000, 0, 6, 255},     {1700, 0, 7, 255}, {1700, 1, 6, 50},
        {0u - 500u, 0, 7, 255},  // the 32-bit clock wrapped to -500
    };
    TBaddie& baddie = addBaddie(4, 7);
    baddie.kind = 3;
    baddie.dx = 2;
    baddie.dy = -3;
    for (const Look& look : looks) {
        SCOPED_TRACE(testing::Message() << "clock " << look.clock << ", freeze " << look.freezeFrames);
        headless.clock = look.clock;
        game.freezeFrames = look.freezeFrames;
        // Starting off-white and part see-through shows the draw sets its own state and leaves
        // white at alpha 1 behind.
        setColor(10, 20, 30);
        setAlpha(0.3);
        std::vector<DrawCall> calls;
        recordDraws(&calls);
        baddie.draw();
        recordDraws(nullptr);
        ASSERT_EQ(calls.size(), 2u);
        const DrawCall& shadow = calls[0];
        const DrawCall& body = calls[1];
        // Glide offsets move the body back 4 pixels per unit: dx 2 gives -8 and dy -3 gives +12.
        int bodyX = 3 * 32 - 8, bodyY = 9 * 32 + 12;
        EXPECT_EQ(shadow.what, game.imgBaddies.name);
        EXPECT_EQ(shadow.frame, look.frame);
        EXPECT_EQ(body.frame, look.frame);
        // The shadow sits 6 pixels right and down, black at half alpha.
        EXPECT_EQ(std::make_pair(shadow.x, shadow.y), std::make_pair(bodyX + 6.0, bodyY + 6.0));
        EXPECT_EQ(std::make_pair(body.x, body.y), std::make_pair(double(bodyX), double(bodyY)));
        EXPECT_EQ(shadow.state.red + shadow.state.green + shadow.state.blue, 0);
        EXPECT_DOUBLE_EQ(shadow.state.alpha, 0.5);
        EXPECT_EQ(body.state.red, look.shade);
        EXPECT_EQ(body.state.green, look.shade);
        EXPECT_EQ(body.state.blue, look.shade);
        EXPECT_DOUBLE_EQ(body.state.alpha, 1.0);
        EXPECT_EQ(body.state.blend, BLEND_ALPHA);
        EXPECT_EQ(drawState().red + drawState().green + drawState().blue, 3 * 255) << "left white";
        EXPECT_DOUBLE_EQ(drawState().alpha, 1.0);
    }
}

// ---- Placement ----

struct Placed {
    int x, y, kind, timer;
};

// The placements that the random stream gives on an empty field, worked out by hand.
std::vector<Placed> expectedPlacements(std::uint32_t seed, int count, int duckCol, int duckRow) {
    seedRandom(seed);
    std::vector<Placed> placed;
    for (int i = 0; i < count; ++i) {
        int x, y;
        bool taken;
        do {
            do {
                x = rnd(1, 20);
                y = rnd(1, 12);
            } while (x == duckCol || y == duckRow);
            taken = std::any_of(placed.begin(), placed.end(), [&](const Placed& p) { return p.x == x && p.y == y; });
        } while (taken);
        int kind = rnd(0, 7);
        int timer = rnd(20, 60);
        placed.push_back({x, y, kind, timer});
    }
    return placed;
}

TEST_F(BaddieTest, PlacementDrawsCellsOffTheDucksLinesAndTracesEachBaddie) {
    placeDuckAt(10, 6);
    // A freeze already running shows that placement clears it.
    game.freezeFrames = 99;
    std::vector<Placed> expected = expectedPlacements(7, 12, 10, 6);
    seedRandom(7);
    placeBaddies(12);

    EXPECT_EQ(game.freezeFrames, 0);
    ASSERT_EQ(game.actors.size(), 12);
    ASSERT_EQ(headless.lines.size(), 12u) << "one trace line per baddie and nothing else";
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(testing::Message() << "baddie " << i);
        // The cast checks that each placed actor is a TBaddie.
        auto* baddie = dynamic_cast<TBaddie*>(game.actors.at(i));
        ASSERT_NE(baddie, nullptr);
        EXPECT_EQ(baddie->x, expected[i].x);
        EXPECT_EQ(baddie->y, expected[i].y);
        EXPECT_EQ(baddie->kind, expected[i].kind);
        EXPECT_EQ(baddie->timer, expected[i].timer);
        EXPECT_EQ(baddie->dx, 0);
        EXPECT_EQ(baddie->dy, 0);
        EXPECT_EQ(headless.lines[i], std::to_string(expected[i].x) + "," + std::to_string(expected[i].y));
    }
}

TEST_F(BaddieTest, PlacementOnAnEmptyFieldKeepsOffTheDucksLinesAndCoversEveryLookAndWait) {
    std::set<int> kinds;
    int shortest = 1000, longest = -1;
    for (int round = 0; round < 100; ++round) {
        game.actors.clear();
        // Unseeded, so each round puts the duck and the baddies in new places.
        placeDuckAt(rnd(1, 20), rnd(1, 12));
        placeBaddies(12);
        for (const auto& actor : game.actors) {
            EXPECT_NE(actor->x, game.duckCol);
            EXPECT_NE(actor->y, game.duckRow);
            kinds.insert(actor->kind);
            shortest = std::min(shortest, actor->timer);
            longest = std::max(longest, actor->timer);
        }
    }
    // 1200 placements make every kind and both ends of the 20 to 60 wait all but sure to appear.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(shortest, 20);
    EXPECT_EQ(longest, 60);
}

TEST_F(BaddieTest, TheScanFromTheDrawnCellMayLeadOntoTheDucksLineOrCell) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> bareCells;
        int count;
    };
    // With the field full of eggs, placement falls back on a scan from the drawn cell; in the
    // first two cases every bare cell lies on the duck's cell or row, so only bareness and
    // distinct cells are checked.
    const Case cases[] = {
        {"only the duck's cell is bare", {{10, 6}}, 1},
        {"only the duck's row is bare", {{1, 6}, {2, 6}, {11, 6}, {20, 6}}, 1},
        {"only the top-left cell is bare: the scan wraps", {{1, 1}}, 1},
        {"only two cells are bare: the second baddie needs fresh draws", {{3, 2}, {17, 11}}, 2},
    };
    placeDuckAt(10, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.actors.clear();
        headless.lines.clear();
        fillField(CELL_EGG);
        for (auto [x, y] : c.bareCells) game.grid[x][y] = CELL_EMPTY;
        placeBaddies(c.count);

        std::set<std::pair<int, int>> taken;
        for (const auto& actor : game.actors) taken.insert({actor->x, actor->y});
        // The set holds as many cells as baddies only if no two share a cell.
        EXPECT_EQ(int(taken.size()), c.count) << "no two baddies share a cell";
        for (const auto& cell : taken) {
            EXPECT_NE(std::find(c.bareCells.begin(), c.bareCells.end(), cell), c.bareCells.end());
        }
        // The scan's placements are traced one line each too.
        EXPECT_EQ(int(headless.lines.size()), c.count);
    }
}
}  // namespace
