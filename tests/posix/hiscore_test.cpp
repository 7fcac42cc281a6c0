// Tests of the high-score cipher, the default table and the loading of good and damaged files.
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "full_disk.h"
#include "hiscore_test_support.h"
#include "time_limit.h"

namespace {
// The table holds the file's first whole records as they were stored, then the default table's rows.
void expectFileRecordsThenDefaults(const std::string& fileBefore, int recordsFromFile) {
    for (int slot = 0; slot < 25; ++slot) {
        ASSERT_EQ(game.hiscores[slot].size(), 26u) << "slot " << slot;
        if (slot < recordsFromFile) {
            EXPECT_EQ(slotBytes(slot), fileBefore.substr(slot * 26, 26)) << "slot " << slot;
        } else {
            EXPECT_EQ(plainEntry(game.hiscores[slot]), defaultPlainEntry(slot + 1)) << "slot " << slot;
        }
    }
}
struct CipherVector {
    const char* key;
    const char* plain;
    std::vector<int> cipher;
};

TEST(HiscoreCipher, MatchesPublishedRc4Vectors) {
    const CipherVector vectors[] = {
        {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        {"Secret", "Attack at dawn", {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
    };
    for (const CipherVector& v : vectors) {
        std::u16string out = rc4Cipher(widened(v.key), widened(v.plain));
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), v.cipher) << v.key;
    }
}

using HiscoreCipherTest = GameTest;  // the game's own key

TEST_F(HiscoreCipherTest, AppliedTwiceGivesAnyTextBack) {
    std::u16string everyCode;
    for (int code = 0; code < 0x10000; code += 97) everyCode.push_back(char16_t(code));
    const std::u16string texts[] = {u"", u"Z", u"ZAPH................001250", everyCode};
    for (const std::u16string& text : texts) {
        std::u16string once = hiscoreCipher(text);
        ASSERT_EQ(once.size(), text.size());
        EXPECT_EQ(hiscoreCipher(once), text);
        // The cipher only touches the low byte of each character.
        for (std::size_t n = 0; n < text.size(); ++n) EXPECT_EQ(once[n] & 0xFF00, text[n] & 0xFF00);
    }
    EXPECT_NE(hiscoreCipher(u"ZAPH"), u"ZAPH");
    EXPECT_EQ(rc4Cipher(game.cipherKey, u"ZAPH"), hiscoreCipher(u"ZAPH"));
    EXPECT_NE(rc4Cipher(u"another key", hiscoreCipher(u"ZAPH")), u"ZAPH");
}

TEST(HiscoreEntry, ScoreTextAndIntegerReading) {
    EXPECT_EQ(scoreText(850), "000850");
    EXPECT_EQ(scoreText(1234567), "1234567");
    EXPECT_EQ(scoreField(1234567), "999999");
    EXPECT_EQ(nameField("duck 9"), "DUCK 9..............");
    const std::pair<const char*, int> readings[] = {
        {"001250", 1250}, {"  42xy", 42}, {"-00012", -12}, {"+7", 7}, {"xy1234", 0}, {"", 0}, {"99999999999", INT_MAX},
    };
    for (const auto& [text, value] : readings) EXPECT_EQ(textToInt(text), value) << text;
}

TEST_F(HiscoreDirTest, FirstStartWritesTheDefaultTableAndReadsItBack) {
    loadHiscores();
    EXPECT_EQ(readBytes(HISCORE_FILE), defaultFileBytes());
    EXPECT_EQ(std::filesystem::file_size(HISCORE_FILE), 650u);
    for (int slot = 0; slot < 25; ++slot) {
        EXPECT_EQ(game.hiscores[slot].size(), 26u);
        EXPECT_EQ(plainEntry(game.hiscores[slot]), defaultPlainEntry(slot + 1)) << "slot " << slot;
    }
    EXPECT_EQ(plainEntry(game.hiscores[0]), "ZAPH................001250");
    EXPECT_EQ(plainEntry(game.hiscores[24]), "ZAPH................000050");
    EXPECT_TRUE(game.hiscores[25].empty());
    EXPECT_FALSE(std::filesystem::exists(std::string(HISCORE_FILE) + ".tmp"));
}

TEST_F(HiscoreDirTest, EqualEntriesEncipherEquallyInEverySlot) {
    loadHiscores();
    // Every record's dots (characters 5..20) are the same bytes, and equal names give equal bytes.
    for (int slot = 1; slot < 25; ++slot) {
        EXPECT_EQ(game.hiscores[slot].substr(4, 16), game.hiscores[0].substr(4, 16));
        EXPECT_EQ(game.hiscores[slot].substr(0, 20), game.hiscores[slot % 2].substr(0, 20));
    }
    EXPECT_EQ(makeEntry(nameField("ZAPH"), scoreField(1250)), game.hiscores[0]);
}

TEST_F(HiscoreDirTest, ALongerFileGivesItsFirst650BytesAndTheNextSaveWrites650) {
    std::string table = defaultFileBytes();
    table.replace(0, 26, storedBytes("OTHER...............009999"));
    writeBytes(HISCORE_FILE, table + "trailing bytes the game never wrote");
    loadHiscores();
    EXPECT_EQ(plainEntry(game.hiscores[0]), "OTHER...............009999");
    EXPECT_EQ(plainEntry(game.hiscores[24]), defaultPlainEntry(25));
    EXPECT_EQ(readBytes(HISCORE_FILE).size(), 650u + 35u);  // the loader never writes an existing file
    ASSERT_TRUE(saveHiscores());
    EXPECT_EQ(readBytes(HISCORE_FILE), table);
}

// What each kind of file, or no file at all, leaves in the table, on the disk and on standard error.
struct DamagedFileCase {
    const char* name;
    std::function<void()> prepare;
    int recordsFromFile;                  // slots taken from the prepared file; the rest hold the default table
    std::function<void()> checkDiskAfter;
    bool complains;
};

std::string customTable() {
    std::string bytes;
    for (int slot = 0; slot < 25; ++slot) {
        std::string score = std::to_string(5000 - slot);
        bytes += storedBytes("PLAYER" + std::string(14, '.') + std::string(6 - score.size(), '0') + score);
    }
    return bytes;
}

std::string garbageBytes() {
    std::string bytes;
    for (int n = 0; n < 650; ++n) bytes.push_back(char((n * 7919 + 13) % 256));
    return bytes;
}

const std::string SHORT_FILE = customTable().substr(0, 3 * 26 + 10);  // three whole records and a torn one

void expectFile(const std::string& bytes) { EXPECT_EQ(readBytes(HISCORE_FILE), bytes); }

const DamagedFileCase DAMAGED_FILE_CASES[] = {
    {"missing", [] {}, 0, [] { expectFile(defaultFileBytes()); }, false},
    {"short", [] { writeBytes(HISCORE_FILE, SHORT_FILE); }, 3, [] { expectFile(SHORT_FILE); }, true},
    {"empty", [] { writeBytes(HISCORE_FILE, ""); }, 0, [] { expectFile(""); }, true},
    {"long", [] { writeBytes(HISCORE_FILE, customTable() + "xyz"); }, 25, [] { expectFile(customTable() + "xyz"); }, false},
    {"garbage", [] { writeBytes(HISCORE_FILE, garbageBytes()); }, 25, [] { expectFile(garbageBytes()); }, false},
    {"unreadable", [] { std::filesystem::create_directory(HISCORE_FILE); }, 0,
     [] { EXPECT_TRUE(std::filesystem::is_directory(HISCORE_FILE)); }, true},
    // A working directory that is gone takes no new file, whoever runs the game.
    {"unwritable directory", [] { std::filesystem::remove(std::filesystem::current_path()); }, 0,
     [] { EXPECT_FALSE(std::filesystem::exists(HISCORE_FILE)); }, true},
};

TEST_F(HiscoreDirTest, DamagedOrMissingFilesStillGiveAFullTable) {
    for (const DamagedFileCase& c : DAMAGED_FILE_CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::path caseDirectory = directory / c.name;
        std::filesystem::create_directory(caseDirectory);
        std::filesystem::current_path(caseDirectory);
        c.prepare();
        std::string fileBefore = readBytes(HISCORE_FILE);
        resetGameState();

        testing::internal::CaptureStderr();
        loadHiscores();
        std::string complaints = testing::internal::GetCapturedStderr();

        expectFileRecordsThenDefaults(fileBefore, c.recordsFromFile);
        c.checkDiskAfter();
        EXPECT_EQ(complaints.empty(), !c.complains) << complaints;
        EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), c.complains ? 1 : 0);
        std::filesystem::current_path(directory);
    }
}

