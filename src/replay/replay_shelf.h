// Where recorded games are kept beside the high-score table: a file per game in a folder, and a list that
// says which games are in the table.
#pragma once

#include <string>
#include <vector>

#include "replay/replay_format.h"

// The folder holds the last games and the games of the table's rows, for as long as their rows are in
// the table; the table file itself stays as it is. Every file is replaced whole, never through a link.
class ReplayShelf {
public:
    static constexpr int LAST_GAMES_KEPT = 10;
    static constexpr const char* LIST_NAME = "index.txt";

    explicit ReplayShelf(std::string folder) : folder(std::move(folder)) {}

    // Saves a finished game, then lets go of the games no longer kept. The new file's name, or empty
    // when it could not be saved (said in one line).
    std::string keep(const Replay& replay);
    // The table was saved after the last kept game won row game.newRank: the game stays with that entry.
    void linkLastGame();
    // The files of the table's games, from the best row down.
    std::vector<std::string> tableGames() const;

private:
    struct Kept {
        std::string file;   // a plain file name in the folder
        std::string entry;  // the table entry it won, in hex; empty for none
    };

    std::vector<Kept> readList() const;
    void saveList(std::vector<Kept>& list);
    std::string pathOf(const std::string& file) const { return folder + "/" + file; }
    std::string freshName(const std::vector<Kept>& list) const;

    std::string folder;
    std::string lastKept;  // the file of the game kept last in this run
};

// Reads a recorded game's file (at most one byte more than a recording may have, so that a bigger file is
// told as such). False, with why in one line, when it cannot be read.
bool readRecordedGame(const std::string& path, std::string& bytes, std::string& why);
