// Helpers of the high-score tests: a fresh working directory per test, file bytes and plain entries.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
        char pattern[] = "/tmp/plinx-hiscores-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        GameTest::TearDown();
    }

    std::filesystem::path home;
    std::filesystem::path directory;
};

// While it lives, no file of this process grows beyond 600 bytes: a 650-byte table fails part-way, as on
// a disk that fills up, while a line or two of standard error still fits its capture file.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit full = saved_;
        full.rlim_cur = 600;
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// The names in the directory, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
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
