// Fuzz target: a high-score file of any bytes and any length, and the cipher on any text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hiscore/hiscore_table.h"
#include "shell/game_state.h"

namespace {
// Every run works in its own scratch directory, so the table file is the fuzzer's input alone.
void enterScratchDirectory() {
    static bool entered = false;
    if (entered) return;
    char pattern[] = "/tmp/plinx-fuzz-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    entered = true;
}

void writeFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(HISCORE_FILE, "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void checkTable() {
    for (int slot = 0; slot < HISCORE_ENTRIES; ++slot) {
        if (game.hiscores[slot].size() != std::size_t(ENTRY_LENGTH)) std::abort();
        if (plainEntry(game.hiscores[slot]).size() != std::size_t(ENTRY_LENGTH)) std::abort();
        entryScore(game.hiscores[slot]);
    }
}

void checkCipherRoundTrip(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    std::u16string enciphered = hiscoreCipher(text);
    if (enciphered.size() != text.size() || hiscoreCipher(enciphered) != text) std::abort();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((enciphered[i] & 0xFF00) != (text[i] & 0xFF00)) std::abort();  // the high byte passes through
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterScratchDirectory();
    resetGameState();
    writeFile(data, size);
    loadHiscores();
    checkTable();
    checkCipherRoundTrip(data, size);
    return 0;
}
