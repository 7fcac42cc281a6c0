// Helpers of the high-score tests: a fresh working directory per test, file bytes and plain entries.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "hiscore/hiscore_table.h"
#include "shell/game_state.h"
#include "test_support.h"

// The high-score file lives in the current directory, so every test runs in a new empty one.
class HiscoreDirTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        home = std::filesystem::current_path();
        directory = freshDirectory();
        ASSERT_FALSE(directory.empty());
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        GameTest::TearDown();
    }

    std::filesystem::path home;
    std::filesystem::path directory;

private:
    // A new empty directory in the system's temporary folder; empty when none could be made.
    static std::filesystem::path freshDirectory() {
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path path = std::filesystem::temp_directory_path() /
                                         ("plinx-hiscores-" + std::to_string(entropy()) + std::to_string(entropy()));
            std::error_code error;
            if (std::filesystem::create_directory(path, error)) return path;
        }
        return {};
    }
};

// The names in the directory, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Empty when there is no such regular file.
inline std::string readBytes(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) return "";
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

inline std::u16string widened(const std::string& text) {
    std::u16string wide;
    for (unsigned char c : text) wide.push_back(char16_t(c));
    return wide;
}

// Position p (1..25) of the table a first start writes, in plain text.
inline std::string defaultPlainEntry(int position) {
    std::string score = std::to_string((26 - position) * 50);
    return std::string(position % 2 == 1 ? "ZAPH" : "QUEX") + std::string(16, '.') + std::string(6 - score.size(), '0') +
           score;
}

// The enciphered bytes of a plain entry, as the file holds them.
inline std::string storedBytes(const std::string& plain) {
    std::string bytes;
    for (char16_t c : hiscoreCipher(widened(plain))) bytes.push_back(char(c & 0xFF));
    return bytes;
}

inline std::string defaultFileBytes() {
    std::string bytes;
    for (int position = 1; position <= 25; ++position) bytes += storedBytes(defaultPlainEntry(position));
    return bytes;
}

inline std::string slotBytes(int slot) {
    std::string bytes;
    for (char16_t c : game.hiscores[slot]) bytes.push_back(char(c & 0xFF));
    return bytes;
}
