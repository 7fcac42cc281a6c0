// Who plays at this install, for the world board: a random key, never shown, and the name entered last.
#pragma once

#include <string>

constexpr const char* PLAYER_FILE = "plinx.player";

struct PlayerFile {
    std::string key;       // 43 characters of A-Z a-z 0-9 - _, made at random once
    std::string lastName;  // the name the player entered last; empty until the first

    std::string fileText() const;
    // The player a file's text holds; false when it holds no well-formed key.
    static bool fromFileText(const std::string& text, PlayerFile& player);
};

// The player kept beside the table; the first time, or when the file is damaged (said in one line), a new
// key, kept at once. False when no key could be made.
bool openPlayerFile(PlayerFile& player);
// Keeps the player in the file, replaced whole the way the table is; false when it could not be written.
bool keepPlayerFile(const PlayerFile& player);
// Random letters for a key or a file name (libsodium's generator): 4 characters for each 3 bytes.
std::string randomLetters(std::size_t bytes);
