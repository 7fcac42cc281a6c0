// A table save as the system sees it: the temporary file's name, its flush to disk, the rename over the
// table. The test program is linked with the linker's --wrap for open, fsync, fdatasync and rename
// (tests/CMakeLists.txt), so the game's calls pass through the watchers here; unwatched, they pass
// straight on. Desktop POSIX systems only.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hiscore_test_support.h"

namespace {
// What the wrapped calls see and do while a test watches.
struct Watch {
    bool on = false;
    std::string plant;                     // when not empty: written at the next temporary name first
    std::string plantedAt;                 // where it was planted
    bool flushFails = false;               // a temporary file's flush fails, as on a failing disk
    std::map<int, std::string> nameOf;     // the open descriptors' names
    std::vector<std::string> temporaries;  // every temporary name the game tried to create, in turn
    std::vector<std::string> steps;        // "flush NAME" and "rename FROM TO", in turn
};
Watch watch;

bool isTemporaryName(const std::string& name) {
    const std::string prefix = std::string(HISCORE_FILE) + ".";
    const std::string suffix = ".tmp";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A flush of a temporary file: recorded, and failed when the test asks.
int watchedFlush(int fd, int (*flush)(int)) {
    if (!watch.on || !watch.nameOf.count(fd) || !isTemporaryName(watch.nameOf[fd])) return flush(fd);
    watch.steps.push_back("flush " + watch.nameOf[fd]);
    if (watch.flushFails) {
        errno = EIO;
        return -1;
    }
    return flush(fd);
}
}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_fsync(int fd);
int __real_fdatasync(int fd);
int __real_rename(const char* from, const char* to);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (!watch.on) return __real_open(path, flags, mode);
    if ((flags & O_CREAT) && isTemporaryName(path)) {
        watch.temporaries.push_back(path);
        if (!watch.plant.empty()) {
            writeBytes(path, watch.plant);
            watch.plantedAt = path;
            watch.plant.clear();
        }
    }
    int fd = __real_open(path, flags, mode);
    if (fd >= 0) watch.nameOf[fd] = path;
    return fd;
}

int __wrap_fsync(int fd) { return watchedFlush(fd, __real_fsync); }
int __wrap_fdatasync(int fd) { return watchedFlush(fd, __real_fdatasync); }

int __wrap_rename(const char* from, const char* to) {
    if (watch.on) watch.steps.push_back(std::string("rename ") + from + " " + to);
    return __real_rename(from, to);
}
}

namespace {
class SaveStepsTest : public HiscoreDirTest {
protected:
    void SetUp() override {
        HiscoreDirTest::SetUp();
        loadHiscores();  // the default table, on disk
        watch = Watch{};
        watch.on = true;
    }
    void TearDown() override {
        watch = Watch{};
        HiscoreDirTest::TearDown();
    }

    // Saves a table whose first entry is the name with 9000 points.
    bool saveWithLeader(const std::string& name) {
        game.hiscores[0] = makeEntry(nameField(name), scoreField(9000));
        return saveHiscores();
    }
    std::string leaderOnDisk() { return readBytes(HISCORE_FILE).substr(0, ENTRY_LENGTH); }
};

// A file at the name a save picks (left by a crash, or planted by someone sharing the folder) is not the
// game's: the save neither writes it nor gives up, and every save picks a name of its own.
TEST_F(SaveStepsTest, AFileAtTheTemporaryNameIsNeverWrittenNorInTheWay) {
    watch.plant = "not the game's file";
    ASSERT_TRUE(saveWithLeader("FIRST"));
    ASSERT_FALSE(watch.plantedAt.empty()) << "the save created no temporary file beside the table";
    EXPECT_EQ(readBytes(watch.plantedAt), "not the game's file");
    EXPECT_EQ(leaderOnDisk(), storedBytes("FIRST...............009000"));

    ASSERT_TRUE(saveWithLeader("SECOND"));
    EXPECT_EQ(leaderOnDisk(), storedBytes("SECOND..............009000"));
    EXPECT_EQ(readBytes(watch.plantedAt), "not the game's file");
    std::vector<std::string> expectedNames = {HISCORE_FILE, watch.plantedAt};
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(namesIn(directory), expectedNames);
    const std::set<std::string> distinct(watch.temporaries.begin(), watch.temporaries.end());
    EXPECT_EQ(distinct.size(), watch.temporaries.size()) << "a temporary name came up twice";
}

// A power cut after the rename must find the new table's bytes on the disk.
TEST_F(SaveStepsTest, TheNewTableIsFlushedBeforeItReplacesTheOldOne) {
    ASSERT_TRUE(saveWithLeader("NEW"));
    ASSERT_EQ(watch.temporaries.size(), 1u);
    const std::string temporary = watch.temporaries[0];
    const std::vector<std::string> expected = {"flush " + temporary, "rename " + temporary + " " + HISCORE_FILE};
    EXPECT_EQ(watch.steps, expected);
}

TEST_F(SaveStepsTest, AFailingFlushRefusesTheSaveAndKeepsTheOldTable) {
    const std::string oldTable = readBytes(HISCORE_FILE);
    watch.flushFails = true;
    EXPECT_FALSE(saveWithLeader("NEW"));
    EXPECT_EQ(readBytes(HISCORE_FILE), oldTable);
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{HISCORE_FILE});

    watch.flushFails = false;
    EXPECT_TRUE(saveWithLeader("NEW"));
    EXPECT_EQ(leaderOnDisk(), storedBytes("NEW.................009000"));
}
}  // namespace
