// One game: level set-up, the slide-in, the play pass frame by frame, the slide-out, lives and levels.
#include "shell/level_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "actors/baddies.h"
#include "actors/bonuses.h"
#include "hiscore/game_over.h"
#include "engine/backend.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/sound.h"
#include "playfield/duck.h"
#include "playfield/field_view.h"
#include "playfield/grid.h"
#include "shell/game_state.h"

namespace {
constexpr int START_LIVES = 3;
constexpr int MAX_EGGS = 100;
constexpr int MAX_WEBS = 80;
constexpr int MAX_BADDIES = 12;
constexpr int FLOOR_TINT_LOW = 50, FLOOR_TINT_HIGH = 100;
constexpr int SLIDE_STEP = 5;               // pixels per frame: 97 frames from -480 to 0
constexpr int BONUS_CHANCE = 200;           // one try in 200 frames
constexpr int BONUS_WINDOW_MS = 30000;      // bonuses appear only early in a level
constexpr int DEATH_SEQUENCE_FRAMES = 120;
constexpr int BONUS_PER_LEVEL_AND_LIFE = 10;

void newFloorTint() {
    game.floorRed = rnd(FLOOR_TINT_LOW, FLOOR_TINT_HIGH);
    game.floorGreen = rnd(FLOOR_TINT_LOW, FLOOR_TINT_HIGH);
    game.floorBlue = rnd(FLOOR_TINT_LOW, FLOOR_TINT_HIGH);
}

int levelBonus() { return game.level * BONUS_PER_LEVEL_AND_LIFE * game.lives; }

// Big text centred on the screen, hanging just below the bottom edge of the sliding field.
void drawSlideCaption(const std::string& text) {
    setScale(2, 2);
    drawText(320 - textWidth(text), SCREEN_HEIGHT, text);
    setScale(1, 1);
}

// One frame of a slide: the field, its actors standing still, and the panel, moved by the origin.
void drawSlideFrame(int y) {
    setOrigin(0, y);
    drawField();
    game.actors.drawAll();
    drawPanel();
}

void slideIn() {
    for (int y = -SCREEN_HEIGHT; y <= 0; y += SLIDE_STEP) {
        drawSlideFrame(y);
        drawSlideCaption("LEVEL: " + std::to_string(game.level));
        flip();
    }
    setOrigin(0, 0);
    game.levelClock = millisecs();
}

void slideOut() {
    for (int y = 0; y >= -SCREEN_HEIGHT; y -= SLIDE_STEP) {
        drawSlideFrame(y);
        if (game.eggsLeft == 0) drawSlideCaption("BONUS: " + std::to_string(levelBonus()));
        flip();
    }
    setOrigin(0, 0);
}

// Escape abandons the game: the duck dies and no life is left.
void testEscape() {
    if (keyHit(KEY_ESCAPE) == 0) return;
    game.started = 1;
    game.alive = 0;
    game.lives = 0;
    playSound(game.sndBooom);
}

int millisecondsSince(int then) { return int(std::uint32_t(millisecs()) - std::uint32_t(then)); }

// The random number is drawn only during play, and the clock read only on a hit.
void tryBonus() {
    if (game.started == 0 || game.alive == 0) return;
    if (rnd(1, BONUS_CHANCE) == 1 && millisecondsSince(game.levelClock) < BONUS_WINDOW_MS) spawnBonus();
}

bool levelOver() { return game.eggsLeft == 0 || game.deathFrames >= DEATH_SEQUENCE_FRAMES; }

void playLevel() {
    do {
        testEscape();
        if (game.alive != 0) controlDuck();
        else game.deathFrames += 1;
        tryBonus();
        drawField();
        game.actors.runPass();
        drawPanel();
        flip();
    } while (!levelOver());
}

// A cleared level pays its bonus and brings a new floor tint; a death costs a life.
void endLevel() {
    if (game.eggsLeft == 0) playSound(game.sndYahoo);
    if (game.lives > 1) slideOut();
    if (game.deathFrames != 0) {
        game.lives -= 1;
    } else {
        game.score += levelBonus();
        game.level += 1;
        newFloorTint();
    }
}
}  // namespace

// A level is rebuilt from nothing, also after a lost life: the eggs collected before come back.
void setUpLevel() {
    game.stepTimer = 0;
    clearField();
    game.actors.clear();
    placeCells(std::min(game.level + 5, MAX_EGGS), CELL_EGG);
    placeCells(std::min(game.level + 2, MAX_WEBS), CELL_WEB);
    placeDuck();
    placeBaddies(std::min(game.level / 2 + 1, MAX_BADDIES));
    game.started = 0;
    game.alive = 1;
    game.deathFrames = 0;
}

void playLevels() {
    flushKeys();
    game.score = 0;
    game.lives = START_LIVES;
    game.level = 1;
    newFloorTint();
    for (;;) {
        setUpLevel();
        slideIn();
        playLevel();
        endLevel();
        if (game.lives <= 0) break;
    }
}

void playGame() {
    backend().gameStarted();
    playLevels();
    backend().gameEnded();
    gameOver();
    backend().gameFinished();
}
