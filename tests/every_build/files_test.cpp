// Reading and replacing the table's file through the platform's file operations, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hiscore_test_support.h"
#include "engine/files.h"

namespace {
// A relative name, resolved in whatever working folder each test has changed to.
const std::string FILE_NAME = "table.bin";

struct ReadCase {
    const char* name;
    void (*prepare)();
    std::size_t maxBytes;
    FileReadResult result;
    std::string bytes;
};

const ReadCase READ_CASES[] = {
    {"missing", [] {}, 650, FileReadResult::Missing, ""},
    {"empty", [] { writeBytes(FILE_NAME, ""); }, 650, FileReadResult::Read, ""},
    {"whole", [] { writeBytes(FILE_NAME, "old table"); }, 650, FileReadResult::Read, "old table"},
    {"longer than asked", [] { writeBytes(FILE_NAME, std::string(700, 'x')); }, 650, FileReadResult::Read,
     std::string(650, 'x')},
    {"a folder", [] { std::filesystem::create_directory(FILE_NAME); }, 650, FileReadResult::NotRegular, ""},
};
}  // namespace

class FilesTest : public HiscoreDirTest {};

// Each case gets its own folder because the folder case leaves a directory named like the file,
// which would spoil the cases after it.
TEST_F(FilesTest, ReadsOnlyRegularFilesUpToTheLimit) {
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        std::filesystem::path caseDirectory = directory / c.name;
        std::filesystem::create_directory(caseDirectory);
        std::filesystem::current_path(caseDirectory);
        c.prepare();
        // The output starts filled so the test shows every result, including Missing and
        // NotRegular, replaces what was there.
        std::string bytes = "left over";
        // The 700-byte file yields exactly the first 650 bytes and still counts as Read.
        EXPECT_EQ(readRegularFile(FILE_NAME, bytes, c.maxBytes), c.result);
        EXPECT_EQ(bytes, c.bytes);
        // Moving back to the fixture's folder keeps the next case, and the fixture's own clean-up,
        // working from that folder.
        std::filesystem::current_path(directory);
    }
}

// Every save after the first replaces a file that is there: the rename must take its place.
TEST_F(FilesTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(replaceFileAtomically(FILE_NAME, "first"));
    ASSERT_TRUE(replaceFileAtomically(FILE_NAME, "second, longer"));
    ASSERT_TRUE(replaceFileAtomically(FILE_NAME, "third"));
    EXPECT_EQ(readBytes(FILE_NAME), "third");
    // Only the table file is left in the folder, so no temporary file survives a replace.
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{FILE_NAME});
}

// A folder in the target's place makes the replace fail; the folder's contents and the folder
// listing are left as they were.
TEST_F(FilesTest, AFailedReplaceLeavesEverythingAsItWas) {
    std::filesystem::create_directory(FILE_NAME);
    writeBytes(FILE_NAME + "/inside", "kept");
    EXPECT_FALSE(replaceFileAtomically(FILE_NAME, "new"));
    EXPECT_EQ(readBytes(FILE_NAME + "/inside"), "kept");
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{FILE_NAME});

    // A missing parent folder also fails, and nothing new appears in the test's folder.
    EXPECT_FALSE(replaceFileAtomically("no-such-folder/" + FILE_NAME, "new"));
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{FILE_NAME});
}
