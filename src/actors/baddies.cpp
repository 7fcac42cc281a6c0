// Baddies: placement at level start, the wait-and-decide walk that hunts the duck, and their drawing.
#include "actors/baddies.h"

#include <limits>
#include <memory>
#include <string>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

namespace {
constexpr int GLIDE_UNITS = 5;       // a move starts 5 glide units (20 pixels) short of the new cell
constexpr int BLOCKED_WAIT = 10;     // updates to wait after a blocked move
constexpr int FROZEN_SHADE = 50;     // a frozen baddie is drawn dark
constexpr int ANIMATION_MS = 500;    // all baddies flip between their two frames together

// Baddies get quicker as the level number rises: the wait after a move, by level band.
struct WaitBand {
    int fromLevel;
    int shortest;
    int longest;
};
constexpr WaitBand WAIT_BANDS[] = {
    {20, 10, 20}, {10, 15, 30}, {5, 18, 40}, {std::numeric_limits<int>::min(), 20, 50}};

int sign(int value) { return (value > 0) - (value < 0); }

bool insideField(int col, int row) { return col >= 1 && col <= FIELD_COLUMNS && row >= 1 && row <= FIELD_ROWS; }

// Baddies walk on bare floor only, and never onto an actor (themselves included).
bool moveBlocked(int col, int row) {
    if (!insideField(col, row)) return true;
    return blocksBaddie(game.grid[col][row]) || actorAt(col, row);
}

int waitAfterMove() {
    const WaitBand* band = WAIT_BANDS;
    while (game.level < band->fromLevel) ++band;
    return rnd(band->shortest, band->longest);
}

// A random cell outside the duck's row and column, left in the scan cursor.
void drawCellOffDuckLines() {
    do {
        game.scanX = rnd(1, FIELD_COLUMNS);
        game.scanY = rnd(1, FIELD_ROWS);
    } while (game.scanX == game.duckCol || game.scanY == game.duckRow);
}

// From a drawn cell on to the first bare floor in reading order; the duck's line no longer matters.
void scanToBareFloor() {
    while (!isFreeForItem(game.grid[game.scanX][game.scanY])) stepScanForward();
}

void placeOneBaddie() {
    do {
        drawCellOffDuckLines();
        scanToBareFloor();
    } while (actorAt(game.scanX, game.scanY));
    printLine(std::to_string(game.scanX) + "," + std::to_string(game.scanY));
    auto baddie = std::make_unique<TBaddie>();
    baddie->x = game.scanX;
    baddie->y = game.scanY;
    baddie->kind = rnd(0, 7);
    baddie->timer = rnd(20, 60);
    game.actors.append(std::move(baddie));
}
}  // namespace

void placeBaddies(int count) {
    game.freezeFrames = 0;  // a new level starts unfrozen
    for (int i = 0; i < count; ++i) placeOneBaddie();
}

void TBaddie::update() {
    // A frozen baddie still catches: the freeze only holds its countdown.
    if (x == game.duckCol && y == game.duckRow && game.invulnFrames == 0) {
        game.alive = 0;
        playSound(game.sndBooom);
    }
    dx -= sign(dx);
    dy -= sign(dy);
    if (game.freezeFrames != 0) timer += 1;
    if (timer > 0) {
        timer -= 1;
        return;
    }

    dx = 0;
    dy = 0;
    switch (rnd(1, 4)) {
        case 1: dx = GLIDE_UNITS; break;
        case 2: dx = -GLIDE_UNITS; break;
        case 3: dy = GLIDE_UNITS; break;
        case 4: dy = -GLIDE_UNITS; break;
    }
    // Two times in three the baddie turns towards the duck along one axis.
    switch (rnd(1, 3)) {
        case 1:
            dx = GLIDE_UNITS * sign(game.duckCol - x);
            dy = 0;
            break;
        case 2:
            dx = 0;
            dy = GLIDE_UNITS * sign(game.duckRow - y);
            break;
    }

    int targetCol = x + sign(dx);
    int targetRow = y + sign(dy);
    if (moveBlocked(targetCol, targetRow)) {
        dx = 0;
        dy = 0;
        timer = BLOCKED_WAIT;
        return;
    }
    // The direction stays in dx, dy as the glide offset into the new cell.
    x = targetCol;
    y = targetRow;
    timer = waitAfterMove();
}

void TBaddie::draw() {
    bool frozen = game.freezeFrames != 0;
    // A frozen baddie shows its first frame.
    int frame = 2 * kind + (frozen ? 0 : nonNegativeRemainder(millisecs() / ANIMATION_MS, 2));
    drawShadowThenBody(game.imgBaddies, frame, actorScreenX(x, dx), actorScreenY(y, dy),
                       {0.5, 1.0, frozen ? FROZEN_SHADE : 255});
    if (frozen) setColor(255, 255, 255);
}
