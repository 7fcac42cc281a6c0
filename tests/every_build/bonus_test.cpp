// Tests of the bonuses: where they spawn, their kinds and lives, ageing, collection, effects and drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/actor_list.h"
#include "actors/bonuses.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "playfield/duck.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace {
// A seed whose first two draws are the given start cell.
std::uint32_t seedForStart(int col, int row) {
    // Reseeds with 1, 2, 3 and so on until the first draw, a column in 1..20, and the second, a
    // row in 1..12, name the wanted cell. These are taken to be the first two draws spawnBonus
    // makes. The row is drawn only when the column already matches, which is harmless because
    // every seed starts from a fresh reseed.
    for (std::uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        int c = rnd(1, 20);
        if (c == col && rnd(1, 12) == row) return seed;
    }
}

// Each test starts with a running game and a live duck on (10, 6), the cell most tests put their
// bonus on.
class BonusTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        game.started = 1;
        game.alive = 1;
        game.duckCol = 10;
        game.duckRow = 6;
    }

    // Keeps a reference to the bonus before its unique_ptr moves into the actor list. The heap
    // object does not move, so the reference stays good for as long as the list holds it.
    static TBonus& addBonus(int x, int y, int kind, int timer) {
        auto bonus = std::make_unique<TBonus>();
        bonus->x = x;
        bonus->y = y;
        bonus->kind = kind;
        bonus->timer = timer;
        TBonus& added = *bonus;
        game.actors.append(std::move(bonus));
        return added;
    }

    // The grid is indexed from 1, so columns 1..FIELD_COLUMNS and rows 1..FIELD_ROWS are the whole
    // field.
    static void fillField(int code) {
        for (int x = 1; x <= FIELD_COLUMNS; ++x) {
            for (int y = 1; y <= FIELD_ROWS; ++y) game.grid[x][y] = code;
        }
    }

    // Null unless the list holds exactly one actor and that actor is a TBonus, because
    // dynamic_cast gives null for any other actor type.
    static TBonus* onlyBonus() {
        return game.actors.size() == 1 ? dynamic_cast<TBonus*>(game.actors.at(0)) : nullptr;
    }
};

// ---- Spawning ----

TEST_F(BonusTest, TheScanLooksAtEveryCellButTheStartCell) {
    struct Case {
        const char* name;
        int startX, startY;
        int bareX, bareY;  // the only bare cell
        bool spawns;
    };
    const Case cases[] = {
        {"the start cell alone is bare", 7, 4, 7, 4, false},
        {"the cell before the start is the last one examined", 7, 4, 6, 4, true},
        {"the scan wraps from the bottom-right to the top-left cell", 20, 12, 1, 1, true},
        {"the scan goes on at the first column of the next row", 20, 3, 1, 4, true},
    };
    // Every cell is an egg except the bare one, and the seed makes the scan start on the start
    // cell. For start (20, 3) the cell after the last column is column 1 of row 4, so the bonus
    // must land there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.actors.clear();
        fillField(CELL_EGG);
        game.grid[c.bareX][c.bareY] = CELL_EMPTY;
        seedRandom(seedForStart(c.startX, c.startY));
        spawnBonus();
        if (!c.spawns) {
            EXPECT_TRUE(game.actors.empty());
            continue;
        }
        ASSERT_NE(onlyBonus(), nullptr);
        EXPECT_EQ(onlyBonus()->x, c.bareX);
        EXPECT_EQ(onlyBonus()->y, c.bareY);
    }
}

// The duck is placed on (19, 12), the first cell the scan meets after skipping the start (18, 12).
TEST_F(BonusTest, ABonusNeverLandsOnTheDuckOnACellThatIsNotBareOrOnAnActor) {
    // From the start (18, 12) the scan meets, in order: the duck, an egg, a baddie, a bonus, a web, a crack.
    game.duckCol = 19;
    game.duckRow = 12;
    game.grid[20][12] = CELL_EGG;
    auto baddie = std::make_unique<TBaddie>();
    baddie->x = 1;
    baddie->y = 1;
    game.actors.append(std::move(baddie));
    addBonus(2, 1, BONUS_CHERRY, 500);
    game.grid[3][1] = CELL_WEB;
    game.grid[4][1] = 5;
    seedRandom(seedForStart(18, 12));
    spawnBonus();
    // The baddie and the earlier bonus come first, and the new bonus is appended as the third
    // actor.
    ASSERT_EQ(game.actors.size(), 3);
    EXPECT_EQ(game.actors.at(2)->x, 5);
    EXPECT_EQ(game.actors.at(2)->y, 1);
}

