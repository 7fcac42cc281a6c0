// Tests of the field and panel drawing: draw order, offsets, duck pictures, the web, the panel's texts and icons.
#include <cmath>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "playfield/field_view.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace {
class FieldViewTest : public GameTest {
protected:
    // Each record call clears this and refills it with the draws of one call, in the order they
    // were made.
    std::vector<DrawCall> draws;

    void SetUp() override {
        GameTest::SetUp();
        // Non-white floor channels, so the tinted floor draw can be told apart from the white cell
        // draws.
        game.floorRed = 60;
        game.floorGreen = 70;
        game.floorBlue = 80;
        // With the duck on (1, 1), its body lands at (0, 96), the same place as the last floor
        // tile.
        game.duckCol = 1;
        game.duckRow = 1;
        game.lives = 3;
    }

    void record(void (*drawing)()) {
        // Clearing first keeps each recording to one drawing call, so the indexes the tests use
        // start at that call's first draw.
        draws.clear();
        recordDraws(&draws);
        drawing();
        // Switching recording off again keeps draws made after the call, by the test or the
        // fixture, out of the vector.
        recordDraws(nullptr);
    }

    std::vector<DrawCall> drawsOf(const Image& image) const {
        std::vector<DrawCall> found;
        for (const DrawCall& call : draws) {
            // Only image draws of that one image are kept, in draw order; text draws and other
            // images are skipped.
            if (call.kind == DrawCall::IMAGE && call.what == image.name) found.push_back(call);
        }
        return found;
    }

    // The floor tile of cell (x, y): the floor is drawn from the bottom-right cell, column by column.
    DrawCall floorOf(int x, int y) const {
        // With 20 columns of 12 rows, (20, 12) is index 0, (20, 11) is index 1 and (19, 12) is
        // index 12, because each column is drawn bottom to top.
        return drawsOf(game.imgFloor).at((FIELD_COLUMNS - x) * FIELD_ROWS + (FIELD_ROWS - y));
    }

    // The duck's two draws (shadow, body) come right after the 240th cell.
    std::vector<DrawCall> duckDraws() const {
        // Gathers every draw made with one of the three duck pictures, in the order drawn, so a
        // case can check whichever picture its state selects.
        std::vector<DrawCall> found;
        for (const DrawCall& call : draws) {
            if (call.what == game.imgDuck.name || call.what == game.imgInvuln.name || call.what == game.imgDuckDie.name)
                found.push_back(call);
        }
        return found;
    }

    void expectLeftWhite() const {
        // After drawing, the shared draw state must be back to white, opaque and unscaled, or
        // whatever is drawn next would inherit a tint, fade or scale.
        const DrawState& state = drawState();
        EXPECT_EQ(state.red, 255);
        EXPECT_EQ(state.green, 255);
        EXPECT_EQ(state.blue, 255);
        EXPECT_EQ(state.alpha, 1.0);
        EXPECT_EQ(state.scaleX, 1.0);
        EXPECT_EQ(state.scaleY, 1.0);
    }
};

// A shade of -1 leaves the colour unchecked.
void expectDraw(const DrawCall& call, const Image& image, int frame, double x, double y, int shade, double alpha) {
    EXPECT_EQ(call.what, image.name);
    EXPECT_EQ(call.frame, frame);
    EXPECT_EQ(call.x, x);
    EXPECT_EQ(call.y, y);
    // Floor draws carry the field tint rather than a grey, so callers pass -1 for them and check
    // the channels themselves.
    if (shade >= 0) {
        EXPECT_EQ(call.state.red, shade);
        EXPECT_EQ(call.state.green, shade);
        EXPECT_EQ(call.state.blue, shade);
    }
    EXPECT_EQ(call.state.alpha, alpha);
}
}  // namespace