TEST_F(HiscoreDirTest, AFailedSaveKeepsTheOldFileWholeAndLeavesNothingBehind) {
    writeBytes(HISCORE_FILE, customTable());
    loadHiscores();
    game.hiscores[0] = makeEntry(nameField("NEW"), scoreField(9000));
    {
        FullDisk full;
        EXPECT_FALSE(saveHiscores());
    }
    EXPECT_EQ(readBytes(HISCORE_FILE), customTable());
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{HISCORE_FILE});
    EXPECT_TRUE(saveHiscores());
    EXPECT_EQ(readBytes(HISCORE_FILE).substr(0, 26), storedBytes("NEW.................009000"));
}

// Names that someone else planted in a shared folder before the game started. A link may point at the
// player's own file `victim` beside the folder, or at `nothing-here`, which must never come to exist.
struct PlantedNameCase {
    const char* name;
    std::function<void()> plant;
    int recordsFromFile;  // slots taken from what plinx.hsf reads as; the rest hold the default table
    bool complains;       // one line on standard error at start-up
    bool saveRefused;     // what is there is not the game's to replace
};

const std::string VICTIM_BYTES = "precious data of the user\n";  // 26 bytes: one whole record
const std::string OLD_TEMPORARY = std::string(HISCORE_FILE) + ".tmp";

