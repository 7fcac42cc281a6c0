// High-score entries, their cipher and the high-score file.
#pragma once

#include <string>

constexpr const char* HISCORE_FILE = "plinx.hsf";
constexpr int HISCORE_ENTRIES = 25;
constexpr int ENTRY_LENGTH = 26;
constexpr int NAME_FIELD_LENGTH = 20;
constexpr int SCORE_FIELD_LENGTH = 6;
constexpr int HISCORE_FILE_SIZE = HISCORE_ENTRIES * ENTRY_LENGTH;  // 650 bytes, no header
constexpr int HIGHEST_STORED_SCORE = 999999;                       // what six digits can hold

// A name holds spaces, A..Z and the characters - . / 0..9 : ; (the table's and the world board's rule).
bool isNameChar(int c);

// RC4 under the cipher key, started afresh on every call: enciphers and deciphers alike.
// The high byte of each 16-bit character passes through.
std::u16string hiscoreCipher(const std::u16string& text);
// The same cipher under any key (only the low 8 bits of each key character count).
std::u16string rc4Cipher(const std::u16string& key, const std::u16string& text);

// Fills the 25 table rows from the high-score file, writing the default table first when it is missing.
// A file that is there but cannot be read (a pipe, a device, a folder) gives the default table and is kept.
void loadHiscores();

// Replaces the high-score file with rows 0..24 so that a crash never leaves a broken table. False on
// failure, and always when the loader found a file it could not read.
bool saveHiscores();

// The name in upper case (a..z only), followed by dots up to 20 characters.
std::string nameField(const std::string& name);
// The score in decimal with leading zeros up to 6 digits (more digits for a score of a million or more).
std::string scoreText(int score);
// The six-digit score field of an entry: scores beyond 999999 are stored as 999999.
std::string scoreField(int score);
// The enciphered entry of a name field and a score field.
std::u16string makeEntry(const std::string& nameFieldText, const std::string& scoreFieldText);
// The deciphered entry as drawable text (each character's low 8 bits).
std::string plainEntry(const std::u16string& entry);
// The score an entry's characters 21..26 form as an integer.
int entryScore(const std::u16string& entry);
// Characters first..first+count-1 (counted from 1), cut short at the text's end.
std::string midText(const std::string& text, int first, int count);
// Leading blanks skipped, optional sign, digits up to the first other character; 0 when there are none.
int textToInt(const std::string& text);