// A cell sits at x = (column - 1) * 32 and y = (row - 1) * 32 + 96, so (20, 12) is at (608, 448).
// Its shadow is drawn 6 pixels right and down, in black at half alpha.
TEST_F(FieldViewTest, CellsAreDrawnFromTheBottomRightWithShadowsUnderTheirNeighbours) {
    game.grid[20][12] = CELL_EGG;
    game.grid[20][11] = CELL_CRACK + 2;
    game.grid[19][12] = CELL_WEB;
    game.grid[1][2] = CELL_EGG;
    record(drawField);

    ASSERT_GE(draws.size(), 10u);
    // (20, 12): floor tinted, egg shadow, egg.
    expectDraw(draws[0], game.imgFloor, 0, 608, 448, -1, 1.0);
    EXPECT_EQ(draws[0].state.red, 60);
    EXPECT_EQ(draws[0].state.green, 70);
    EXPECT_EQ(draws[0].state.blue, 80);
    // The shadow is drawn before the egg, so the egg covers it. It is also drawn after this cell's
    // floor but before the floor of the cell above, which then covers the part that sticks into
    // that cell.
    expectDraw(draws[1], game.imgCells, CELL_EGG, 614, 454, 0, 0.5);
    expectDraw(draws[2], game.imgCells, CELL_EGG, 608, 448, 255, 1.0);
    // (20, 11): a crack lies flat and casts no shadow.
    expectDraw(draws[3], game.imgFloor, 0, 608, 416, -1, 1.0);
    expectDraw(draws[4], game.imgCells, CELL_CRACK + 2, 608, 416, 255, 1.0);
    // (20, 10): even an empty cell draws its blank frame and its blank shadow.
    expectDraw(draws[5], game.imgFloor, 0, 608, 384, -1, 1.0);
    expectDraw(draws[6], game.imgCells, CELL_EMPTY, 614, 390, 0, 0.5);
    expectDraw(draws[7], game.imgCells, CELL_EMPTY, 608, 384, 255, 1.0);
    // Column 19 begins at the bottom again.
    EXPECT_EQ(floorOf(19, 12).x, 576);
    EXPECT_EQ(floorOf(19, 12).y, 448);
    // The top-left cell is the last one, then the duck: shadow first.
    expectDraw(floorOf(1, 1), game.imgFloor, 0, 0, 96, -1, 1.0);
    // 240 floor tiles, 240 cell pictures and 240 shadows less the crack's one, then the duck's
    // shadow and body.
    EXPECT_EQ(draws.size(), 240u + 239u + 240u + 2u);
    expectDraw(draws[draws.size() - 2], game.imgDuck, 0, 6, 102, 0, 0.5);
    expectDraw(draws.back(), game.imgDuck, 0, 0, 96, 255, 1.0);
    // Only the two eggs are counted. The web at (19, 12) and the crack are not.
    EXPECT_EQ(game.eggsLeft, 2);
    expectLeftWhite();
}

TEST_F(FieldViewTest, EveryCallRecountsEggsAndTicksThePowerTimers) {
    game.grid[4][4] = game.grid[5][5] = game.grid[6][6] = CELL_EGG;
    game.grid[7][7] = CELL_WEB;
    game.eggsLeft = 99;
    // Each call takes one frame off each power timer. The later calls show the count stops at zero
    // and does not go negative.
    game.freezeFrames = 2;
    game.invulnFrames = 1;
    // eggsLeft is recounted from the grid rather than adjusted, so the stale 99 becomes 3.
    drawField();
    EXPECT_EQ(game.eggsLeft, 3);
    EXPECT_EQ(game.freezeFrames, 1);
    EXPECT_EQ(game.invulnFrames, 0);
    game.grid[5][5] = CELL_EMPTY;
    drawField();
    EXPECT_EQ(game.eggsLeft, 2);
    EXPECT_EQ(game.freezeFrames, 0);
    drawField();
    EXPECT_EQ(game.freezeFrames, 0);
    EXPECT_EQ(game.invulnFrames, 0);
}

