// The player file: "key ..." and "name ...", a line each, written whole like the table.
#include "platform/net/player_file.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

#include <sodium.h>

#include "engine/files.h"

namespace {
// 32 random bytes encode as 43 characters of unpadded base64: 32 × 4 ÷ 3 = 42.67, rounded up.
constexpr std::size_t KEY_BYTES = 32;
constexpr std::size_t KEY_LENGTH = 43;
constexpr std::size_t LONGEST_FILE = 256;

// Accepts exactly the URL-safe base64 alphabet at the key's length, so only keys that
// randomLetters(32) could make pass.
bool isKey(const std::string& text) {
    return text.size() == KEY_LENGTH && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
           });
}
}  // namespace

std::string randomLetters(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    randombytes_buf(random.data(), random.size());
    std::string text(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), random.data(), random.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The encoded length includes room for a terminating zero, so the text is cut at the first
    // zero.
    text.resize(text.find('\0'));
    return text;
}

// For example, a key K and name Ann give "key K\nname Ann\n"; the name line is left out until a
// name exists.
std::string PlayerFile::fileText() const {
    std::string text = "key " + key + "\n";
    if (!lastName.empty()) text += "name " + lastName + "\n";
    return text;
}

bool PlayerFile::fromFileText(const std::string& text, PlayerFile& player) {
    PlayerFile read;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 is a starts-with test. A later key or name line overrides an earlier
        // one; other lines are ignored.
        if (line.rfind("key ", 0) == 0) read.key = line.substr(4);
        if (line.rfind("name ", 0) == 0) read.lastName = line.substr(5);
    }
    // player is left untouched unless the key is well formed.
    if (!isKey(read.key)) return false;
    player = read;
    return true;
}

bool openPlayerFile(PlayerFile& player) {
    // libsodium must start before randombytes_buf may be used; this is the only way the function
    // returns false.
    if (sodium_init() < 0) return false;
    std::string text;
    // The file is read only when it is a regular file of at most 256 bytes.
    const FileReadResult result = readRegularFile(PLAYER_FILE, text, LONGEST_FILE);
    if (result == FileReadResult::Read && PlayerFile::fromFileText(text, player)) return true;
    player = PlayerFile{randomLetters(KEY_BYTES), ""};
    // A name that is not a file the game could read is left as it is, like the table's.
    if (result == FileReadResult::NotRegular || result == FileReadResult::Failed) {
        std::cerr << "plinx: " << PLAYER_FILE << " cannot be read, so the player key lasts until the game ends" << std::endl;
        // An unreadable file is never overwritten, so the new key lives only in memory.
        return true;
    }
    if (result == FileReadResult::Read) std::cerr << "plinx: " << PLAYER_FILE << " holds no player key, so a new one is made" << std::endl;
    if (!keepPlayerFile(player)) std::cerr << "plinx: the player key cannot be kept in " << PLAYER_FILE << std::endl;
    return true;
}

bool keepPlayerFile(const PlayerFile& player) { return replaceFileAtomically(PLAYER_FILE, player.fileText()); }
