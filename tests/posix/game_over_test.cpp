// Tests of the end of a game: ranking, the game-over screen, name entry and saving the new entry.
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "hiscore/game_over.h"
#include "full_disk.h"
#include "hiscore_test_support.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "shell/title_screens.h"
#include "time_limit.h"

namespace {
// Far more than any screen here needs; the longest, the game-over screen, takes 250 frames.
constexpr int NO_END_IN_SIGHT = 2000;  // frames after which a screen that never ends fails the test

// SetUp installs one frame hook for every test. The tests steer it through script and recording,
// so each test sets script before a screen and clears it afterwards.
class GameOverTest : public HiscoreDirTest {
protected:
    void SetUp() override {
        HiscoreDirTest::SetUp();
        loadHiscores();  // the default table, also on disk
        // Runs after each presented frame. When recording, the draws gathered since the previous
        // frame become one entry of frames, and then the script acts on the backend.
        headless.everyFrame = [this](HeadlessBackend& b, const Canvas&) {
            if (recording) {
                frames.push_back(log);
                log.clear();
            }
            if (script) script(b);
        };
    }

    // From now on every frame's draws are kept, one list per frame.
    void recordFrames() {
        // log is handed to recordDraws, and the frame hook moves it into frames after each frame.
        // So frames[0] is the first frame presented after this call.
        frames.clear();
        log.clear();
        recordDraws(&log);
        recording = true;
    }

    // Ends a game with this score; the player types `typed` once the screen is up.
    void finishGame(int score, const std::string& typed) {
        game.score = score;
        int first = headless.framesPresented;
        // The typing happens after the screen's first frame, so that frame shows the name before
        // any key. Throwing StopRun past NO_END_IN_SIGHT frames turns a screen that never ends
        // into a test failure instead of a hang.
        script = [first, typed](HeadlessBackend& b) {
            if (b.framesPresented == first + 1) b.type(typed);
            if (b.framesPresented > first + NO_END_IN_SIGHT) throw StopRun{};
        };
        try {
            gameOver();
        } catch (const StopRun&) {
            ADD_FAILURE() << "the screen never ended";
        }
        // Cleared so that a later screen in the same test is neither typed into nor stopped by
        // this script.
        script = nullptr;
    }

    std::function<void(HeadlessBackend&)> script;  // what the player does after each frame
    bool recording = false;
    std::vector<DrawCall> log;
    std::vector<std::vector<DrawCall>> frames;
};

// Returns the inode of the table file. A save that writes a new file and renames it over the table
// changes the inode, so an equal inode means the file was not replaced. If stat fails, info stays
// zeroed and the result is 0.
ino_t fileIdentity() {
    struct stat info {};
    stat(HISCORE_FILE, &info);
    return info.st_ino;
}

// Builds the 25 stored slots as they should appear on disk, 26 bytes each and 650 in all.
// game.hiscores also has a 26th slot, index 25, which is not part of this.
std::string savedTable() {
    std::string bytes;
    for (int slot = 0; slot < 25; ++slot) bytes += slotBytes(slot);
    return bytes;
}

// The draws of a frame from the first one of `text` on.
std::vector<DrawCall> drawsFrom(const std::vector<DrawCall>& frame, const std::string& text) {
    // If text is never drawn, first is end and the result is empty; expectDraws then reports that
    // as a size mismatch.
    auto first = std::find_if(frame.begin(), frame.end(), [&](const DrawCall& d) { return d.kind == DrawCall::TEXT && d.what == text; });
    return std::vector<DrawCall>(first, frame.end());
}

struct ExpectedDraw {
    DrawCall::Kind kind;
    std::string what;
    double x, y, width, height;
    int red, green, blue;
    double alpha, scale;
};

// A size mismatch stops the comparison, since the per-draw checks would otherwise pair up the
// wrong draws. Text draws compare their text and rectangles their size. Both kinds compare
// position, colour and alpha, plus a scale that must be equal in x and y.
void expectDraws(const std::vector<DrawCall>& actual, const std::vector<ExpectedDraw>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        SCOPED_TRACE("draw " + std::to_string(n + 1));
        const DrawCall& a = actual[n];
        const ExpectedDraw& e = expected[n];
        EXPECT_EQ(a.kind, e.kind);
        if (e.kind == DrawCall::TEXT) {
            EXPECT_EQ(a.what, e.what);
        } else {
            EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(e.width, e.height));
        }
        EXPECT_EQ(std::make_pair(a.x, a.y), std::make_pair(e.x, e.y));
        EXPECT_EQ(std::make_tuple(a.state.red, a.state.green, a.state.blue), std::make_tuple(e.red, e.green, e.blue));
        EXPECT_EQ(a.state.alpha, e.alpha);
        EXPECT_EQ(std::make_pair(a.state.scaleX, a.state.scaleY), std::make_pair(e.scale, e.scale));
    }
}