// The expected sinks fit half the frames left in the shift, rounded down: -6 sinks 3, -5 and -4
// sink 2, -1 sinks nothing. A positive timer is a walk, and zero movement is a web hold; neither
// gives a shifted line.
TEST_F(FieldViewTest, TheShiftedLineSinksAndSettles) {
    struct Case {
        int stepTimer, stepDX, stepDY;
        int sink;
    };
    // Duck at (5, 4): its row is the line of a sideways shift, its column that of an up or down shift.
    const Case cases[] = {
        {-6, 1, 0, 3}, {-5, 1, 0, 2}, {-4, -1, 0, 2}, {-3, 1, 0, 1}, {-2, 1, 0, 1}, {-1, 1, 0, 0}, {0, 1, 0, 0},
        {-6, 0, 1, 3}, {-3, 0, -1, 1},
        {-6, 0, 0, 0},  // a web hold has no line
        {3, 1, 0, 0},   // nor has a walk
    };
    game.duckCol = 5;
    game.duckRow = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stepTimer << " " << c.stepDX << "," << c.stepDY);
        game.stepTimer = c.stepTimer;
        game.stepDX = c.stepDX;
        game.stepDY = c.stepDY;
        // Eggs are set again on every pass because the drawing is asked to sink them along with
        // their floor.
        game.grid[9][4] = CELL_EGG;
        game.grid[5][9] = CELL_EGG;
        record(drawField);
        // A sideways shift moves the duck's row and an up or down shift moves its column, so only
        // one of the two eggs sinks.
        int rowSink = c.stepDX != 0 ? c.sink : 0;
        int columnSink = c.stepDY != 0 ? c.sink : 0;
        EXPECT_EQ(floorOf(9, 4).x, 256 + rowSink);
        EXPECT_EQ(floorOf(9, 4).y, 192 + rowSink);
        EXPECT_EQ(floorOf(5, 9).x, 128 + columnSink);
        EXPECT_EQ(floorOf(5, 9).y, 352 + columnSink);
        // (9, 9) shares neither the duck's row nor its column, so it stays put in every case.
        EXPECT_EQ(floorOf(9, 9).x, 256) << "off the line";
        EXPECT_EQ(floorOf(9, 9).y, 352);
        // The egg and its shadow sink with the floor; the duck does not.
        auto eggs = drawsOf(game.imgCells);
        bool found = false;
        for (const DrawCall& call : eggs) {
            // A red of 0 picks out the shadow. Its y of 198 plus sink falls inside the cell's 32
            // rows, while the body's y of 192 does not.
            if (call.frame == CELL_EGG && call.state.red == 0 && call.y > 192 && call.y < 224) {
                EXPECT_EQ(call.x, 256 + 6 + rowSink);
                found = true;
            }
        }
        EXPECT_TRUE(found);
        // Only a walk moves the duck, by 4 pixels per frame left on the timer. A shift draws it on
        // its cell.
        EXPECT_EQ(duckDraws().back().y, 192 - (c.stepTimer > 0 ? 4 * c.stepDY * c.stepTimer : 0));
    }
}

