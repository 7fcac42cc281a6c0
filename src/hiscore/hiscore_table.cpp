// The high-score table: entry layout, the RC4 cipher, the default table and the file "plinx.hsf".
#include "hiscore/hiscore_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>

#include "platform/storage.h"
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
// slot the file cannot fill from the default table. The number of records read; -1 when it cannot be read.
int readTableFile() {
    std::ifstream file(HISCORE_FILE, std::ios::binary);
    if (!file) return -1;
    std::string bytes(HISCORE_FILE_SIZE, '\0');
    file.read(bytes.data(), HISCORE_FILE_SIZE);
    if (file.bad()) return -1;
    int records = int(file.gcount()) / ENTRY_LENGTH;
    for (int slot = 0; slot < records; ++slot) game.hiscores[slot] = widen(bytes.substr(slot * ENTRY_LENGTH, ENTRY_LENGTH));
    fillWithDefaults(records);
    return records;
}

// True unless the file is known to be absent: a file that is there but cannot be opened must not be replaced.
bool tableFileMayExist() {
    std::error_code error;
    return std::filesystem::status(HISCORE_FILE, error).type() != std::filesystem::file_type::not_found;
}

bool writeTableTo(const std::string& path) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) file << lowBytes(game.hiscores[slot]);
    file.flush();
    file.close();
    return !file.fail();
}

// The bytes must be on the disk before the old table is replaced.
bool syncToDisk(const char* path, int flags) {
    int descriptor = ::open(path, flags);
    if (descriptor < 0) return false;
    bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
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
    int records = readTableFile();
    if (records == HISCORE_ENTRIES) return;
    if (records >= 0) {
        complain(std::string(HISCORE_FILE) + " holds " + std::to_string(records) +
                 " whole entries; the rest of the table starts from the defaults");
        return;
    }
    if (tableFileMayExist()) {
        fillWithDefaults(0);
        complain(std::string("cannot read ") + HISCORE_FILE + "; playing with the default table");
        return;
    }
    // First start: the default table is written and read back, once.
    fillWithDefaults(0);
    if (!saveHiscores() || readTableFile() != HISCORE_ENTRIES) {
        fillWithDefaults(0);
        complain(std::string("cannot create ") + HISCORE_FILE + "; playing with the default table");
    }
}

// The new table goes to a temporary file first, so a crash or a full disk never leaves a broken one.
bool saveHiscores() {
    const std::string temporary = std::string(HISCORE_FILE) + ".tmp";
    bool saved = writeTableTo(temporary) && syncToDisk(temporary.c_str(), O_RDONLY) &&
                 std::rename(temporary.c_str(), HISCORE_FILE) == 0;
    if (!saved) {
        std::remove(temporary.c_str());
        return false;
    }
    syncToDisk(".", O_RDONLY | O_DIRECTORY);  // makes the rename itself durable
    persistFiles();
    return true;
}
