// The world board's screen: the best games of the world, all-time and this week, in the title table's style.
#pragma once

#include <optional>
#include <string>
#include <vector>

constexpr int WORLD_BOARD_ROWS_SHOWN = 25;

struct WorldBoardRow {
    int rank = 0;
    std::string name;
    int score = 0;
    bool operator==(const WorldBoardRow&) const = default;
};

// One of the two boards as last read: its top rows and the player's own best on it (none when the player
// has no game there).
struct WorldBoardColumn {
    bool read = false;  // false until the board has answered once
    std::vector<WorldBoardRow> rows;
    std::optional<WorldBoardRow> own;
};

struct WorldBoardView {
    WorldBoardColumn allTime, weekly;
    bool unreachable = false;  // the last reading found no board to answer
};

// Shows the board as it is at each frame (it may arrive meanwhile) until Escape or a Control key; returns
// once the Control key is up again, so that it starts no game on the title.
void runWorldBoardScreen(const WorldBoardView& board);
