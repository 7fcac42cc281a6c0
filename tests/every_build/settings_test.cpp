// The settings file: the sound's lines and the world board's, read whole or not at all, and a change of sound
// that keeps the board.
#include <fstream>
#include <string>

#include "engine/settings.h"
#include "hiscore_test_support.h"

// Each case reads text whole. A good file yields its settings with an empty reason. A bad file
// yields default Settings and a reason naming its first bad line, counted from 1. A blank line and
// a "\r\n" ending are accepted, but a lone "\r" spoils its line.
TEST(SettingsTest, AFileIsReadWholeOrLeftOutWithTheLineThatIsNoSetting) {
    struct Case {
        const char* text;
        Settings expected;
        const char* why;  // "" for a whole file
    };
    const Case cases[] = {
        {"", Settings{}, ""},
        {"volume 7\nmuted no\n", Settings{{7, false}, ""}, ""},
        {"volume 7\nmuted yes\nscoreboard https://plinx.example.org/board\n",
         Settings{{7, true}, "https://plinx.example.org/board"}, ""},
        {"scoreboard http://127.0.0.1:8080\n\nvolume 3\n", Settings{{3, false}, "http://127.0.0.1:8080"}, ""},
        {"volume 4\r\nmuted yes\r\nscoreboard http://127.0.0.1:8080\r\n", Settings{{4, true}, "http://127.0.0.1:8080"}, ""},
        {"volume 4\r\rmuted yes\r\n", Settings{}, "line 1 is no setting"},
        {"volume 7\nscoreboard ftp://plinx.example.org\n", Settings{}, "line 2 is no setting"},
        {"scoreboard https://a b\n", Settings{}, "line 1 is no setting"},
        {"volume 7\nloud yes\n", Settings{}, "line 2 is no setting"},
        {"muted\n", Settings{}, "line 1 is no setting"},
        {"volume 7\n\x01\xff\n", Settings{}, "line 2 is no setting"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Settings::fromFileText(c.text, why), c.expected) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
        // Only whole files are written back with fileText and read again, so anything the writer
        // produces must parse to the same settings.
        if (*c.why == 0) {
            EXPECT_EQ(Settings::fromFileText(c.expected.fileText(), why), c.expected) << "written and read back";
        }
    }
}

class SettingsFileTest : public HiscoreDirTest {};

TEST_F(SettingsFileTest, AChangeOfSoundKeepsTheBoardAndADamagedFileIsSaidInOneLine) {
    ASSERT_TRUE(keepSettings(Settings{{5, false}, "https://plinx.example.org"}));
    // keepSoundSetting replaces the volume and muted lines only; the scoreboard saved just before
    // must survive, in the order volume, muted, scoreboard.
    ASSERT_TRUE(keepSoundSetting(SoundSetting{2, true}));
    EXPECT_EQ(readBytes(SETTINGS_FILE), "volume 2\nmuted yes\nscoreboard https://plinx.example.org\n");

    // The temporary stream is flushed and closed at the end of this statement, so readSettings
    // sees the damaged text in full.
    std::ofstream(SETTINGS_FILE) << "volume 2\nscoreboard gopher://old\n";
    testing::internal::CaptureStderr();
    // On a bad file, readSettings returns defaults and writes the reason from fromFileText as a
    // single line on standard error.
    EXPECT_EQ(readSettings(), Settings{});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "plinx: plinx.cfg is damaged (line 2 is no setting), so it is left out\n");
}