// Uses 20000 spawns from whatever state the generator is in. Each kind's share must come within
// 0.01 of the table. Fruit must live 150..250 frames and the other kinds 100..200.
TEST_F(BonusTest, KindsAndLivesFollowTheSharesOfTheTable) {
    constexpr int SPAWNS = 20000;
    // Five kinds at 0.14, three at 1/15 and one at 0.10 add up to 0.7 + 0.2 + 0.1 = 1.
    const double shares[9] = {0.14, 0.14, 0.14, 0.14, 0.14, 1.0 / 15, 1.0 / 15, 1.0 / 15, 0.10};
    int counts[9] = {};
    int shortestFruit = 1000, longestFruit = -1, shortestOther = 1000, longestOther = -1;
    for (int i = 0; i < SPAWNS; ++i) {
        game.actors.clear();
        spawnBonus();
        TBonus* bonus = onlyBonus();
        ASSERT_NE(bonus, nullptr);
        ASSERT_GE(bonus->kind, 0);
        ASSERT_LE(bonus->kind, 8);
        counts[bonus->kind] += 1;
        // Counts a kind as fruit when it is numbered at or below BONUS_PEAR, so the fruit kinds
        // must come first.
        bool fruit = bonus->kind <= BONUS_PEAR;
        int& shortest = fruit ? shortestFruit : shortestOther;
        int& longest = fruit ? longestFruit : longestOther;
        shortest = std::min(shortest, bonus->timer);
        longest = std::max(longest, bonus->timer);
    }
    for (int kind = 0; kind < 9; ++kind) {
        EXPECT_NEAR(double(counts[kind]) / SPAWNS, shares[kind], 0.01) << "kind " << kind;
    }
    // The exact extremes are expected: with 20000 draws each end of both ranges is expected to
    // appear.
    EXPECT_EQ(shortestFruit, 150);
    EXPECT_EQ(longestFruit, 250);
    EXPECT_EQ(shortestOther, 100);
    EXPECT_EQ(longestOther, 200);
}

// ---- Ageing and collection ----

TEST_F(BonusTest, ABonusWhoseLifeEndsInTheLandingFrameGivesNothing) {
    // Timer 1 runs out in the same pass whose step timer 1 is the landing frame. The bonus is
    // removed, lives stay 3 and no sound plays.
    addBonus(10, 6, BONUS_LIFE, 1);
    game.stepTimer = 1;
    game.lives = 3;
    game.actors.runPass();
    EXPECT_TRUE(game.actors.empty());
    EXPECT_EQ(game.lives, 3);
    EXPECT_TRUE(headless.soundsPlayed.empty());
}

