// Recorded games: the file format, recording through the real loops, playing back seen and unseen, what the
// verifier refuses, where the games are kept, and the recorded fixtures whose results pin the rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "hiscore_test_support.h"
#include "recorded_games.h"
#include "replay/player.h"
#include "replay/recorder.h"
#include "replay/replay_shelf.h"
#include "replay/verify.h"
#include "replay/watch.h"
#include "scripted_player.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "shell/rules_version.h"
#include "test_support.h"

namespace {
ScriptedPlayer hunter(int escapeAtFrame) {
    ScriptedPlayer player;
    player.style = ScriptedPlayer::HUNT;
    player.escapeAtFrame = escapeAtFrame;
    return player;
}

Replay decoded(const std::string& file) {
    Replay replay;
    EXPECT_TRUE(decodeReplay(file, replay).ok());
    return replay;
}

// A replay's last frame as an ordinary one, then a final frame with the given inputs.
Replay withFinalFrameAfter(Replay replay, std::vector<RecordedInput> inputs) {
    replay.steps.back().advance = FRAME_STEP_MS;
    ReplayStep final{0, std::uint32_t(replay.inputs.size()), std::uint32_t(inputs.size()), FRAME_STEP_MS};
    replay.inputs.insert(replay.inputs.end(), inputs.begin(), inputs.end());
    replay.steps.push_back(final);
    return replay;
}
}  // namespace

// ---- the format ----------------------------------------------------------------------------------

TEST(ReplayFormatTest, EveryKindOfStepAndInputReadsBackAsWritten) {
    Replay replay;
    replay.rulesVersion = RULES_VERSION;
    replay.randomState = 0xfedcba9876543210ULL;
    replay.startClock = 4294967000u;  // wraps during the game
    replay.inputs = {{0, {KeyboardInput::PRESS, KEY_RIGHT}},      {0, {KeyboardInput::CHARACTER, 0x10FFFF}},
                     {3, {KeyboardInput::REPEAT, KEY_UP}},        {3, {KeyboardInput::RELEASE_ALL, 0}},
                     {250, {KeyboardInput::RELEASE, 255}},        {1, {KeyboardInput::CHARACTER, 'r'}}};
    replay.steps = {{0, 0, 2, 20}, {1000, 2, 3, 35}, {0, 5, 0, -7}, {300000, 5, 0, 2000000000}, {12, 5, 1, 20}};
    replay.result = {-5, 7, 301016};
    Replay back;
    ASSERT_TRUE(decodeReplay(encodeReplay(replay), back).ok()) << decodeReplay(encodeReplay(replay), back).message;
    EXPECT_EQ(back, replay);
    EXPECT_EQ(back.frameCount(), 301016);
}

// What no recording of this build can be is refused before any of it is played, in one line each.
TEST(ReplayFormatTest, DamagedCutShortForeignAndOversizedFilesAreRefused) {
    const std::string good = recordedGame("bonuses.plr");
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
        ReplayProblem problem;
        const char* says;
    };
    const Case cases[] = {
        {"a byte flipped in the middle", [](std::string f) { f[f.size() / 2] ^= 0x10; return f; },
         ReplayProblem::DAMAGED, "checksum"},
        {"a byte flipped in the checksum", [](std::string f) { f.back() ^= 1; return f; }, ReplayProblem::DAMAGED, "checksum"},
        {"cut short", [](std::string f) { return f.substr(0, f.size() - 9); }, ReplayProblem::CUT_SHORT, "cut short"},
        {"cut inside its header", [](std::string f) { return f.substr(0, 12); }, ReplayProblem::CUT_SHORT, "cut short"},
        {"only a bit of the name", [](std::string f) { return f.substr(0, 3); }, ReplayProblem::CUT_SHORT, "cut short"},
        {"empty", [](std::string) { return std::string(); }, ReplayProblem::FOREIGN, "not a recorded Plinx game"},
        {"a picture", [](std::string) { return std::string("\x89PNG\r\n\x1a\n and more"); }, ReplayProblem::FOREIGN,
         "not a recorded Plinx game"},
        {"bytes after its end", [](std::string f) { return f + "xx"; }, ReplayProblem::DAMAGED, "2 bytes after its end"},
        {"a later format", [](std::string f) { f[8] = 2; return f; }, ReplayProblem::OTHER_FORMAT, "replay format 2"},
        {"over 4 MB", [](std::string f) { return f + std::string(MOST_REPLAY_BYTES, '\0'); }, ReplayProblem::TOO_BIG,
         "at most 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerifyResult verified = verifyReplay(c.change(good));
        EXPECT_EQ(verified.verdict.problem, c.problem);
        EXPECT_NE(verified.verdict.message.find(c.says), std::string::npos) << verified.verdict.message;
        EXPECT_EQ(verified.verdict.message.find('\n'), std::string::npos);
    }
}

