// High-score entries, their cipher and the high-score file.
#pragma once

#include <string>

constexpr const char* HISCORE_FILE = "plinx.hsf";
constexpr int HISCORE_ENTRIES = 25;
constexpr int ENTRY_LENGTH = 26;
constexpr int NAME_FIELD_LENGTH = 20;

// RC4 under the cipher key, started afresh on every call: enciphers and deciphers alike.
// The high byte of each 16-bit character passes through.
std::u16string hiscoreCipher(const std::u16string& text);

// Fills the 25 table rows from the high-score file, writing the default table first when it is missing.
void loadHiscores();

// Writes rows 0..24 to the high-score file so that a crash never leaves a broken table. False on failure.
bool saveHiscores();
