// Bonuses: spawning on a free cell, ageing, the effects of collecting one, and the blinking, fading drawing.
#include "actors/bonuses.h"

#include <memory>

#include "actors/actor.h"
#include "actors/actor_list.h"
#include "engine/draw.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

namespace {
constexpr int CELLS_AFTER_START = FIELD_COLUMNS * FIELD_ROWS - 1;  // every cell but the start cell
constexpr int FRUIT_SHARE = 70;         // r = Rand(1, 100) up to 70: fruit
constexpr int POWER_DUCK_SHARE = 90;    // 71..90: a power duck; 91..100: the flag
constexpr int FRUIT_EXTRA_LIFE = 50;    // fruit lies 50 frames longer
constexpr int POWER_FRAMES = 250;       // length of a freeze or of invulnerability
constexpr int MAX_LIVES = 6;
constexpr int BLINK_PERIOD = 30;        // frames: 15 brightened, 15 plain
constexpr double FADE_PER_FRAME = 0.05; // alpha per frame of life left

bool freeForBonus(int col, int row) {
    bool duckCell = col == game.duckCol && row == game.duckRow;
    return isFreeForItem(game.grid[col][row]) && !duckCell && !actorAt(col, row);
}

// Moves the scan cursor from the start cell to the first free cell after it; false when there is none.
bool scanForFreeCellAfterStart() {
    for (int examined = 0; examined < CELLS_AFTER_START; ++examined) {
        stepScanForward();
        if (freeForBonus(game.scanX, game.scanY)) return true;
    }
    return false;
}

void chooseKindAndLife(TBonus& bonus) {
    int r = rnd(1, 100);
    if (r <= FRUIT_SHARE) {
        bonus.kind = rnd(BONUS_CHERRY, BONUS_PEAR);
    } else if (r <= POWER_DUCK_SHARE) {
        bonus.kind = rnd(BONUS_FREEZE, BONUS_INVULN);
    } else {
        bonus.kind = BONUS_LIFE;
    }
    bonus.timer = rnd(100, 200) + (r <= FRUIT_SHARE ? FRUIT_EXTRA_LIFE : 0);
}

// Every crack becomes bare floor again; eggs, webs and feathers stay.
void clearCracks() {
    for (game.scanY = 1; game.scanY <= FIELD_ROWS; ++game.scanY) {
        for (game.scanX = 1; game.scanX <= FIELD_COLUMNS; ++game.scanX) {
            int& cell = game.grid[game.scanX][game.scanY];
            if (isCrack(cell)) cell = CELL_EMPTY;
        }
    }
}

void takeEffect(int kind) {
    switch (kind) {
        case BONUS_FREEZE:
            playSound(game.sndPower);
            game.freezeFrames = POWER_FRAMES;  // set, not added: a second one starts afresh
            break;
        case BONUS_CLEAR:
            playSound(game.sndPower);
            clearCracks();
            break;
        case BONUS_INVULN:
            playSound(game.sndPower);
            game.invulnFrames = POWER_FRAMES;
            break;
        case BONUS_LIFE:
            playSound(game.sndLife);
            game.lives += 1;
            if (game.lives > MAX_LIVES) game.lives = MAX_LIVES;
            break;
        default:  // fruit: cherry 10 points up to pear 50
            playSound(game.sndCrunch);
            game.score += (kind + 1) * 10;
            break;
    }
}
}  // namespace

void spawnBonus() {
    // The start cell itself is never taken.
    game.scanX = rnd(1, FIELD_COLUMNS);
    game.scanY = rnd(1, FIELD_ROWS);
    if (!scanForFreeCellAfterStart()) return;
    auto bonus = std::make_unique<TBonus>();
    bonus->x = game.scanX;
    bonus->y = game.scanY;
    chooseKindAndLife(*bonus);
    game.actors.append(std::move(bonus));
}

void TBonus::update() {
    timer -= 1;
    if (timer == 0) {
        game.actors.remove(this);
        return;
    }
    // Collected only in the frame in which the duck's walking step lands on the bonus.
    if (x != game.duckCol || y != game.duckRow || game.stepTimer != 1) return;
    takeEffect(kind);
    game.actors.remove(this);
}

void TBonus::draw() {
    // Brightened half of the blink; both alphas fade out over the last frames of life (clamped at 1).
    bool brightened = timer % BLINK_PERIOD < BLINK_PERIOD / 2;
    double fullAlpha = FADE_PER_FRAME * timer;
    double halfAlpha = fullAlpha * 0.5;
    int screenX = actorScreenX(x, dx);
    int screenY = actorScreenY(y, dy);
    drawShadowThenBody(game.imgBonuses, kind, screenX, screenY, {halfAlpha, brightened ? halfAlpha : fullAlpha, 255});
    if (brightened) {
        setBlend(BLEND_LIGHT);
        drawImage(game.imgBonuses, screenX, screenY, kind);
        setBlend(BLEND_ALPHA);
    }
    setAlpha(1.0);
}