// ---- recording and verifying -------------------------------------------------------------------------

class ReplayTest : public GameTest {};

// Well-formed files that no honest game can produce, or that this build must not play.
TEST_F(ReplayTest, ImpossibleGamesAreRefusedWithTheReason) {
    const Replay good = decoded(recordedGame("clears-level-1.plr"));
    ASSERT_FALSE(good.steps.empty());
    struct Case {
        const char* name;
        std::function<void(Replay&)> change;
        ReplayProblem problem;
        const char* says;
    };
    const Case cases[] = {
        {"a 10 ms clock step", [](Replay& r) { r.steps[1].advance = 10; }, ReplayProblem::IMPOSSIBLE, "only 10 ms"},
        {"a clock that goes back", [](Replay& r) { r.steps[1].advance = -40; }, ReplayProblem::IMPOSSIBLE, "goes back 40 ms"},
        {"a clock past 24 days", [](Replay& r) { r.steps[1].advance = INT32_MAX; }, ReplayProblem::IMPOSSIBLE, "24 days"},
        {"an input after the end", [](Replay& r) { r = withFinalFrameAfter(r, {{0, {KeyboardInput::PRESS, KEY_UP}}}); },
         ReplayProblem::IMPOSSIBLE, "input after the game's end"},
        {"an input in the final frame",
         [](Replay& r) {
             r.inputs.push_back({0, {KeyboardInput::PRESS, KEY_UP}});
             r.steps.back().inputCount += 1;
         },
         ReplayProblem::IMPOSSIBLE, "input after the game's end"},
        {"frames after the end", [](Replay& r) { r = withFinalFrameAfter(r, {}); }, ReplayProblem::IMPOSSIBLE,
         "after the game's end"},
        {"more than 500 000 frames", [](Replay& r) { r.steps.back().quietFrames = 500001; }, ReplayProblem::IMPOSSIBLE,
         "500 000"},
        {"another rules version", [](Replay& r) { r.rulesVersion = RULES_VERSION + 1; }, ReplayProblem::OTHER_RULES,
         "rules version"},
        {"a better score than played", [](Replay& r) { r.result.score += 100; }, ReplayProblem::DESYNC, "not as recorded"},
        {"cut off before the end", [](Replay& r) { r.steps.resize(r.steps.size() / 2); r.steps.back().inputCount = 0; },
         ReplayProblem::DESYNC, "but the game goes on"},
        {"an input at a query the game never makes",
         [](Replay& r) { r.inputs[r.steps[1].firstInput + r.steps[1].inputCount - 1].pump = 1000; },
         ReplayProblem::DESYNC, "asks fewer times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay replay = good;
        c.change(replay);
        VerifyResult verified = verifyReplay(encodeReplay(replay));
        EXPECT_EQ(verified.verdict.problem, c.problem);
        EXPECT_NE(verified.verdict.message.find(c.says), std::string::npos) << verified.verdict.message;
    }
}

// The scripted games played through the real loops verify to what they ended with, and verifying leaves
// the live game's random stream where it was.
TEST_F(ReplayTest, RecordedGamesVerifyToTheResultTheyEndedWith) {
    for (std::uint32_t seed : {3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        ScriptedGame played = recordScriptedGame(hunter(3000), seed);
        seedRandom(77);
        std::uint64_t live = randomState();
        VerifyResult verified = verifyReplay(played.file);
        ASSERT_TRUE(verified.ok()) << verified.verdict.message;
        EXPECT_EQ(verified.result, played.result);
        EXPECT_GT(verified.result.score, 0);
        EXPECT_EQ(randomState(), live);
    }
}

namespace {
// Headless, but the events of a query chosen by the test arrive at that query, as a real window's do
// while a frame is being worked out; and the clock reads short of the frames' pace now and then.
class RoughBackend : public HeadlessBackend {
public:
    int frame = 0, query = 0;
    std::function<void(int frame, int query)> atQuery;

    void pumpEvents() override {
        if (atQuery) atQuery(frame, query);
        query += 1;
    }
    std::uint32_t milliseconds() override { return clock - (frame % 3 == 1 ? 7 : 0); }
    void present(const Canvas& canvas) override {
        HeadlessBackend::present(canvas);
        frame += 1;
        query = 0;
    }
};
}  // namespace

// An Escape that arrives between two reads of one frame is seen by the later read only, on every build;
// and a frame is never shorter than 20 ms on the recorded clock, whatever the real one says.
TEST_F(ReplayTest, InputsArriveAtTheirQueryAndTheClockNeverRunsFast) {
    RoughBackend rough;
    Recorder recorder(rough);
    std::string file;
    recorder.gameRecorded = [&file](const Replay& replay) { file = encodeReplay(replay); };
    constexpr int ESCAPE_FRAME = 150;
    rough.atQuery = [](int frame, int query) {
        if (frame == 140 && query == 0) pressKey(KEY_RIGHT);
        if (frame == 144 && query == 0) releaseKey(KEY_RIGHT);
        if (frame == ESCAPE_FRAME && query == 1) {
            pressKey(KEY_ESCAPE);
            releaseKey(KEY_ESCAPE);
        }
    };
    useBackend(&recorder);
    skipDrawing(true);
    recorder.gameStarted();
    playLevels();
    recorder.gameEnded();
    skipDrawing(false);

    Replay replay = decoded(file);
    bool escapeAtSecondQuery = false;
    for (const RecordedInput& recorded : replay.inputs) {
        escapeAtSecondQuery |= recorded.input == KeyboardInput{KeyboardInput::PRESS, KEY_ESCAPE} && recorded.pump == 1;
    }
    EXPECT_TRUE(escapeAtSecondQuery);
    for (const ReplayStep& step : replay.steps) EXPECT_GE(step.advance, FRAME_STEP_MS);
    // Escape read at the next frame's test, then the 120 frames of the death.
    EXPECT_EQ(replay.result.frames, ESCAPE_FRAME + 1 + 120);
    VerifyResult verified = verifyReplay(file);
    ASSERT_TRUE(verified.ok()) << verified.verdict.message;
    EXPECT_EQ(verified.result, replay.result);
}

namespace {
// Every frame's pixels, as one hash each, and every sound.
struct Seen {
    std::vector<std::uint64_t> frames;
    std::vector<std::string> sounds;
};

std::uint64_t hashOf(const Canvas& canvas) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (std::uint32_t pixel : canvas.pixels) hash = (hash ^ pixel) * 1099511628211ULL;
    return hash;
}
}  // namespace

// Watched, a recorded game shows the very pictures and plays the very sounds it showed and played.
TEST_F(ReplayTest, AWatchedGameLooksAndSoundsAsItWasPlayed) {
    Seen live, watched;
    ScriptedPlayer player = hunter(900);
    Recorder recorder(headless);
    std::string file;
    recorder.gameRecorded = [&file](const Replay& replay) { file = encodeReplay(replay); };
    headless.everyFrame = [&](HeadlessBackend& backend, const Canvas& canvas) {
        live.frames.push_back(hashOf(canvas));
        player.afterFrame(backend);
    };
    useBackend(&recorder);
    recorder.gameStarted();
    playLevels();
    recorder.gameEnded();
    live.sounds = headless.soundsPlayed;

    HeadlessBackend viewer;
    viewer.everyFrame = [&](HeadlessBackend&, const Canvas& canvas) { watched.frames.push_back(hashOf(canvas)); };
    ReplayVerdict verdict = watchReplay(file, viewer);
    ASSERT_TRUE(verdict.ok()) << verdict.message;
    watched.sounds = viewer.soundsPlayed;
    EXPECT_EQ(watched.frames.size(), live.frames.size());
    EXPECT_TRUE(watched.frames == live.frames);
    EXPECT_EQ(watched.sounds, live.sounds);
}

// Escape ends the watching at once (the rest runs unseen); Space shows every second frame, then every fourth.
TEST_F(ReplayTest, TheViewerStopsOrSpeedsUpTheWatching) {
    const std::string file = recordedGame("bonuses.plr");
    const std::int64_t frames = decoded(file).result.frames;
    struct Case {
        const char* name;
        int presses;
        int atFrame;
        std::int64_t shown;
    };
    const Case cases[] = {
        {"Escape", KEY_ESCAPE, 50, 50},
        {"Space once", KEY_FASTER, 1, 1 + (frames - 1) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend viewer;
        viewer.everyFrame = [&c](HeadlessBackend& backend, const Canvas&) {
            if (backend.framesPresented == c.atFrame) backend.tap(c.presses);
        };
        // The viewer's keys never reach the recorded game: an Escape there would end it before its time.
        ASSERT_TRUE(watchReplay(file, viewer).ok());
        EXPECT_EQ(viewer.framesPresented, c.shown);
    }
}

// ---- the recorded fixtures -------------------------------------------------------------------------

// Real games recorded through the real loops: a change to any rule that changes how they end fails here.
// After such a change, raise RULES_VERSION and record them anew (plinx-make-fixtures tests/replays).
TEST(RecordedGamesTest, TheFixturesEndAsTheyAlwaysHave) {
    struct Case {
        const char* file;
        int score;
        int level;
        std::int64_t frames;
    };
    const Case cases[] = {
        {"walk-shift-escape.plr", 0, 1, 380},
        {"caught-by-baddie.plr", 0, 1, 2068},
        {"clears-level-1.plr", 162, 2, 1222},
        {"bonuses.plr", 528, 4, 2620},
        {"ten-minutes.plr", 2156, 9, 30120},
        {"played-with-keys.plr", 8, 1, 6112},  // the real program under X, keys from xdotool, a busy machine
    };
    ASSERT_EQ(recordedGameFiles().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        VerifyResult verified = verifyReplay(recordedGame(c.file));
        ASSERT_TRUE(verified.ok()) << verified.verdict.message;
        EXPECT_EQ(verified.result, (GameResult{c.score, c.level, c.frames}));
        EXPECT_EQ(verified.rulesVersion, RULES_VERSION);
    }
}

// ---- where games are kept ----------------------------------------------------------------------------

namespace {
class ReplayShelfTest : public HiscoreDirTest {
protected:
    ReplayShelf shelf{"replays"};
    const Replay game1 = decoded(recordedGame("walk-shift-escape.plr"));

    // Keeps a game as the game does when one ends, and when the table is saved with it in row rank.
    std::string keepGame(int rank = NO_RANK, const std::string& name = "") {
        std::string kept = shelf.keep(game1);
        if (rank != NO_RANK) {
            game.newRank = rank;
            game.hiscores[rank] = makeEntry(nameField(name), scoreField(1000 - rank));
            shelf.linkLastGame();
        }
        return kept;
    }
};
}  // namespace

// The last ten games stay, and a game of the table stays while its row is in the table.
TEST_F(ReplayShelfTest, KeepsTheLastTenGamesAndTheTablesGames) {
    loadHiscores();
    std::vector<std::string> kept;
    for (int n = 0; n < 12; ++n) kept.push_back(keepGame(n == 0 ? 3 : NO_RANK, "FIRST"));
    std::vector<std::string> files = namesIn("replays");
    EXPECT_EQ(files.size(), std::size_t(ReplayShelf::LAST_GAMES_KEPT + 1 + 1));  // the index too
    EXPECT_TRUE(std::filesystem::exists("replays/" + kept[0]));   // in the table
    EXPECT_FALSE(std::filesystem::exists("replays/" + kept[1]));  // neither
    EXPECT_EQ(shelf.tableGames(), std::vector<std::string>{"replays/" + kept[0]});

    // Pushed out of the table by another name, the first game goes.
    game.hiscores[3] = makeEntry(nameField("OTHER"), scoreField(997));
    keepGame();
    EXPECT_FALSE(std::filesystem::exists("replays/" + kept[0]));
    EXPECT_TRUE(shelf.tableGames().empty());
}

// A list with lines the game did not write leads nowhere: they are left out, said in one line.
TEST_F(ReplayShelfTest, AListWithForeignLinesNeverLeadsOutOfTheFolder) {
    loadHiscores();
    std::string first = keepGame(0, "BEST");
    writeBytes("precious.plr", "not ours");
    std::string list = readBytes("replays/index.txt");
    writeBytes("replays/index.txt", list + "../precious.plr\n/etc/passwd\n\xff\xfe garbage\n");
    testing::internal::CaptureStderr();
    for (int n = 0; n < 11; ++n) keepGame();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not understood"), std::string::npos);
    EXPECT_EQ(readBytes("precious.plr"), "not ours");
    EXPECT_EQ(shelf.tableGames(), std::vector<std::string>{"replays/" + first});
}