void plantLink(const std::string& target, const std::string& name) { std::filesystem::create_symlink(target, name); }

void plantPipe(const std::string& name) { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); }

const PlantedNameCase PLANTED_NAME_CASES[] = {
    {"link at the old temporary name", [] { plantLink("../victim", OLD_TEMPORARY); }, 0, false, false},
    {"link to the player's file", [] { plantLink("../victim", HISCORE_FILE); }, 1, true, false},
    {"link to no file yet", [] { plantLink("../nothing-here", HISCORE_FILE); }, 0, false, false},
    {"pipe", [] { plantPipe(HISCORE_FILE); }, 0, true, true},
    {"link to a pipe", [] { plantPipe("pipe"); plantLink("pipe", HISCORE_FILE); }, 0, true, true},
    {"device", [] { plantLink("/dev/zero", HISCORE_FILE); }, 0, true, true},
    {"folder", [] { std::filesystem::create_directory(HISCORE_FILE); }, 0, true, true},
    {"leftover temporaries",
     [] {
         writeBytes(HISCORE_FILE, customTable());
         writeBytes(OLD_TEMPORARY, "half a table");
         writeBytes(std::string(HISCORE_FILE) + ".0123456789ab.tmp", "half a table");
     },
     25, false, false},
};

std::filesystem::file_type typeOf(const std::string& name) { return std::filesystem::symlink_status(name).type(); }

TEST_F(HiscoreDirTest, PlantedNamesNeverMakeTheGameWriteAnotherFileOrWait) {
    const TimeLimit limit(30);  // a start-up or a save that waits on a planted pipe or device fails here
    for (const PlantedNameCase& c : PLANTED_NAME_CASES) {
        SCOPED_TRACE(c.name);
        writeBytes(directory / "victim", VICTIM_BYTES);
        std::filesystem::path caseDirectory = directory / c.name;
        std::filesystem::create_directory(caseDirectory);
        std::filesystem::current_path(caseDirectory);
        c.plant();
        const bool firstStart = !std::filesystem::exists(HISCORE_FILE);
        const std::string fileBefore = readBytes(HISCORE_FILE);
        const std::filesystem::file_type typeBefore = typeOf(HISCORE_FILE);
        std::vector<std::string> namesAfter = namesIn(caseDirectory);
        if (firstStart && typeBefore == std::filesystem::file_type::not_found) namesAfter.push_back(HISCORE_FILE);
        std::sort(namesAfter.begin(), namesAfter.end());
        resetGameState();

        testing::internal::CaptureStderr();
        loadHiscores();
        std::string complaints = testing::internal::GetCapturedStderr();
        expectFileRecordsThenDefaults(fileBefore, c.recordsFromFile);
        EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), c.complains ? 1 : 0) << complaints;
        if (firstStart) {
            EXPECT_EQ(typeOf(HISCORE_FILE), std::filesystem::file_type::regular);
            EXPECT_EQ(readBytes(HISCORE_FILE), defaultFileBytes());
        } else {
            EXPECT_EQ(typeOf(HISCORE_FILE), typeBefore);  // the loader never writes an existing file
        }

        game.hiscores[0] = makeEntry(nameField("NEW"), scoreField(9000));
        EXPECT_EQ(saveHiscores(), !c.saveRefused);
        if (c.saveRefused) {
            EXPECT_EQ(typeOf(HISCORE_FILE), typeBefore);
        } else {
            EXPECT_EQ(typeOf(HISCORE_FILE), std::filesystem::file_type::regular);
            EXPECT_EQ(readBytes(HISCORE_FILE).substr(0, 26), storedBytes("NEW.................009000"));
        }
        EXPECT_EQ(readBytes(directory / "victim"), VICTIM_BYTES);
        EXPECT_FALSE(std::filesystem::exists(directory / "nothing-here"));
        EXPECT_EQ(namesIn(caseDirectory), namesAfter);  // no temporary file is left behind
        std::filesystem::current_path(directory);
    }
}
}  // namespace