// The walking frame is the clock divided by 333, taken modulo 4. Dying takes frame deathFrames /
// 10 from the dying picture, which wins over invulnerability. The walk offset is 4 pixels per
// frame of stepTimer, against the direction of travel, and it also applies while dying: stepTimer
// 4 left gives 128 + 16 = 144.
TEST_F(FieldViewTest, TheDuckPictureFollowsItsState) {
    struct Case {
        const char* name;
        std::uint32_t clock;
        int invulnFrames, alive, deathFrames;
        int stepTimer, stepDX, stepDY;
        const Image& image;
        int frame;
        int x, y;  // of the body, duck on cell (5, 4) at (128, 192)
    };
    // Each expected x and y is the body's position; the shadow is checked at 6 pixels more on both
    // axes.
    const Case cases[] = {
        {"animation starts", 0, 0, 1, 0, 0, 0, 0, game.imgDuck, 0, 128, 192},
        {"333 ms a frame", 332, 0, 1, 0, 0, 0, 0, game.imgDuck, 0, 128, 192},
        {"second frame", 333, 0, 1, 0, 0, 0, 0, game.imgDuck, 1, 128, 192},
        {"last frame", 999, 0, 1, 0, 0, 0, 0, game.imgDuck, 3, 128, 192},
        {"round again", 1332, 0, 1, 0, 0, 0, 0, game.imgDuck, 0, 128, 192},
        {"clock wrapped negative", std::uint32_t(-400), 0, 1, 0, 0, 0, 0, game.imgDuck, 3, 128, 192},
        {"invulnerable", 333, 2, 1, 0, 0, 0, 0, game.imgInvuln, 1, 128, 192},
        {"invulnerability ends this frame", 333, 1, 1, 0, 0, 0, 0, game.imgDuck, 1, 128, 192},
        {"walk begins 24 short", 0, 0, 1, 0, 6, 1, 0, game.imgDuck, 0, 104, 192},
        {"walking up", 0, 0, 1, 0, 3, 0, -1, game.imgDuck, 0, 128, 204},
        {"shift has no offset", 0, 0, 1, 0, -4, 1, 0, game.imgDuck, 0, 128, 192},
        {"dying", 999, 2, 0, 9, 0, 0, 0, game.imgDuckDie, 0, 128, 192},
        {"dying 10", 0, 0, 0, 10, 0, 0, 0, game.imgDuckDie, 1, 128, 192},
        {"dying 19", 0, 0, 0, 19, 0, 0, 0, game.imgDuckDie, 1, 128, 192},
        {"dead", 0, 0, 0, 120, 0, 0, 0, game.imgDuckDie, 12, 128, 192},
        {"dies in mid-walk", 0, 0, 0, 30, 4, -1, 0, game.imgDuckDie, 3, 144, 192},
    };
    // Cell (5, 4) gives x = 4 * 32 = 128 and y = 3 * 32 + 96 = 192.
    game.duckCol = 5;
    game.duckRow = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless.clock = c.clock;
        // "Invulnerability ends this frame" expects the plain duck at 1 because drawField takes
        // the frame off before picking the picture.
        game.invulnFrames = c.invulnFrames;
        game.alive = c.alive;
        game.deathFrames = c.deathFrames;
        game.stepTimer = c.stepTimer;
        game.stepDX = c.stepDX;
        game.stepDY = c.stepDY;
        record(drawField);
        auto duck = duckDraws();
        ASSERT_EQ(duck.size(), 2u);
        // The duck, like the cells, is drawn twice with one picture and frame: a black half-alpha
        // shadow, then the white body.
        expectDraw(duck[0], c.image, c.frame, c.x + 6, c.y + 6, 0, 0.5);
        expectDraw(duck[1], c.image, c.frame, c.x, c.y, 255, 1.0);
    }
}

// The web is drawn over the duck's cell as the very last draw, even though the cell itself is
// empty. The expected alphas fit 0.018 per frame of hold left, capped at 1: 55 * 0.018 = 0.99 and
// 6 * 0.018 = 0.108. From -5 on, no web is drawn at all.
TEST_F(FieldViewTest, TheWebOverAHeldDuckFadesOut) {
    struct Case {
        int stepTimer;
        bool drawn;
        double alpha;
    };
    const Case cases[] = {
        {-80, true, 1.0}, {-56, true, 1.0}, {-55, true, 0.99}, {-6, true, 0.108}, {-5, false, 0}, {-1, false, 0},
    };
    game.duckCol = 5;
    game.duckRow = 4;
    game.grid[5][4] = CELL_EMPTY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepTimer);
        game.stepTimer = c.stepTimer;
        record(drawField);
        const DrawCall& last = draws.back();
        if (c.drawn) {
            EXPECT_EQ(last.what, game.imgCells.name);
            EXPECT_EQ(last.frame, CELL_WEB);
            EXPECT_EQ(last.x, 128);
            EXPECT_EQ(last.y, 192);
            EXPECT_EQ(last.state.red, 255);
            // A tolerance is needed here because the alpha comes from a fraction, unlike the exact
            // 1.0 and 0.5 elsewhere.
            EXPECT_NEAR(last.state.alpha, c.alpha, 1e-6);
        } else {
            EXPECT_EQ(last.what, game.imgDuck.name);
        }
        expectLeftWhite();
    }
}

