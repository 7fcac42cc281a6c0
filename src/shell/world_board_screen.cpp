// The world board's screen: two panels like the title's table, the all-time board and this week's.
#include "shell/world_board_screen.h"

#include "engine/draw.h"
#include "engine/keyboard.h"
#include "hiscore/hiscore_table.h"
#include "shell/title_screens.h"

namespace {
const std::string SCREEN_TITLE = "** WORLD BOARD **";
const std::string ALL_TIME_TITLE = "ALL TIME";
const std::string WEEKLY_TITLE = "THIS WEEK";
const std::string ASKING = "Asking the world board...";
const std::string UNREACHABLE = "The world board does not answer.";
const std::string NO_GAMES = "No games on this board yet.";
const std::string NO_OWN_GAME = "You have no game on this board yet.";
const std::string RETURN_PROMPT = "Press ESCAPE or CONTROL to return to the title.";

constexpr int PANEL_TOP = 60, PANEL_WIDTH = 305, PANEL_HEIGHT = 370;
constexpr int FIRST_ROW_Y = PANEL_TOP + 44, ROW_HEIGHT = 10;
constexpr int OWN_ROW_Y = FIRST_ROW_Y + ROW_HEIGHT * WORLD_BOARD_ROWS_SHOWN + 12;

// Text centred on a column, at the scale it is drawn in (widths are measured at scale 1).
void drawCentredAt(int centre, int y, const std::string& text, int scale = 1) {
    drawText(centre - scale * textWidth(text) / 2, y, text);
}

// A row as the title's table writes one: the name filled out with dots, then the score.
std::string rowText(const WorldBoardRow& row) {
    std::string rank = std::to_string(row.rank);
    if (rank.size() < 3) rank.insert(0, 3 - rank.size(), ' ');
    return rank + " " + nameField(row.name) + " " + scoreText(row.score);
}

// The panel and its shadow, as behind the title's table.
void drawPanel(int left) {
    setColor(0, 0, 0);
    setAlpha(0.5);
    drawRect(left + 10, PANEL_TOP + 10, PANEL_WIDTH, PANEL_HEIGHT);
    setAlpha(1);
    setColor(30, 30, 80);
    drawRect(left, PANEL_TOP, PANEL_WIDTH, PANEL_HEIGHT);
}

// Rows fade from yellow down the board, as in the title's table; the player's own best is white under it.
void drawRows(int left, const WorldBoardColumn& column) {
    for (int r = 0; r < int(column.rows.size()) && r < WORLD_BOARD_ROWS_SHOWN; ++r) {
        setColor(255 - 5 * r, 255 - 5 * r, 0);
        drawText(left + 12, FIRST_ROW_Y + ROW_HEIGHT * r, rowText(column.rows[r]));
    }
    setColor(255, 255, 255);
    drawText(left + 12, OWN_ROW_Y, column.own ? "You:" : NO_OWN_GAME);
    if (column.own) drawText(left + 12, OWN_ROW_Y + 14, rowText(*column.own));
}

void drawColumn(int left, const std::string& title, const WorldBoardColumn& column, bool unreachable) {
    drawPanel(left);
    const int centre = left + PANEL_WIDTH / 2;
    setColor(255, 255, 255);
    setScale(2, 2);
    drawCentredAt(centre, PANEL_TOP + 8, title, 2);
    setScale(1, 1);
    if (!column.read) {
        drawCentredAt(centre, PANEL_TOP + PANEL_HEIGHT / 2, unreachable ? UNREACHABLE : ASKING);
    } else if (column.rows.empty()) {
        drawCentredAt(centre, PANEL_TOP + PANEL_HEIGHT / 2, NO_GAMES);
    } else {
        drawRows(left, column);
    }
}

void drawWorldBoardFrame(const WorldBoardView& board) {
    drawSwayingFloor();
    setAlpha(1);
    setScale(2, 2);
    setColor(255, 255, 255);
    drawCentredAt(320, 16, SCREEN_TITLE, 2);
    setScale(1, 1);
    drawColumn(10, ALL_TIME_TITLE, board.allTime, board.unreachable);
    drawColumn(325, WEEKLY_TITLE, board.weekly, board.unreachable);
    setColor(255, 255, 255);
    drawCentredAt(320, 452, RETURN_PROMPT);
}

bool controlDown() { return keyDown(KEY_LEFT_CONTROL) || keyDown(KEY_RIGHT_CONTROL); }
}  // namespace

void runWorldBoardScreen(const WorldBoardView& board) {
    bool leaving = false;
    while (!leaving || controlDown()) {
        if (keyHit(KEY_ESCAPE) || controlDown()) leaving = true;
        drawWorldBoardFrame(board);
        flip();
    }
    flushKeys();
}
