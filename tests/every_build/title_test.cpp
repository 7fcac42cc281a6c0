// Tests of the fading intro and of the title screen with its high-score table.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>
#include <vector>

#include "hiscore_test_support.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "shell/title_screens.h"

namespace {
constexpr int NO_END_IN_SIGHT = 1000;

// Runs a screen with each frame's draws kept; `script` is what the player does after frame n (from 1).
class TitleScreenTest : public GameTest {
protected:
    void run(void (*screen)(), std::function<void(HeadlessBackend&, int)> script) {
        std::vector<DrawCall> log;
        recordDraws(&log);
        headless.everyFrame = [&](HeadlessBackend& b, const Canvas&) {
            frames.push_back(log);
            log.clear();
            if (script) script(b, b.framesPresented);
            if (b.framesPresented > NO_END_IN_SIGHT) throw StopRun{};
        };
        try {
            screen();
        } catch (const StopRun&) {
            ADD_FAILURE() << "the screen never ended";
        }
        EXPECT_TRUE(log.empty()) << "drawn after the last frame";
        recordDraws(nullptr);
        headless.everyFrame = nullptr;
    }

    static std::vector<DrawCall> texts(const std::vector<DrawCall>& frame, const std::string& text) {
        std::vector<DrawCall> found;
        for (const DrawCall& d : frame) {
            if (d.kind == DrawCall::TEXT && d.what == text) found.push_back(d);
        }
        return found;
    }

