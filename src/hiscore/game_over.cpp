// The end of a game: ranking the final score, the game-over screen, and saving a new entry.
#include "hiscore/game_over.h"

#include <iostream>

#include "hiscore/hiscore_table.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "playfield/field_view.h"
#include "shell/game_state.h"

namespace {
constexpr int GAME_OVER_FRAMES = 250;  // five seconds
const std::string GAME_OVER_TITLE = "* GAME OVER *";
const std::string FINAL_SCORE_LABEL = "Final Score: ";

// The lowest slot whose stored score is below the final score; a tie ranks below the stored entry.
int rankOf(int finalScore) {
    int rank = NO_RANK;
    for (int slot = HISCORE_ENTRIES - 1; slot >= 0; --slot) {
        if (finalScore > entryScore(game.hiscores[slot])) rank = slot;
    }
    return rank;
}

// Everything from the new rank down moves one slot; the old last entry falls into the spare slot 25.
void makeRoomAt(int rank) {
    for (int slot = HISCORE_ENTRIES - 1; slot >= rank; --slot) game.hiscores[slot + 1] = game.hiscores[slot];
}

// The title's shadow sits 6 pixels right and down, the score line's only 6 pixels down.
void drawGameOverLines(const std::string& finalScoreLine, int shift) {
    drawText(320 + shift - 2 * textWidth(GAME_OVER_TITLE), 200 + shift, GAME_OVER_TITLE);
    drawText(320 - 2 * textWidth(finalScoreLine), 300 + shift, finalScoreLine);
}

void showGameOverScreen() {
    const std::string finalScoreLine = FINAL_SCORE_LABEL + scoreText(game.score);
    for (int frame = 0; frame < GAME_OVER_FRAMES; ++frame) {
        drawField();
        drawPanel();
        setScale(4, 4);
        setAlpha(0.5);
        setColor(0, 0, 0);
        drawGameOverLines(finalScoreLine, 6);
        setAlpha(1);
        setColor(255, 255, 0);
        drawGameOverLines(finalScoreLine, 0);
        setScale(1, 1);
        flip();
    }
}

void storeNewEntry() {
    const std::string name = nameField(game.playerName);
    const std::string score = scoreField(game.score);
    printLine(name);
    printLine(score);
    game.hiscores[game.newRank] = makeEntry(name, score);
    // The new entry stays in the table for this run even when the disk refuses it.
    if (!saveHiscores()) {
        const char* reason = game.hiscoreFileKept ? "it is not a file the game could read, so it is left as it is"
                                                  : "it cannot be written";
        std::cerr << "plinx: the high scores are not saved to " << HISCORE_FILE << ": " << reason
                  << "; the new entry lasts until the game ends" << std::endl;
    }
}
}  // namespace

void gameOver() {
    game.newRank = rankOf(game.score);
    makeRoomAt(game.newRank);
    if (game.newRank == NO_RANK) {
        showGameOverScreen();
        return;
    }
    enterName();
    storeNewEntry();
}