TEST_F(BonusTest, OnlyTheLandingFrameOnItsCellCollectsABonus) {
    struct Case {
        int duckX, stepTimer;
    };
    // Step timers other than 1 on the bonus's column, and the landing value 1 one column off. In
    // every case the bonus only ages, from 100 to 99, and scores nothing.
    const Case cases[] = {{10, 0}, {10, 2}, {10, 6}, {10, -1}, {10, -6}, {10, -80}, {11, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duck column " << c.duckX << ", step timer " << c.stepTimer);
        game.actors.clear();
        TBonus& bonus = addBonus(10, 6, BONUS_PEAR, 100);
        game.duckCol = c.duckX;
        game.stepTimer = c.stepTimer;
        game.actors.runPass();
        ASSERT_EQ(game.actors.size(), 1);
        EXPECT_EQ(bonus.timer, 99);
        EXPECT_EQ(game.score, 0);
    }
}

// One press of right from (5, 5) toward the bonus on (6, 5). The bonus must survive passes 0 to 4
// and go on pass 5, worth 40 for a banana.
TEST_F(BonusTest, ADuckThatStartsAStepOntoABonusCollectsItFiveFramesLaterOnLanding) {
    game.duckCol = 5;
    game.duckRow = 5;
    addBonus(6, 5, BONUS_BANANA, 100);
    headless.press(KEY_RIGHT);
    for (int frame = 0; frame <= 5; ++frame) {
        controlDuck();
        // Released after the first call, so the rest of the step runs without the key held.
        headless.release(KEY_RIGHT);
        game.actors.runPass();
        EXPECT_EQ(game.actors.empty(), frame == 5) << "frame " << frame << " of the step";
    }
    EXPECT_EQ(game.score, 40);
}

// Worked numbers: cherry takes score 100 to 110, and each later fruit adds 10 more, up to pear at
// +50. Freeze sets 250 rather than adding to 120, and invulnerability likewise sets 250. Life adds
// one up to 6, so 5 gives 6 and 6 stays 6.
TEST_F(BonusTest, EachKindTakesItsEffectWithItsSound) {
    struct Case {
        int kind;
        int livesBefore;
        int score, freezeFrames, invulnFrames, lives;
        const char* sound;
    };
    // Before each collection: score 100, freeze 120, invulnerability 7.
    const Case cases[] = {
        {BONUS_CHERRY, 3, 110, 120, 7, 3, "crunch.ogg"}, {BONUS_ORANGE, 3, 120, 120, 7, 3, "crunch.ogg"},
        {BONUS_APPLE, 3, 130, 120, 7, 3, "crunch.ogg"},  {BONUS_BANANA, 3, 140, 120, 7, 3, "crunch.ogg"},
        {BONUS_PEAR, 3, 150, 120, 7, 3, "crunch.ogg"},   {BONUS_FREEZE, 3, 100, 250, 7, 3, "power.ogg"},
        {BONUS_CLEAR, 3, 100, 120, 7, 3, "power.ogg"},   {BONUS_INVULN, 3, 100, 120, 250, 3, "power.ogg"},
        {BONUS_LIFE, 3, 100, 120, 7, 4, "life.ogg"},     {BONUS_LIFE, 5, 100, 120, 7, 6, "life.ogg"},
        {BONUS_LIFE, 6, 100, 120, 7, 6, "life.ogg"},
    };
    // Cracks in the corners and around; an egg, a web and a feather that must stay.
    const int cells[][3] = {{1, 1, 4}, {20, 12, 7}, {5, 5, 5}, {9, 6, 6}, {2, 2, CELL_EGG}, {3, 3, CELL_WEB},
                            {4, 4, CELL_FEATHER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", lives " << c.livesBefore);
        game.actors.clear();
        headless.soundsPlayed.clear();
        fillField(CELL_EMPTY);
        // Written after the field is cleared, so only these seven cells are non-empty.
        for (const auto& cell : cells) game.grid[cell[0]][cell[1]] = cell[2];
        game.score = 100;
        game.freezeFrames = 120;
        game.invulnFrames = 7;
        game.lives = c.livesBefore;
        // Step timer 1 with the bonus on the duck's cell (10, 6) makes this pass the landing
        // frame, so the bonus is collected.
        game.stepTimer = 1;
        addBonus(10, 6, c.kind, 100);

        game.actors.runPass();

        EXPECT_TRUE(game.actors.empty());
        EXPECT_EQ(game.score, c.score);
        EXPECT_EQ(game.freezeFrames, c.freezeFrames);
        EXPECT_EQ(game.invulnFrames, c.invulnFrames);
        EXPECT_EQ(game.lives, c.lives);
        EXPECT_EQ(headless.soundsPlayed, std::vector<std::string>{c.sound});
        for (const auto& cell : cells) {
            // Only BONUS_CLEAR empties cells, and isCrack decides which of the listed codes it
            // empties. The egg, web and feather keep their codes for every kind.
            bool cleared = c.kind == BONUS_CLEAR && isCrack(cell[2]);
            EXPECT_EQ(game.grid[cell[0]][cell[1]], cleared ? CELL_EMPTY : cell[2]) << cell[0] << "," << cell[1];
        }
    }
}

// The bonus's timer of 1 ends during the first pass. The baddie after it must still be drawn, and
// its timer going from 5 to 4 shows it was still updated.
TEST_F(BonusTest, ABonusLeavingMidPassLetsTheNextActorBeDrawnAndUpdated) {
    addBonus(3, 3, BONUS_APPLE, 1);
    auto baddie = std::make_unique<TBaddie>();
    baddie->x = 5;
    baddie->y = 5;
    baddie->timer = 5;
    TBaddie& next = *baddie;
    game.actors.append(std::move(baddie));
    std::vector<DrawCall> calls;
    recordDraws(&calls);
    game.actors.runPass();
    EXPECT_EQ(calls.size(), 5u) << "the bonus's three draws and the baddie's two";
    EXPECT_EQ(next.timer, 4);
    calls.clear();
    game.actors.runPass();
    EXPECT_EQ(calls.size(), 2u) << "the bonus is drawn no more";
}

// ---- Drawing ----

TEST_F(BonusTest, ABonusBlinksAndFadesOutTowardsTheEndOfItsLife) {
    // Read from the table: below 40 the alpha is timer / 40, so 39 gives 0.975 and 30 gives 0.75.
    // At timers 20, 19 and 15 the body's alpha is twice the shadow's and the light-blend draw is
    // dropped.
    struct Look {
        int timer;
        double shadowAlpha, bodyAlpha;
        bool brightened;
    };
    const Look looks[] = {
        {100, 1.0, 1.0, true},  {40, 1.0, 1.0, true},     {39, 0.975, 0.975, true}, {30, 0.75, 0.75, true},
        {20, 0.5, 1.0, false},  {19, 0.475, 0.95, false}, {15, 0.375, 0.75, false}, {1, 0.025, 0.025, true},
    };
    TBonus& bonus = addBonus(4, 7, BONUS_FREEZE, 0);
    // Cell (4, 7) is drawn at (4 − 1) × 32 across and (7 + 2) × 32 down.
    const double bodyX = 3 * 32, bodyY = 9 * 32;
    for (const Look& look : looks) {
        SCOPED_TRACE(testing::Message() << "timer " << look.timer);
        bonus.timer = look.timer;
        std::vector<DrawCall> calls;
        recordDraws(&calls);
        bonus.draw();
        recordDraws(nullptr);
        // Draw order is shadow, body, then, when brightened, the body again with the light blend.
        ASSERT_EQ(calls.size(), look.brightened ? 3u : 2u);
        for (const DrawCall& call : calls) {
            EXPECT_EQ(call.what, game.imgBonuses.name);
            EXPECT_EQ(call.frame, BONUS_FREEZE);
        }
        const DrawCall& shadow = calls[0];
        // The shadow sits 6 pixels right and down, in black, with the alpha blend.
        EXPECT_EQ(std::make_pair(shadow.x, shadow.y), std::make_pair(bodyX + 6, bodyY + 6));
        EXPECT_EQ(shadow.state.red + shadow.state.green + shadow.state.blue, 0);
        // min(…, 1.0) accepts any alpha above 1 as full, since the compositor treats it as 1.
        EXPECT_NEAR(std::min(shadow.state.alpha, 1.0), look.shadowAlpha, 1e-9);
        EXPECT_EQ(shadow.state.blend, BLEND_ALPHA);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            const DrawCall& body = calls[i];
            EXPECT_EQ(std::make_pair(body.x, body.y), std::make_pair(bodyX, bodyY));
            EXPECT_EQ(body.state.red + body.state.green + body.state.blue, 3 * 255);
            EXPECT_NEAR(std::min(body.state.alpha, 1.0), look.bodyAlpha, 1e-9);
            EXPECT_EQ(body.state.blend, i == 2 ? BLEND_LIGHT : BLEND_ALPHA);
        }
        // After drawing, the bonus must leave alpha, blend and colour back at their defaults.
        EXPECT_DOUBLE_EQ(drawState().alpha, 1.0);
        EXPECT_EQ(drawState().blend, BLEND_ALPHA);
        EXPECT_EQ(drawState().red + drawState().green + drawState().blue, 3 * 255);
    }
}
}  // namespace