    std::vector<std::vector<DrawCall>> frames;
};

// The fade: up from grey 2 over steps 1..126, white to step 200, down to grey 35 at step 255.
int introGrey(int step) {
    if (step < 127) return 2 * step;
    if (step > 200) return 255 - 4 * (step - 200);
    return 255;
}

TEST_F(TitleScreenTest, IntroFadesInHoldsAndFadesOut) {
    run(playIntro, [](HeadlessBackend& b, int frame) {
        if (frame == 255) b.type("x");
    });
    ASSERT_EQ(frames.size(), 255u);
    for (int step = 1; step <= 255; ++step) {
        auto lines = texts(frames[step - 1], "I'M 100% FREEWARE!");
        ASSERT_EQ(lines.size(), 1u) << "step " << step;
        EXPECT_EQ(lines[0].state.red, introGrey(step)) << "step " << step;
        EXPECT_EQ(lines[0].state.blue, introGrey(step)) << "step " << step;
    }
    // "I'M 100% FREEWARE!" is 144 pixels wide at scale 1, "PLEASE DON'T PAY FOR ME" 184.
    auto first = texts(frames[0], "I'M 100% FREEWARE!")[0];
    auto second = texts(frames[0], "PLEASE DON'T PAY FOR ME")[0];
    EXPECT_EQ(std::make_tuple(first.x, first.y, first.state.scaleX), std::make_tuple(176.0, 150.0, 2.0));
    EXPECT_EQ(std::make_tuple(second.x, second.y, second.state.scaleY), std::make_tuple(136.0, 280.0, 2.0));
    const DrawCall& credit = frames[0].back();
    EXPECT_EQ(credit.y, 450);
    EXPECT_EQ(credit.x, 320 - textWidth(credit.what) / 2);
    EXPECT_EQ(credit.state.scaleX, 1.0);
    EXPECT_EQ(nextChar(), 0);  // the keyboard is flushed for the title screen
}

TEST_F(TitleScreenTest, EscapeCutsTheIntroShortAfterOneFrameInGrey31) {
    for (int pressedAfter : {0, 1, 126, 254}) {
        SCOPED_TRACE("Escape after frame " + std::to_string(pressedAfter));
        frames.clear();
        headless.framesPresented = 0;
        if (pressedAfter == 0) headless.tap(KEY_ESCAPE);
        run(playIntro, [pressedAfter](HeadlessBackend& b, int frame) {
            if (frame == pressedAfter) b.tap(KEY_ESCAPE);
        });
        ASSERT_EQ(int(frames.size()), pressedAfter + 1);
        auto last = texts(frames.back(), "PLEASE DON'T PAY FOR ME");
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(std::make_tuple(last[0].state.red, last[0].state.green, last[0].state.blue), std::make_tuple(31, 31, 31));
        EXPECT_EQ(keyHit(KEY_ESCAPE), 0);  // so the title screen does not end at once
    }
}

void fillDefaultTable() {
    for (int position = 1; position <= 25; ++position) game.hiscores[position - 1] = hiscoreCipher(widened(defaultPlainEntry(position)));
}

TEST_F(TitleScreenTest, TitleTableRowsFadeFromYellowAndTheNewRankIsWhite) {
    for (int newRank : {NO_RANK, 0, 7, 24}) {
        SCOPED_TRACE("newRank " + std::to_string(newRank));
        frames.clear();
        headless.framesPresented = 0;
        fillDefaultTable();
        game.newRank = newRank;
        // Escape after the first frame ends the title before the second is drawn.
        run(runTitleScreen, [](HeadlessBackend& b, int) { b.tap(KEY_ESCAPE); });
        ASSERT_EQ(frames.size(), 1u);
        for (int r = 0; r < 25; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            const std::string plain = defaultPlainEntry(r + 1);
            auto name = texts(frames[0], plain.substr(0, 20));
            auto score = texts(frames[0], plain.substr(20, 6));
            ASSERT_FALSE(name.empty());
            ASSERT_EQ(score.size(), 1u);
            auto nameAtRow = std::find_if(name.begin(), name.end(), [&](const DrawCall& d) { return d.y == 160 + 10 * r; });
            ASSERT_NE(nameAtRow, name.end());
            EXPECT_EQ(nameAtRow->x, 340);
            EXPECT_EQ(std::make_pair(score[0].x, score[0].y), std::make_pair(510.0, 160.0 + 10 * r));
            int shade = 255 - 5 * r;
            auto expected = r == newRank ? std::make_tuple(255, 255, 255) : std::make_tuple(shade, shade, 0);
            EXPECT_EQ(std::make_tuple(score[0].state.red, score[0].state.green, score[0].state.blue), expected);
            EXPECT_EQ(std::make_tuple(nameAtRow->state.red, nameAtRow->state.green, nameAtRow->state.blue), expected);
        }
    }
}

TEST_F(TitleScreenTest, TitleFloorLogoAndBottomLineFollowTheClock) {
    fillDefaultTable();
    headless.clock = 2480;  // the bottom line turns from the credits to the prompt at 2500 ms
    run(runTitleScreen, [](HeadlessBackend& b, int frame) {
        if (frame == 2) b.tap(KEY_ESCAPE);
    });
    ASSERT_EQ(frames.size(), 2u);
    for (int tint : {game.floorRed, game.floorGreen, game.floorBlue}) {
        EXPECT_GE(tint, 30);
        EXPECT_LE(tint, 50);
    }

    std::vector<DrawCall> tiles, strips;
    for (const DrawCall& d : frames[0]) {
        if (d.kind == DrawCall::IMAGE && d.what == game.imgFloor.name) tiles.push_back(d);
        if (d.kind == DrawCall::IMAGE && d.what == game.imgLogoStrips.name && d.state.scaleX == 1.6) strips.push_back(d);
    }
    ASSERT_EQ(tiles.size(), 120u);
    // Row 3 sways by the clock div 5 degrees: at 2480 ms sin(496) = sin(136) degrees.
    const double row3Sway = 50 * std::sin(136 * std::numbers::pi / 180);
    EXPECT_NEAR(tiles[3].x, -64 - row3Sway, 1e-9);
    EXPECT_EQ(tiles[3].y, 176);
    EXPECT_EQ(std::make_tuple(tiles[3].state.red, tiles[3].state.scaleX), std::make_tuple(game.floorRed, 2.0));
    // 36 shadow strips, then 36 bright ones; strip 1 waves by 10 + 2480 div 3 = 836 degrees.
    ASSERT_EQ(strips.size(), 72u);
    const double wave = 20 * std::sin(836 * std::numbers::pi / 180);
    EXPECT_EQ(std::make_tuple(strips[0].frame, strips[0].y, strips[0].state.alpha, strips[0].state.red), std::make_tuple(1, 18.0, 0.5, 0));
    EXPECT_NEAR(strips[0].x, 26 + wave, 1e-9);
    EXPECT_EQ(std::make_tuple(strips[36].frame, strips[36].y, strips[36].state.alpha, strips[36].state.red), std::make_tuple(1, 12.0, 1.0, 255));
    EXPECT_NEAR(strips[36].x, 20 + wave, 1e-9);
    EXPECT_EQ(strips[71].frame, 36);

    const std::string prompt = "Press left or right CONTROL key to play.";
    EXPECT_TRUE(texts(frames[0], prompt).empty());
    const DrawCall& secondCredit = frames[0].back();
    EXPECT_EQ(std::make_pair(secondCredit.x, secondCredit.y), std::make_pair(320.0 - textWidth(secondCredit.what) / 2, 460.0));
    auto shown = texts(frames[1], prompt);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(std::make_pair(shown[0].x, shown[0].y), std::make_pair(160.0, 452.0));
    EXPECT_EQ(frames[1].back().what, prompt);
}

// The clock reads negative after 24.9 days of uptime and wraps from -1 to 0 after 49.7: the bottom line
// still takes turns every 2.5 s, the clock mod 5000 counted from 0 up to 4999 whatever its sign.
struct BottomLineCase {
    const char* name;
    std::uint32_t start;
    int promptFrom;    // first frame (from 1) that shows the prompt
    int creditsAgain;  // first frame after it that shows the credits again
};

TEST_F(TitleScreenTest, BottomLineTakesTurnsOnANegativeClockAndAcrossItsWrap) {
    const BottomLineCase cases[] = {
        // -2520 lies 2480 into its period: the prompt from -2500, the credits again at 0.
        {"across the wrap", std::uint32_t(-2520), 2, 127},
        // -2147483640 lies 1360 into its period: the prompt 1140 ms later, the credits 3640 ms later.
        {"most negative", 0x80000008u, 58, 183},
        {"positive", 2480, 2, 127},
    };
    const std::string prompt = "Press left or right CONTROL key to play.";
    for (const BottomLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        frames.clear();
        headless.framesPresented = 0;
        headless.clock = c.start;
        run(runTitleScreen, [&](HeadlessBackend& b, int frame) {
            if (frame == c.creditsAgain) b.tap(KEY_ESCAPE);
        });
        ASSERT_EQ(int(frames.size()), c.creditsAgain);
        for (int frame = 1; frame <= c.creditsAgain; ++frame) {
            bool promptExpected = frame >= c.promptFrom && frame < c.creditsAgain;
            EXPECT_EQ(texts(frames[frame - 1], prompt).size(), promptExpected ? 1u : 0u) << "frame " << frame;
            EXPECT_EQ(texts(frames[frame - 1], frames[0].back().what).size(), promptExpected ? 0u : 1u) << "frame " << frame;
        }
    }
}

// A whole visit: Control starts a game, Escape abandons it, the title comes back with a new tint.
class TitleFlowTest : public HiscoreDirTest {};

TEST_F(TitleFlowTest, ControlStartsAGameAndTheTitleReturnsAfterIt) {
    fillDefaultTable();
    game.newRank = 3;  // as if the last game had won a row
    std::vector<DrawCall> log;
    std::vector<bool> titleFrames;
    std::vector<std::tuple<int, int, int>> titleTints;
    int visit = 1;
    bool lastWasTitle = true;
    recordDraws(&log);
    headless.everyFrame = [&](HeadlessBackend& b, const Canvas&) {
        bool title = std::any_of(log.begin(), log.end(), [](const DrawCall& d) { return d.what == "** HIGH SCORES **"; });
        log.clear();
        if (title && !lastWasTitle) visit += 1;  // back from the game
        if (!title && lastWasTitle) {            // the game's first frame
            b.release(KEY_RIGHT_CONTROL);
            b.tap(KEY_ESCAPE);                   // abandons the game as soon as play begins
        }
        if (title) {
            titleTints.emplace_back(game.floorRed, game.floorGreen, game.floorBlue);
            if (visit == 1) b.press(KEY_RIGHT_CONTROL);  // held after the first title frame
            if (visit == 2) b.tap(KEY_ESCAPE);
        }
        titleFrames.push_back(title);
        lastWasTitle = title;
        if (b.framesPresented > 5000) throw StopRun{};
    };
    EXPECT_NO_THROW(runTitleScreen());
    recordDraws(nullptr);
    headless.everyFrame = nullptr;

    // One title frame, the game (slide-in, death, game-over screen), then one frame of the next visit.
    ASSERT_GE(titleFrames.size(), 3u);
    EXPECT_TRUE(titleFrames.front());
    EXPECT_TRUE(titleFrames.back());
    EXPECT_EQ(std::count(titleFrames.begin(), titleFrames.end(), true), 2);
    EXPECT_EQ(visit, 2);
    EXPECT_EQ(game.newRank, NO_RANK);  // the game won no row
    EXPECT_FALSE(std::filesystem::exists(HISCORE_FILE));
    ASSERT_EQ(titleTints.size(), 2u);
    for (auto [red, green, blue] : titleTints) {
        for (int tint : {red, green, blue}) {
            EXPECT_GE(tint, 30);
            EXPECT_LE(tint, 50);
        }
    }
}
}  // namespace
