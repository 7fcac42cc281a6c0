// Drawing of the field (floor, cells, duck, web) and of the status panel with its arrow hints.
#include "playfield/field_view.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "hiscore/hiscore_table.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

namespace {
constexpr double SHADOW_ALPHA = 0.5;
constexpr int DUCK_FRAME_MS = 333;
constexpr int DUCK_FRAMES = 4;
constexpr int DEATH_FRAMES_PER_PICTURE = 10;
constexpr int WALK_PIXELS_PER_FRAME = 4;
constexpr int WEB_SHOWS_BELOW = -5;  // the web over a held duck is gone for the last five frames
constexpr float WEB_FADE_PER_FRAME = 0.009f;

constexpr int LOGO_X = 134, LOGO_Y = 10;
constexpr int LIFE_ICON_FRAME = 1;
constexpr int LIFE_ICONS_X = 565;  // icons overlap by half; the row is centred on x 573
constexpr int LIFE_ICONS_Y = 45;
constexpr int LIFE_ICON_STEP = 16;

constexpr int ARROW_DOWN_LEFT = 0, ARROW_DOWN_RIGHT = 1, ARROW_UP_LEFT = 2, ARROW_UP_RIGHT = 3;

void setWhite() { setColor(255, 255, 255); }

void setShadow() {
    setColor(0, 0, 0);
    setAlpha(SHADOW_ALPHA);
}

void setBody() {
    setAlpha(1.0);
    setWhite();
}

// A sprite casts a black half-transparent copy of itself 6 pixels right and down.
void drawWithShadow(const Image& image, int x, int y, int frame) {
    setShadow();
    drawImage(image, x + SHADOW_OFFSET, y + SHADOW_OFFSET, frame);
    setBody();
    drawImage(image, x, y, frame);
}

// The row or column that was just shifted drops a few pixels and settles back.
int sinkOffset(int x, int y) {
    bool shifting = game.stepTimer < 0 && (game.stepDX != 0 || game.stepDY != 0);
    bool onLine = (x == game.duckCol && game.stepDY != 0) || (y == game.duckRow && game.stepDX != 0);
    return shifting && onLine ? -game.stepTimer / 2 : 0;
}

void drawCell(int x, int y) {
    int code = game.grid[x][y];
    int k = sinkOffset(x, y);
    int left = cellScreenX(x) + k;
    int top = cellScreenY(y) + k;
    setColor(game.floorRed, game.floorGreen, game.floorBlue);
    setAlpha(1.0);
    drawImage(game.imgFloor, left, top);
    // Cracks lie flat in the floor and cast no shadow.
    if (castsShadow(code)) {
        drawWithShadow(game.imgCells, left, top, code);
    } else {
        setBody();
        drawImage(game.imgCells, left, top, code);
    }
}

// The cells right of and below a cell are drawn first, so its shadow falls over them. Unseen (a recorded
// game checked), only what the last cell leaves behind matters: the body's colour and alpha.
void drawCells() {
    if (drawingIsSkipped()) {
        setBody();
        return;
    }
    for (int x = FIELD_COLUMNS; x >= 1; --x) {
        for (int y = FIELD_ROWS; y >= 1; --y) drawCell(x, y);
    }
}

int countEggs() {
    int eggs = 0;
    for (int x = 1; x <= FIELD_COLUMNS; ++x) {
        for (int y = 1; y <= FIELD_ROWS; ++y) eggs += isEgg(game.grid[x][y]) ? 1 : 0;
    }
    return eggs;
}

const Image& duckImage() {
    if (game.alive == 0) return game.imgDuckDie;
    return game.invulnFrames != 0 ? game.imgInvuln : game.imgDuck;
}

int duckFrame() {
    if (game.alive == 0) return game.deathFrames / DEATH_FRAMES_PER_PICTURE;
    return nonNegativeRemainder(millisecs() / DUCK_FRAME_MS, DUCK_FRAMES);
}

// The duck already stands on its new cell while the drawn duck walks the last 24 pixels to it.
void drawDuck() {
    int ox = 0, oy = 0;
    if (game.stepTimer > 0) {
        ox = -WALK_PIXELS_PER_FRAME * game.stepDX * game.stepTimer;
        oy = -WALK_PIXELS_PER_FRAME * game.stepDY * game.stepTimer;
    }
    drawWithShadow(duckImage(), cellScreenX(game.duckCol) + ox, cellScreenY(game.duckRow) + oy, duckFrame());
}

// A held duck shows the web over it, fading out as the hold runs down.
void drawWebOverDuck() {
    if (game.stepTimer >= WEB_SHOWS_BELOW) return;
    float fade = WEB_FADE_PER_FRAME * float(std::abs(game.stepTimer));
    setWhite();
    setAlpha(double(fade) * 2.0);
    drawImage(game.imgCells, cellScreenX(game.duckCol), cellScreenY(game.duckRow), CELL_WEB);
    setAlpha(1.0);
}

// Sines in this game take degrees; one whole turn is taken off first so a late clock keeps its precision.
double sinDegrees(int degrees) {
    return std::sin((degrees % 360) * std::numbers::pi / 180.0);
}

void drawArrows(int baseX, int baseY, double d) {
    drawImage(game.imgArrows, baseX + d, baseY - d, ARROW_DOWN_LEFT);
    drawImage(game.imgArrows, baseX - d, baseY - d, ARROW_DOWN_RIGHT);
    drawImage(game.imgArrows, baseX + d, baseY + d, ARROW_UP_LEFT);
    drawImage(game.imgArrows, baseX - d, baseY + d, ARROW_UP_RIGHT);
}

// Four arrows bob towards the duck and away until the first move.
void drawArrowHints() {
    double d = 30 + 10 * sinDegrees(millisecs() / 2);
    int left = cellScreenX(game.duckCol);
    int top = cellScreenY(game.duckRow);
    setShadow();
    drawArrows(left + SHADOW_OFFSET, top + SHADOW_OFFSET, d);
    setBody();
    drawArrows(left, top, d);
}

void drawLifeIcons() {
    for (int i = 0; i < game.lives; ++i) {
        drawImage(game.imgDuck, LIFE_ICONS_X - LIFE_ICON_STEP / 2 * game.lives + LIFE_ICON_STEP * i, LIFE_ICONS_Y, LIFE_ICON_FRAME);
    }
}
}  // namespace

void drawField() {
    game.eggsLeft = countEggs();
    if (game.freezeFrames > 0) game.freezeFrames -= 1;
    if (game.invulnFrames > 0) game.invulnFrames -= 1;
    drawCells();
    drawDuck();
    drawWebOverDuck();
}

void drawPanel() {
    setWhite();
    drawImage(game.imgLogo, LOGO_X, LOGO_Y);
    setScale(2, 2);
    drawText(30, 20, "Score");
    drawText(22, 45, scoreText(game.score));  // six digits at least
    drawText(530, 15, "Lives");
    setScale(1, 1);
    drawLifeIcons();
    setWhite();
    if (game.started != 0) return;
    drawArrowHints();
}