struct RankingCase {
    int score;
    int rank;
};

// Against the default table (1250 at the top, 50 at the bottom), ties rank below the stored entry.
TEST_F(GameOverTest, RanksTheFinalScoreAndMakesRoomBelowIt) {
    // From these cases the default table holds 100 at index 23. So 101 beats it and takes index
    // 23, while 100 ties it and lands at 24 below it. 1251 beats the leader's 1250 and takes index
    // 0.
    const RankingCase cases[] = {
        {0, 25}, {50, 25}, {51, 24}, {100, 24}, {101, 23}, {1200, 2}, {1250, 1}, {1251, 0}, {5000000, 0},
    };
    for (const RankingCase& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        // Each case starts from the default table freshly loaded, because the previous case saved
        // its own entry.
        std::filesystem::remove(HISCORE_FILE);
        resetGameState();
        loadHiscores();
        const auto before = game.hiscores;
        const ino_t fileBefore = fileIdentity();
        headless.lines.clear();

        finishGame(c.score, "ace\r");

        EXPECT_EQ(game.newRank, c.rank);
        // NO_RANK means no place. The table in memory, the file's bytes and even its inode stay as
        // they were, and nothing is printed.
        if (c.rank == NO_RANK) {
            EXPECT_EQ(game.hiscores, before);
            EXPECT_EQ(readBytes(HISCORE_FILE), defaultFileBytes());
            EXPECT_EQ(fileIdentity(), fileBefore);  // not even rewritten
            EXPECT_TRUE(headless.lines.empty());
            continue;
        }
        const std::string stored = scoreField(c.score);
        EXPECT_EQ(plainEntry(game.hiscores[c.rank]), "ACE................." + stored);
        for (int slot = 0; slot < c.rank; ++slot) EXPECT_EQ(game.hiscores[slot], before[slot]);
        // Entries from the rank down each move one slot lower, so the old index 24 ends up in the
        // 26th slot, index 25.
        for (int slot = c.rank + 1; slot <= 25; ++slot) EXPECT_EQ(game.hiscores[slot], before[slot - 1]);
        EXPECT_EQ(readBytes(HISCORE_FILE), savedTable());
        // The saved entry is also printed as two lines: the name field, then the score field.
        EXPECT_EQ(headless.lines, (std::vector<std::string>{"ACE.................", stored}));
    }
}

struct NameCase {
    const char* typed;
    const char* name;
};

TEST_F(GameOverTest, TypedKeysBecomeTheStoredName) {
    const NameCase cases[] = {
        {"duck\r", "DUCK"},
        {"ABCDEFGHIJKLMNOPQRSTUV\r", "ABCDEFGHIJKLMNOPQRST"},  // the 21st character is refused
        {"\b\bAB\r", "AB"},                                     // Backspace on an empty name does nothing
        {"AB\bC\r", "AC"},
        {"   \r", "   "},                                       // spaces stay spaces
        {"\r", "ANONYMOUS"},
        {"-./09:;\r", "-./09:;"},
        {"A,<!\x1b\x7f\xe9z\r", "AZ"},  // other punctuation, Escape and codes above 127 are ignored
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.typed);
        std::filesystem::remove(HISCORE_FILE);
        resetGameState();
        loadHiscores();
        headless.lines.clear();
        int framesBefore = headless.framesPresented;

        finishGame(51, c.typed);

        // Names are padded with dots to the 20-character field; for example, "AB" becomes "AB"
        // followed by 18 dots.
        const std::string field = c.name + std::string(20 - std::string(c.name).size(), '.');
        EXPECT_EQ(game.playerName, c.name);
        EXPECT_EQ(plainEntry(game.hiscores[24]), field + "000051");
        EXPECT_EQ(headless.lines, (std::vector<std::string>{field, "000051"}));
        // One typed character is taken per frame; the frame that takes Enter is the last.
        EXPECT_EQ(headless.framesPresented - framesBefore, 1 + int(std::string(c.typed).size()));
    }
}

