// The fading intro and the animated title screen with the high-score table.
#include "shell/title_screens.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>

#include "hiscore/hiscore_table.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"

namespace {
constexpr int INTRO_STEPS = 255;            // 5.1 seconds
constexpr int INTRO_FADE_IN_END = 127;      // steps below it fade in
constexpr int INTRO_FADE_OUT_START = 200;   // steps above it fade out
const std::string INTRO_FIRST_LINE = "I'M 100% FREEWARE!";
const std::string INTRO_SECOND_LINE = "PLEASE DON'T PAY FOR ME";
const std::string INTRO_CREDIT = "Plinx - made with care by the Plinx team";

constexpr int TITLE_TINT_LOW = 30, TITLE_TINT_HIGH = 50;
constexpr int FLOOR_SWAY = 50;
constexpr int LOGO_WAVE = 20;
constexpr int LOGO_FIRST_STRIP = 1, LOGO_LAST_STRIP = 36;  // strips 0 and 37 are never drawn
constexpr int BOTTOM_LINE_PERIOD = 5000;                    // credits for 2.5 s, then the prompt
const std::string HIGH_SCORES_TITLE = "** HIGH SCORES **";
const std::string TITLE_CREDIT_FIRST = "Plinx: walk the duck over every egg, shift rows with Control.";
const std::string TITLE_CREDIT_SECOND = "Made by the Plinx team. Free to copy, free to play.";
const std::string PLAY_PROMPT = "Press left or right CONTROL key to play.";

std::function<void()> watchBestGame;
std::function<void()> showWorldBoard;

double sinDegrees(double degrees) { return std::sin(degrees * std::numbers::pi / 180.0); }

void drawCentred(const std::string& text, int y) { drawText(320 - textWidth(text) / 2, y, text); }

// Fades in over steps 1..126, holds white, fades out over steps 201..255.
void setIntroGrey(int step) {
    int grey = 255;
    if (step < INTRO_FADE_IN_END) grey = 2 * step;
    if (step > INTRO_FADE_OUT_START) grey = 255 - 4 * (step - INTRO_FADE_OUT_START);
    setColor(grey, grey, grey);
}

void drawIntroFrame(int step) {
    setIntroGrey(step);
    setScale(2, 2);
    drawText(320 - textWidth(INTRO_FIRST_LINE), 150, INTRO_FIRST_LINE);
    drawText(320 - textWidth(INTRO_SECOND_LINE), 280, INTRO_SECOND_LINE);
    setScale(1, 1);
    drawCentred(INTRO_CREDIT, 450);
}

// Each 2-pixel strip is drawn 4 pixels high, 2 below the last, shifted by a wave running down the logo.
void drawLogoPass(int baseX, int baseY) {
    for (int i = LOGO_FIRST_STRIP; i <= LOGO_LAST_STRIP; ++i) {
        drawImage(game.imgLogoStrips, baseX + LOGO_WAVE * sinDegrees(10 * i + millisecs() / 3), 2 * i + baseY, i);
    }
}

void drawWavyLogo() {
    setScale(1.6, 2);
    setColor(0, 0, 0);
    setAlpha(0.5);
    drawLogoPass(26, 16);
    setColor(255, 255, 255);
    setAlpha(1);
    drawLogoPass(20, 10);
}

void drawDuckAndPanel() {
    setScale(1, 1);
    setColor(0, 0, 0);
    setAlpha(0.5);
    drawImage(game.imgBigDuck, 26, 136);
    drawRect(300, 120, 320, 320);
    setAlpha(1);
    setColor(30, 30, 80);
    drawRect(290, 110, 320, 320);
    setColor(255, 255, 255);
    drawImage(game.imgBigDuck, 20, 130);
}

// Rows fade from yellow down the table; the row the last game won is white.
void drawHiscoreTable() {
    setScale(2, 2);
    drawText(315, 125, HIGH_SCORES_TITLE);
    setScale(1, 1);
    for (int r = 0; r < HISCORE_ENTRIES; ++r) {
        if (r == game.newRank) {
            setColor(255, 255, 255);
        } else {
            setColor(255 - 5 * r, 255 - 5 * r, 0);
        }
        const std::string entry = plainEntry(game.hiscores[r]);
        drawText(340, 160 + 10 * r, midText(entry, 1, NAME_FIELD_LENGTH));
        drawText(510, 160 + 10 * r, midText(entry, NAME_FIELD_LENGTH + 1, SCORE_FIELD_LENGTH));
    }
}

// Credits and the prompt take turns in step with the clock, not with the screen's opening.
void drawBottomLine() {
    setColor(255, 255, 255);
    if (nonNegativeRemainder(millisecs(), BOTTOM_LINE_PERIOD) < BOTTOM_LINE_PERIOD / 2) {
        drawCentred(TITLE_CREDIT_FIRST, 445);
        drawCentred(TITLE_CREDIT_SECOND, 460);
    } else {
        drawCentred(PLAY_PROMPT, 452);
    }
}

void drawTitleFrame() {
    drawSwayingFloor();
    drawWavyLogo();
    drawDuckAndPanel();
    drawHiscoreTable();
    drawBottomLine();
}

// Every visit of the title screen gets its own dim floor tint. An R or a W typed in the name of the game
// just over asks for nothing.
void startTitleVisit() {
    keyHit(KEY_WATCH);
    if (showWorldBoard) keyHit(KEY_WORLD_BOARD);
    game.startRequested = 0;
    game.floorRed = rnd(TITLE_TINT_LOW, TITLE_TINT_HIGH);
    game.floorGreen = rnd(TITLE_TINT_LOW, TITLE_TINT_HIGH);
    game.floorBlue = rnd(TITLE_TINT_LOW, TITLE_TINT_HIGH);
}
}  // namespace

// Each row of 64-pixel tiles sways on its own clock; row 3 swings fastest.
void drawSwayingFloor() {
    setColor(game.floorRed, game.floorGreen, game.floorBlue);
    setAlpha(1);
    setScale(2, 2);
    for (int i = -1; i <= 10; ++i) {
        for (int j = 0; j <= 9; ++j) {
            int swayDivisor = 2 * std::abs(j - 3) + 5;
            drawImage(game.imgFloor, 64 * i - FLOOR_SWAY * sinDegrees(millisecs() / swayDivisor), 64 * j - 16);
        }
    }
}

// Escape cuts the intro short: the frame that notices it is still drawn, in grey 31.
void playIntro() {
    for (int step = 1; step <= INTRO_STEPS; ++step) {
        if (keyHit(KEY_ESCAPE)) step = INTRO_STEPS + 1;
        drawIntroFrame(step);
        flip();
    }
    flushKeys();
}

void setWatchBestGame(std::function<void()> watch) { watchBestGame = std::move(watch); }
void setShowWorldBoard(std::function<void()> show) { showWorldBoard = std::move(show); }

void runTitleScreen() {
    for (;;) {
        startTitleVisit();
        while (game.startRequested == 0) {
            if (keyHit(KEY_ESCAPE)) return;
            // A watched game leaves its own floor tint and random state behind: the visit starts afresh.
            if (keyHit(KEY_WATCH) && watchBestGame) {
                watchBestGame();
                startTitleVisit();
            }
            if (showWorldBoard && keyHit(KEY_WORLD_BOARD)) showWorldBoard();
            drawTitleFrame();
            flip();
            // A Control key held through a whole frame starts the game after that frame is shown.
            if (keyDown(KEY_LEFT_CONTROL) || keyDown(KEY_RIGHT_CONTROL)) game.startRequested = 1;
        }
        playGame();
    }
}
