// The high-score table: entry layout, the RC4 cipher, the default table and the file "plinx.hsf".
#include "hiscore/hiscore_table.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <iostream>
#include <numeric>

#include "engine/files.h"
#include "engine/storage.h"
#include "shell/game_state.h"

namespace {
constexpr int DEFAULT_SCORE_STEP = 50;  // position p of the default table scores (26 - p) * 50

std::u16string widen(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text) wide.push_back(char16_t(c));
    return wide;
}

// A stored character is one byte: its low 8 bits.
std::string lowBytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) bytes.push_back(char(c & 0xFF));
    return bytes;
}

// Position 1 is "ZAPH" with 1250, position 2 "QUEX" with 1200, ... position 25 "ZAPH" with 50.
std::u16string defaultEntry(int position) {
    const char* name = position % 2 == 1 ? "ZAPH" : "QUEX";
    return makeEntry(nameField(name), scoreField((HISCORE_ENTRIES + 1 - position) * DEFAULT_SCORE_STEP));
}

void fillWithDefaults(int firstSlot) {
    for (int slot = firstSlot; slot < HISCORE_ENTRIES; ++slot) game.hiscores[slot] = defaultEntry(slot + 1);
}

// Reads the whole records of the file into the table (bytes after the 25th are ignored) and fills any
// slot the file cannot fill from the default table. The number of records read, or why there are none.
FileReadResult readTableFile(int& records) {
    std::string bytes;
    FileReadResult result = readRegularFile(HISCORE_FILE, bytes, HISCORE_FILE_SIZE);
    records = 0;
    if (result != FileReadResult::Read) return result;
    records = int(bytes.size()) / ENTRY_LENGTH;
    for (int slot = 0; slot < records; ++slot) game.hiscores[slot] = widen(bytes.substr(slot * ENTRY_LENGTH, ENTRY_LENGTH));
    fillWithDefaults(records);
    return result;
}

std::string tableBytes() {
    std::string bytes;
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) bytes += lowBytes(game.hiscores[slot]);
    return bytes;
}

void complain(const std::string& message) { std::cerr << "plinx: " << message << std::endl; }
}  // namespace

std::u16string rc4Cipher(const std::u16string& key, const std::u16string& text) {
    std::array<std::uint8_t, 256> state{};
    std::iota(state.begin(), state.end(), 0);
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        int keyByte = key.empty() ? 0 : key[i % key.size()] & 0xFF;
        j = (j + state[i] + keyByte) & 0xFF;
        std::swap(state[i], state[j]);
    }
    std::u16string output(text);
    int i = 0;
    j = 0;
    for (char16_t& c : output) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        c = char16_t(c ^ state[(state[i] + state[j]) & 0xFF]);
    }
    return output;
}

std::u16string hiscoreCipher(const std::u16string& text) { return rc4Cipher(game.cipherKey, text); }

std::string nameField(const std::string& name) {
    std::string field = name.substr(0, NAME_FIELD_LENGTH);
    for (char& c : field) {
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    field.resize(NAME_FIELD_LENGTH, '.');
    return field;
}

std::string scoreText(int score) {
    std::string digits = std::to_string(score);
    if (int(digits.size()) < SCORE_FIELD_LENGTH) digits.insert(0, SCORE_FIELD_LENGTH - digits.size(), '0');
    return digits;
}

// Every entry must stay 26 characters, so a score too big for six digits is stored as the largest that fits.
std::string scoreField(int score) { return scoreText(std::clamp(score, 0, HIGHEST_STORED_SCORE)); }

std::u16string makeEntry(const std::string& nameFieldText, const std::string& scoreFieldText) {
    return hiscoreCipher(widen(nameFieldText + scoreFieldText));
}

std::string plainEntry(const std::u16string& entry) { return lowBytes(hiscoreCipher(entry)); }

int entryScore(const std::u16string& entry) {
    return textToInt(midText(plainEntry(entry), NAME_FIELD_LENGTH + 1, SCORE_FIELD_LENGTH));
}

std::string midText(const std::string& text, int first, int count) {
    std::size_t start = std::size_t(std::max(first, 1) - 1);
    if (count <= 0 || start >= text.size()) return "";
    return text.substr(start, std::size_t(count));
}

int textToInt(const std::string& text) {
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') ++at;
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min(value * 10 + (text[at] - '0'), (long long)INT_MAX);
    }
    return int(negative ? -value : value);
}

void loadHiscores() {
    game.hiscoreFileKept = false;
    int records = 0;
    FileReadResult result = readTableFile(records);
    if (result == FileReadResult::Read) {
        if (records < HISCORE_ENTRIES) {
            complain(std::string(HISCORE_FILE) + " holds " + std::to_string(records) +
                     " whole entries; the rest of the table starts from the defaults");
        }
        return;
    }
    fillWithDefaults(0);
    if (result != FileReadResult::Missing) {
        // Whatever is there (a pipe, a device, a folder, a file we may not read) is not ours to replace.
        game.hiscoreFileKept = true;
        complain(std::string("cannot read ") + HISCORE_FILE + "; playing with the default table, and no save will replace " +
                 HISCORE_FILE);
        return;
    }
    // First start: the default table is written and read back, once.
    if (!saveHiscores() || readTableFile(records) != FileReadResult::Read || records != HISCORE_ENTRIES) {
        fillWithDefaults(0);
        complain(std::string("cannot create ") + HISCORE_FILE + "; playing with the default table");
    }
}

// The new table replaces the old one whole, so a crash or a full disk never leaves a broken one.
bool saveHiscores() {
    if (game.hiscoreFileKept) return false;
    if (!replaceFileAtomically(HISCORE_FILE, tableBytes())) return false;
    persistFiles();
    return true;
}
