// The kept games: their files, the list that links the table's rows to them, and letting go of old ones.
#include "replay/replay_shelf.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <sstream>

#include "engine/files.h"
#include "engine/storage.h"
#include "hiscore/hiscore_table.h"
#include "shell/game_state.h"

namespace {
constexpr std::size_t MOST_LIST_BYTES = 64 * 1024;
constexpr const char* REPLAY_SUFFIX = ".plr";
constexpr std::size_t MOST_NAME_LENGTH = 64;

void complain(const std::string& message) { std::cerr << "plinx: " << message << std::endl; }

// Names the game makes: letters, digits, '-' and '_', then ".plr". Nothing else in the list is a file
// of ours, so the list can never lead the game to a file elsewhere.
bool isReplayName(const std::string& name) {
    std::size_t suffix = std::char_traits<char>::length(REPLAY_SUFFIX);
    // A name of only ".plr" is refused, so at least one plain character comes before the suffix:
    // "a.plr" passes, and the 64 characters include the suffix.
    if (name.size() <= suffix || name.size() > MOST_NAME_LENGTH) return false;
    if (name.compare(name.size() - suffix, suffix, REPLAY_SUFFIX) != 0) return false;
    // Only the characters before the suffix are checked, because the suffix itself has already
    // matched.
    for (std::size_t i = 0; i + suffix < name.size(); ++i) {
        char c = name[i];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string hexOf(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        // The high four bits give the first digit, so byte 255 becomes "ff" and byte 10 becomes
        // "0a".
        hex.push_back(DIGITS[c >> 4]);
        hex.push_back(DIGITS[c & 15]);
    }
    return hex;
}

// This is the same hex form that the list stores after a name, so rowsTaken can compare list
// entries and rows as plain strings.
std::string rowEntry(int row) { return hexOf(plainEntry(game.hiscores[row])); }

// Which line of the list each table row takes: the newest line with the row's entry not yet taken.
std::vector<int> rowsTaken(const std::vector<std::string>& entries) {
    std::vector<int> lineOfRow(HISCORE_ENTRIES, -1);
    std::vector<bool> taken(entries.size(), false);
    for (int row = 0; row < HISCORE_ENTRIES; ++row) {
        const std::string entry = rowEntry(row);
        // Scanning from the last line picks the newest match. Marking a line as taken lets two
        // rows with equal entries claim the two newest matching lines rather than one. A row with
        // no match stays -1.
        for (int line = int(entries.size()) - 1; line >= 0; --line) {
            if (!taken[line] && entries[line] == entry) {
                taken[line] = true;
                lineOfRow[row] = line;
                break;
            }
        }
    }
    return lineOfRow;
}

// UTC date and time of day: names sort as the games were played.
std::string timeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[32];
    std::tm* utc = std::gmtime(&now);
    // "game" is used when the time cannot be converted or formatted.
    if (utc == nullptr || std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", utc) == 0) return "game";
    return text;
}
}  // namespace

std::vector<ReplayShelf::Kept> ReplayShelf::readList() const {
    std::string bytes;
    std::vector<Kept> list;
    FileReadResult result = readRegularFile(pathOf(LIST_NAME), bytes, MOST_LIST_BYTES);
    // A list that does not exist yet is an empty shelf and raises no complaint.
    if (result == FileReadResult::Missing) return list;
    if (result != FileReadResult::Read) {
        complain("cannot read " + pathOf(LIST_NAME) + "; the recorded games there are not linked to the table");
        return list;
    }
    std::istringstream lines(bytes);
    std::string line;
    int misunderstood = 0;
    // Blank lines and lines starting with '#' are skipped. A line holding only a name gives an
    // empty entry. Lines whose first word fails isReplayName are counted and dropped, so no kept
    // name can point outside the folder.
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Kept kept;
        words >> kept.file >> kept.entry;
        if (isReplayName(kept.file)) {
            list.push_back(kept);
        } else {
            misunderstood += 1;
        }
    }
    if (misunderstood > 0) {
        complain(pathOf(LIST_NAME) + ": " + std::to_string(misunderstood) + " lines not understood are left out");
    }
    return list;
}

