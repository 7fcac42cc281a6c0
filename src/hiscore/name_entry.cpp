// The name-entry screen of a new high score: typing, editing and the blinking cursor.
#include <string>

#include "hiscore/game_over.h"
#include "hiscore/hiscore_table.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "playfield/field_view.h"
#include "shell/game_state.h"

namespace {
constexpr int CHAR_ENTER = 13;
constexpr int CHAR_BACKSPACE = 8;
const std::string CONGRATULATIONS = "* Congratulations *";
const std::string HIGH_SCORE_LINE = "You have a high score";
// The line is placed as if it ended in "!", so it sits 8 pixels left of the centre.
const std::string HIGH_SCORE_LINE_MEASURE = "You have a high score!";
const std::string NAME_WHEN_EMPTY = "ANONYMOUS";

// A name holds spaces, A..Z and the characters - . / 0..9 : ; (in the order a controller turns through them).
const std::string NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -./:;";

// One typed character; true when it was Enter, which ends the entry.
bool takeTypedChar(int c) {
    std::string& name = game.playerName;
    if (c == CHAR_ENTER && name.empty()) name = NAME_WHEN_EMPTY;
    if (c == CHAR_BACKSPACE && !name.empty()) name.pop_back();
    if (c >= 'a' && c <= 'z') c -= 32;
    if (isNameChar(c) && int(name.size()) < NAME_FIELD_LENGTH) name.push_back(char(c));
    return c == CHAR_ENTER;
}

// The rank line's shadow lies exactly under it; only the other two lines show theirs.
void drawCongratulations(const std::string& rankText, int shift) {
    setScale(2, 2);
    drawText(320 + shift - textWidth(CONGRATULATIONS), 150 + shift, CONGRATULATIONS);
    drawText(320 + shift - textWidth(HIGH_SCORE_LINE_MEASURE), 200 + shift, HIGH_SCORE_LINE);
    drawText(320 - textWidth(rankText), 250, rankText);
    setScale(1, 1);
}

void drawEntryBox(int shift) { drawRect(80 + shift, 328 + shift, 482, 36); }

// The cursor follows the last character (24 pixels each at scale 3), white then blue every second.
void drawCursor() {
    if (nonNegativeRemainder(millisecs(), 1000) > 500) {
        setColor(0, 0, 255);
    } else {
        setColor(255, 255, 255);
    }
    drawRect(81 + 24 * int(game.playerName.size()), 330, 32, 32);
}

void drawNameEntryFrame() {
    const std::string rankText = "Ranked at position " + std::to_string(game.newRank + 1) + ".";
    drawField();
    drawPanel();
    setColor(0, 0, 0);
    setAlpha(0.5);
    drawCongratulations(rankText, 6);
    drawEntryBox(6);
    setColor(255, 255, 0);
    setAlpha(1);
    drawCongratulations(rankText, 0);
    setColor(128, 0, 0);
    drawEntryBox(0);
    if (!game.playerName.empty()) {
        setScale(3, 3);
        setColor(255, 255, 255);
        drawText(80, 326, game.playerName);
        setScale(1, 1);
    }
    drawCursor();
}
}  // namespace

bool isNameChar(int c) { return c > 0 && c < 256 && NAME_CHARACTERS.find(char(c)) != std::string::npos; }

// The name typed last time stays in the box for the next high score of the run.
void enterName() {
    flushKeys();
    setTypedAlphabet(NAME_CHARACTERS);
    bool entered = false;
    while (!entered) {
        entered = takeTypedChar(nextChar());
        drawNameEntryFrame();
        flip();
    }
}