TEST_F(GameOverTest, TheNameIsKeptForTheNextGameOfTheRun) {
    finishGame(51, "Quack\r");
    recordFrames();
    // Enter alone keeps the previous game's name. 60 beats the 51 stored at index 24 and pushes it
    // down to 25.
    finishGame(60, "\r");
    EXPECT_EQ(game.newRank, 24);
    EXPECT_EQ(plainEntry(game.hiscores[24]), "QUACK...............000060");
    EXPECT_EQ(plainEntry(game.hiscores[25]), "QUACK...............000051");
    ASSERT_FALSE(frames.empty());
    auto name = drawsFrom(frames[0], "QUACK");
    ASSERT_FALSE(name.empty());
    // The kept name is already drawn in the first frame, at the name box's text position, before
    // any key is pressed.
    EXPECT_EQ(std::make_pair(name[0].x, name[0].y), std::make_pair(80.0, 326.0));
}

TEST_F(GameOverTest, NameEntryFrameIsLaidOutAsDesigned) {
    using K = DrawCall::Kind;
    // "Ranked at position 25." and "You have a high score!" are 22 characters: 176 pixels at scale 1.
    const std::vector<ExpectedDraw> header = {
        {K::TEXT, "* Congratulations *", 174, 156, 0, 0, 0, 0, 0, 0.5, 2},
        {K::TEXT, "You have a high score", 150, 206, 0, 0, 0, 0, 0, 0.5, 2},
        {K::TEXT, "Ranked at position 25.", 144, 250, 0, 0, 0, 0, 0, 0.5, 2},
        {K::RECT, "", 86, 334, 482, 36, 0, 0, 0, 0.5, 1},
        {K::TEXT, "* Congratulations *", 168, 150, 0, 0, 255, 255, 0, 1, 2},
        {K::TEXT, "You have a high score", 144, 200, 0, 0, 255, 255, 0, 1, 2},
        {K::TEXT, "Ranked at position 25.", 144, 250, 0, 0, 255, 255, 0, 1, 2},
        {K::RECT, "", 80, 328, 482, 36, 128, 0, 0, 1, 1},
    };
    // Frames at 480 and 500 ms show a white cursor, from 520 ms a blue one; the name box fills as typed.
    headless.clock = 480;
    // Frames come 20 ms apart from 480. There are four frames: the empty box, then "A", then "AB",
    // and last the frame that takes Enter.
    recordFrames();
    finishGame(51, "AB\r");
    ASSERT_EQ(frames.size(), 4u);
    const ExpectedDraw nameAB = {K::TEXT, "AB", 80, 326, 0, 0, 255, 255, 255, 1, 3};
    // The cursor moves 24 pixels right per character (81, 105, 129), the width of one character at
    // scale 3, or 8 pixels at scale 1.
    const std::vector<std::vector<ExpectedDraw>> tails = {
        {{K::RECT, "", 81, 330, 32, 32, 255, 255, 255, 1, 1}},
        {{K::TEXT, "A", 80, 326, 0, 0, 255, 255, 255, 1, 3}, {K::RECT, "", 105, 330, 32, 32, 255, 255, 255, 1, 1}},
        {nameAB, {K::RECT, "", 129, 330, 32, 32, 0, 0, 255, 1, 1}},
        {nameAB, {K::RECT, "", 129, 330, 32, 32, 0, 0, 255, 1, 1}},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        // Every frame begins with the same header. Each text and the box are drawn first as a
        // half-alpha black copy, for example at 174,156 against the yellow text at 168,150. The
        // cursor tail follows.
        std::vector<ExpectedDraw> expected = header;
        expected.insert(expected.end(), tails[f].begin(), tails[f].end());
        expectDraws(drawsFrom(frames[f], "* Congratulations *"), expected);
    }
    // The screen leaves the draw state at scale 1 and full alpha for whatever draws next.
    EXPECT_EQ(drawState().scaleX, 1.0);
    EXPECT_EQ(drawState().alpha, 1.0);
}

// The cursor blinks with the clock mod 1000 (blue above 500) also when the clock reads negative, after
// 24.9 days of uptime, and across its wrap from -1 to 0.
struct CursorBlinkCase {
    const char* name;
    std::uint32_t start;
    std::vector<std::pair<bool, int>> runs;  // blue or white, for how many frames in a row
};