// Keeps the last games and those of the table's rows; the others' files are removed.
void ReplayShelf::saveList(std::vector<Kept>& list) {
    std::vector<std::string> entries;
    for (const Kept& kept : list) entries.push_back(kept.entry);
    std::vector<bool> keepLine(list.size(), false);
    for (int line : rowsTaken(entries)) {
        if (line >= 0) keepLine[line] = true;
    }
    for (std::size_t line = list.size() > LAST_GAMES_KEPT ? list.size() - LAST_GAMES_KEPT : 0; line < list.size(); ++line) {
        keepLine[line] = true;
    }
    std::string text = "# Plinx: recorded games, oldest first; after a name, the table entry (hex) the game won\n";
    std::vector<Kept> kept;
    for (std::size_t line = 0; line < list.size(); ++line) {
        if (!keepLine[line]) {
            // A dropped line's file is removed and the line is left out of the new list.
            removeFile(pathOf(list[line].file));
            continue;
        }
        kept.push_back(list[line]);
        // The entry follows a space only when it is set, which is the form readList splits back
        // into a name and an entry.
        text += list[line].file + (list[line].entry.empty() ? "" : " " + list[line].entry) + "\n";
    }
    // The caller's list becomes the survivors, in the same oldest-first order.
    list = kept;
    if (!replaceFileAtomically(pathOf(LIST_NAME), text)) complain("cannot write " + pathOf(LIST_NAME));
}

std::string ReplayShelf::freshName(const std::vector<Kept>& list) const {
    // The stamp is taken once. The names tried are stamp.plr, then stamp-2.plr, stamp-3.plr and so
    // on, until a name is neither in the list nor found in the folder.
    const std::string stamp = timeStamp();
    for (int n = 1;; ++n) {
        std::string name = stamp;
        if (n > 1) name.append("-").append(std::to_string(n));
        name += REPLAY_SUFFIX;
        bool listed = false;
        for (const Kept& kept : list) listed = listed || kept.file == name;
        std::string ignored;
        if (!listed && readRegularFile(pathOf(name), ignored, 0) == FileReadResult::Missing) return name;
    }
}

std::string ReplayShelf::keep(const Replay& replay) {
    // This is cleared first, so a failed keep leaves linkLastGame nothing to link.
    lastKept.clear();
    if (!makeFolder(folder)) {
        complain("cannot make the folder " + folder + "; the game is not kept");
        return "";
    }
    std::vector<Kept> list = readList();
    std::string name = freshName(list);
    if (!replaceFileAtomically(pathOf(name), encodeReplay(replay))) {
        complain("cannot write " + pathOf(name) + "; the game is not kept");
        return "";
    }
    lastKept = name;
    // The new game starts with no entry. It is kept as one of the last games until linkLastGame
    // gives it an entry.
    list.push_back({name, ""});
    saveList(list);
    persistFiles();
    return name;
}

void ReplayShelf::linkLastGame() {
    // Nothing is linked when no game was kept in this run or the rank is outside the table.
    if (lastKept.empty() || game.newRank < 0 || game.newRank >= HISCORE_ENTRIES) return;
    std::vector<Kept> list = readList();
    // The search starts from the newest line, where keep appended lastKept.
    for (auto line = list.rbegin(); line != list.rend(); ++line) {
        if (line->file != lastKept) continue;
        // The entry is read from the table as it is now, so it equals what rowEntry gives
        // rowsTaken for that row later.
        line->entry = rowEntry(game.newRank);
        saveList(list);
        persistFiles();
        return;
    }
}

std::vector<std::string> ReplayShelf::tableGames() const {
    std::vector<Kept> list = readList();
    std::vector<std::string> entries;
    for (const Kept& kept : list) entries.push_back(kept.entry);
    std::vector<std::string> files;
    // rowsTaken answers in row order, so the files run from the best row down. Rows without a line
    // are skipped, so there may be fewer files than rows.
    for (int line : rowsTaken(entries)) {
        if (line >= 0) files.push_back(pathOf(list[line].file));
    }
    return files;
}

bool readRecordedGame(const std::string& path, std::string& bytes, std::string& why) {
    // One byte past the largest recording is allowed, so an oversized file reads in full enough to
    // be told too big.
    switch (readRegularFile(path, bytes, MOST_REPLAY_BYTES + 1)) {
    case FileReadResult::Read: return true;
    case FileReadResult::Missing: why = "there is no such file"; return false;
    case FileReadResult::NotRegular: why = "it is not a file"; return false;
    case FileReadResult::Failed: why = "it cannot be read"; return false;
    }
    return false;
}