// Scores under a million are padded with zeros to six digits; longer ones are shown in full, not
// cut. All three texts are drawn at double width.
TEST_F(FieldViewTest, TheScoreHasSixDigitsAtLeast) {
    struct Case {
        int score;
        const char* shown;
    };
    const Case cases[] = {{0, "000000"}, {42, "000042"}, {999999, "999999"}, {1234567, "1234567"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        game.score = c.score;
        record(drawPanel);
        std::vector<DrawCall> texts;
        for (const DrawCall& call : draws) {
            if (call.kind == DrawCall::TEXT) texts.push_back(call);
        }
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].what, "Score");
        EXPECT_EQ(texts[0].x, 30);
        EXPECT_EQ(texts[0].y, 20);
        EXPECT_EQ(texts[1].what, c.shown);
        EXPECT_EQ(texts[1].x, 22);
        EXPECT_EQ(texts[1].y, 45);
        EXPECT_EQ(texts[2].what, "Lives");
        EXPECT_EQ(texts[2].x, 530);
        EXPECT_EQ(texts[2].y, 15);
        for (const DrawCall& text : texts) EXPECT_EQ(text.state.scaleX, 2.0);
        expectLeftWhite();
    }
}

// Icons are 16 pixels apart and centred on x = 557, so n icons start at 557 - 8 * (n - 1). For 6
// that is 517. Zero or negative lives draw none.
TEST_F(FieldViewTest, LifeIconsAreCentredOverTheLivesLabel) {
    struct Case {
        int lives;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {3, {541, 557, 573}}, {6, {517, 533, 549, 565, 581, 597}}, {1, {557}}, {0, {}}, {-1, {}},
    };
    game.started = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        game.lives = c.lives;
        record(drawPanel);
        std::vector<double> xs;
        for (const DrawCall& icon : drawsOf(game.imgDuck)) {
            // Frame 1 of the duck picture serves as the life icon, at its natural size.
            EXPECT_EQ(icon.frame, 1);
            EXPECT_EQ(icon.y, 45);
            EXPECT_EQ(icon.state.scaleX, 1.0);
            xs.push_back(icon.x);
        }
        EXPECT_EQ(xs, c.xs);
    }
}

// Until the game is started, the panel draws four arrows around the duck's cell at a distance that
// bobs with the clock. All four shadows come first, then all four bodies. Frames 0 to 3 point
// up-right, up-left, down-right and down-left.
TEST_F(FieldViewTest, ArrowsBobAroundTheDuckUntilTheFirstMove) {
    struct Case {
        std::uint32_t clock;
        double d;
    };
    // d = 30 + 10 sin(t / 2 degrees), t / 2 with integer division.
    const Case cases[] = {{0, 30}, {180, 40}, {181, 40}, {360, 30}, {540, 20}, {720, 30}, {900, 40}, {60, 35}};
    game.duckCol = 5;
    game.duckRow = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        headless.clock = c.clock;
        record(drawPanel);
        auto arrows = drawsOf(game.imgArrows);
        ASSERT_EQ(arrows.size(), 8u);
        for (int pass = 0; pass < 2; ++pass) {
            int shift = pass == 0 ? 6 : 0;
            double left = 128 + shift, top = 192 + shift;
            const double expected[4][2] = {
                {left + c.d, top - c.d}, {left - c.d, top - c.d}, {left + c.d, top + c.d}, {left - c.d, top + c.d}};
            for (int frame = 0; frame < 4; ++frame) {
                const DrawCall& arrow = arrows[pass * 4 + frame];
                EXPECT_EQ(arrow.frame, frame);
                EXPECT_NEAR(arrow.x, expected[frame][0], 1e-9);
                EXPECT_NEAR(arrow.y, expected[frame][1], 1e-9);
                EXPECT_EQ(arrow.state.red, pass == 0 ? 0 : 255);
                EXPECT_EQ(arrow.state.alpha, pass == 0 ? 0.5 : 1.0);
            }
        }
        expectLeftWhite();
    }
    // Once started is set, the arrows are gone.
    game.started = 1;
    record(drawPanel);
    EXPECT_TRUE(drawsOf(game.imgArrows).empty());
}

TEST_F(FieldViewTest, PanelDrawsTheLogoFirst) {
    record(drawPanel);
    ASSERT_FALSE(draws.empty());
    // The logo is drawn first, so everything else on the panel lands on top of it.
    expectDraw(draws[0], game.imgLogo, 0, 134, 10, 255, 1.0);
}