TEST_F(GameOverTest, CursorBlinksOnANegativeClockAndAcrossItsWrap) {
    const CursorBlinkCase cases[] = {
        // -1040 and -1020 lie 960 and 980 into their second; -1000..-500 0..500; -480..-20 520..980.
        {"across the wrap", std::uint32_t(-1040), {{true, 2}, {false, 26}, {true, 24}, {false, 2}}},
        // -2147483648 lies 352 into its second.
        {"most negative", 0x80000000u, {{false, 8}, {true, 25}, {false, 7}}},
    };
    for (const CursorBlinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(HISCORE_FILE);
        resetGameState();
        loadHiscores();
        int frameCount = 0;
        for (auto [blue, count] : c.runs) frameCount += count;
        headless.clock = c.start;
        game.score = 51;
        int first = headless.framesPresented;
        script = [first, frameCount](HeadlessBackend& b) {
            // Enter is typed after the next-to-last frame, so exactly frameCount frames are
            // presented and the last one takes Enter.
            if (b.framesPresented == first + frameCount - 1) b.type("\r");
            if (b.framesPresented > first + NO_END_IN_SIGHT) throw StopRun{};
        };
        recordFrames();
        EXPECT_NO_THROW(gameOver());
        script = nullptr;
        ASSERT_EQ(int(frames.size()), frameCount);
        std::vector<std::pair<bool, int>> runs;
        for (const auto& frame : frames) {
            // The cursor is the last draw of each frame. Blue counts as true and white as false.
            const DrawCall& cursor = frame.back();
            ASSERT_EQ(std::make_tuple(cursor.kind, cursor.width, cursor.height), std::make_tuple(DrawCall::RECT, 32.0, 32.0));
            bool blue = cursor.state.red == 0 && cursor.state.blue == 255;
            bool white = cursor.state.red == 255 && cursor.state.green == 255 && cursor.state.blue == 255;
            ASSERT_TRUE(blue || white);
            // Consecutive frames of one colour merge into a run. From the most negative start, 352
            // to 492 in steps of 20 gives 8 white frames, and 512 to 992 gives 25 blue. Then 1012
            // to 1132, which is 12 to 132 within the second, gives 7 white.
            if (runs.empty() || runs.back().first != blue) runs.emplace_back(blue, 0);
            runs.back().second += 1;
        }
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(GameOverTest, GameOverScreenLastsFiveSecondsWhateverIsPressed) {
    // Escape and Enter are pressed after every frame, yet the screen still runs its full 250
    // frames: five seconds at 20 ms a frame.
    script = [](HeadlessBackend& b) {
        b.tap(KEY_ESCAPE);
        b.type("\r");
    };
    game.score = 30;
    recordFrames();
    gameOver();
    ASSERT_EQ(frames.size(), 250u);
    using K = DrawCall::Kind;
    // "* GAME OVER *" is 104 pixels wide at scale 1, "Final Score: 000030" 152.
    const std::vector<ExpectedDraw> expected = {
        {K::TEXT, "* GAME OVER *", 118, 206, 0, 0, 0, 0, 0, 0.5, 4},
        {K::TEXT, "Final Score: 000030", 16, 306, 0, 0, 0, 0, 0, 0.5, 4},
        {K::TEXT, "* GAME OVER *", 112, 200, 0, 0, 255, 255, 0, 1, 4},
        {K::TEXT, "Final Score: 000030", 16, 300, 0, 0, 255, 255, 0, 1, 4},
    };
    // The first and last frames draw the same way: a half-alpha black copy under each text, then
    // the yellow texts at scale 4.
    expectDraws(drawsFrom(frames[0], "* GAME OVER *"), expected);
    expectDraws(drawsFrom(frames[249], "* GAME OVER *"), expected);
    EXPECT_EQ(drawState().scaleX, 1.0);
    EXPECT_EQ(game.newRank, NO_RANK);
    // The screen does not use up Escape, so the title screen after it still sees the key.
    EXPECT_GT(keyHit(KEY_ESCAPE), 0);  // still pending for the title screen
}

TEST_F(GameOverTest, EscapeOnNameEntryEndsTheProgramAtTheFirstTitleFrameAfterTheSave) {
    game.score = 51;
    script = [](HeadlessBackend& b) {
        // Escape and the name arrive together after the first frame. The name is still taken and
        // saved, and Escape is left pending.
        if (b.framesPresented == 1) {
            b.tap(KEY_ESCAPE);
            b.type("zed\r");
        }
    };
    gameOver();
    // The bytes from 24 * 26 = 624 on hold the last stored entry, index 24.
    EXPECT_EQ(readBytes(HISCORE_FILE).substr(24 * 26), storedBytes("ZED.................000051"));

    int framesBefore = headless.framesPresented;
    // This script fails the run at any frame. So the title screen must return without presenting a
    // frame or drawing anything, because Escape is still pending.
    script = [](HeadlessBackend&) { throw StopRun{}; };
    recordDraws(&log);
    EXPECT_NO_THROW(runTitleScreen());
    EXPECT_EQ(headless.framesPresented, framesBefore);
    EXPECT_TRUE(log.empty());
}

TEST_F(GameOverTest, AGameWithoutAPlaceAfterOneWithALeavesTheFileAndHighlightsNoRow) {
    finishGame(2000, "first\r");
    EXPECT_EQ(game.newRank, 0);
    const std::string fileAfterFirst = readBytes(HISCORE_FILE);
    const ino_t identity = fileIdentity();

    // With no typed text and no place there is no name entry, and the file and its inode stay
    // those of the first save.
    finishGame(10, "");
    EXPECT_EQ(game.newRank, NO_RANK);
    EXPECT_EQ(readBytes(HISCORE_FILE), fileAfterFirst);
    EXPECT_EQ(fileIdentity(), identity);

    script = [](HeadlessBackend& b) { b.tap(KEY_ESCAPE); };
    recordFrames();
    runTitleScreen();
    ASSERT_EQ(frames.size(), 1u);
    for (const DrawCall& d : frames[0]) {
        // Every text the title draws at x 340 must have no blue in its colour. The row the first
        // game ranked in is not highlighted once a later game has no place.
        if (d.kind == DrawCall::TEXT && d.x == 340) {
            EXPECT_EQ(d.state.blue, 0) << d.what << " is highlighted";
        }
    }
}

TEST_F(GameOverTest, AFailedOrRefusedSaveKeepsTheNewEntryForTheRun) {
    const TimeLimit limit(30);  // a start-up or a save that waits on the planted pipe fails here
    struct Case {
        const char* name;
        bool foundUnreadable;  // a pipe stood at the file's name at start-up
        const char* reason;
    };
    const Case cases[] = {
        {"the disk fills up", false, "it cannot be written"},
        {"a pipe at start-up", true, "it is not a file the game could read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(HISCORE_FILE);
        resetGameState();
        if (c.foundUnreadable) {
            // A pipe stands at the table's name, so start-up cannot read it. Its complaint on
            // standard error is thrown away so that only the save's complaint is counted.
            ASSERT_EQ(mkfifo(HISCORE_FILE, 0644), 0);
            testing::internal::CaptureStderr();
            loadHiscores();
            testing::internal::GetCapturedStderr();
        } else {
            loadHiscores();
        }
        // The file's type and bytes are taken before the save; both must be the same afterwards,
        // so the save neither wrote nor replaced what stood there.
        const std::filesystem::file_type typeBefore = std::filesystem::symlink_status(HISCORE_FILE).type();
        const std::string fileBefore = readBytes(HISCORE_FILE);
        std::string complaints;
        {
            // The 650-byte table cannot fit under the 600-byte limit, so a save that writes it
            // fails part-way.
            FullDisk full;  // only matters where the game tries to write
            testing::internal::CaptureStderr();
            finishGame(51, "zed\r");
            complaints = testing::internal::GetCapturedStderr();
        }
        // Whatever made the save fail, the new entry stays in memory at index 24 for the rest of
        // the run. Exactly one line on standard error gives the reason.
        EXPECT_EQ(plainEntry(game.hiscores[24]), "ZED.................000051");
        EXPECT_EQ(std::filesystem::symlink_status(HISCORE_FILE).type(), typeBefore);
        EXPECT_EQ(readBytes(HISCORE_FILE), fileBefore);
        EXPECT_EQ(std::count(complaints.begin(), complaints.end(), '\n'), 1) << complaints;
        EXPECT_NE(complaints.find(c.reason), std::string::npos) << complaints;
    }
}
}  // namespace
