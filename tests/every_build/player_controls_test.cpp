// The player's controls around the game: the sound setting, its keys, note and file; a name spelled on a
// controller; the pause; and that neither sound nor pause changes what the game computes or records.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/gamepad.h"
#include "hiscore/game_over.h"
#include "replay/recorder.h"
#include "replay/replay_format.h"
#include "engine/keyboard.h"
#include "engine/player_controls.h"
#include "engine/sound.h"
#include "engine/settings.h"
#include "engine/sound_setting.h"
#include "hiscore_test_support.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "test_support.h"

namespace {
// What one frame of a game shows and leaves behind: the game's own picture and the game's state.
struct FrameFacts {
    std::uint64_t picture;
    std::string state;
    bool operator==(const FrameFacts&) const = default;
};

std::uint64_t fingerprint(const Canvas& frame) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t pixel : frame.pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

std::string stateNow() {
    std::ostringstream state;
    state << "clock " << millisecs() << " score " << game.score << " lives " << game.lives << " level " << game.level
          << " duck " << game.duckCol << "," << game.duckRow << " step " << game.stepTimer << " alive " << game.alive
          << " started " << game.started << " death " << game.deathFrames << " eggs " << game.eggsLeft
          << " levelClock " << game.levelClock << " powers " << game.invulnFrames << "," << game.freezeFrames
          << " actors";
    for (const auto& actor : game.actors) state << " " << actor->x << "," << actor->y << "," << actor->kind << "," << actor->timer;
    return state.str();
}

// A player who walks round in squares from the first play frame, a step every 12 frames and every fifth
// move a shift, and gives up with Escape.
constexpr int FIRST_PLAY_FRAME = 98;
constexpr int GIVE_UP_FRAME = 460;
void walkInSquares(HeadlessBackend& headless, int frame) {
    static const int ARROWS[] = {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};
    if (frame == GIVE_UP_FRAME) headless.tap(KEY_ESCAPE);
    if (frame < FIRST_PLAY_FRAME || frame >= GIVE_UP_FRAME) return;
    int move = frame / 12;
    int arrow = ARROWS[move / 2 % 4];
    bool shift = move % 5 == 4;
    if (frame % 12 == 0) {
        if (shift) headless.press(KEY_LEFT_CONTROL);
        headless.press(arrow);
    }
    if (frame % 12 == 3) {
        headless.release(arrow);
        headless.release(KEY_LEFT_CONTROL);
    }
}

// A game as the player saw it, heard it and as it was recorded.
struct PlayedGame {
    std::vector<FrameFacts> frames;
    std::vector<std::string> sounds;
    std::string recording;  // the recorded game's file
    int endedAfter = 0;     // the frame after which the game's course was over (game over, name entry next)
};

void expectSameGame(const PlayedGame& game, const PlayedGame& expected) {
    ASSERT_EQ(game.frames.size(), expected.frames.size());
    for (std::size_t n = 0; n < expected.frames.size(); ++n) ASSERT_EQ(game.frames[n], expected.frames[n]) << "frame " << n + 1;
    EXPECT_EQ(game.sounds, expected.sounds);
    EXPECT_FALSE(expected.recording.empty());
    EXPECT_TRUE(game.recording == expected.recording) << "the recorded games differ";
}

double meanBrightness(const Canvas& frame) {
    double sum = 0;
    for (std::uint32_t pixel : frame.pixels) sum += redOf(pixel) + greenOf(pixel) + blueOf(pixel);
    return sum / (3.0 * double(frame.pixels.size()));
}

int pixelsOf(const Canvas& frame, std::uint32_t colour) {
    return int(std::count(frame.pixels.begin(), frame.pixels.end(), colour));
}

constexpr std::uint32_t TEN_MINUTES_MS = 10 * 60 * 1000;

class PlayerControlsTest : public GameTest {
protected:
    // Plays one game with the walking player, recorded as the desktop records every game; extra(n) runs
    // after frame n as well.
    PlayedGame playRecorded(const std::function<void(int frame)>& extra, int frames = 900) {
        PlayedGame played;
        Recorder recorder(headless);
        recorder.gameRecorded = [&](const Replay& replay) {
            played.recording = encodeReplay(replay);
            played.endedAfter = headless.framesPresented;
        };
        useBackend(&recorder);
        headless.everyFrame = [&](HeadlessBackend& backend, const Canvas& frame) {
            played.frames.push_back({fingerprint(frame), stateNow()});
            int n = int(played.frames.size());
            if (n >= frames) throw StopRun{};
            walkInSquares(backend, n);
            extra(n);
        };
        try {
            playGame();
        } catch (const StopRun&) {
        }
        headless.everyFrame = nullptr;
        useBackend(&headless);
        played.sounds = headless.soundsPlayed;
        return played;
    }

    // A second game in the same test starts as the first did.
    void startAfresh() {
        headless = HeadlessBackend{};
        GameTest::SetUp();
    }
};

class SoundSettingFileTest : public HiscoreDirTest {};

// One thing the player does on the name entry: a controller button pressed and let go, the stick pushed
// up and let go, or text typed on a keyboard.
struct EntryStep {
    PadButton button = PadButton::OTHER;
    const char* typed = nullptr;
    bool stickUp = false;
};
constexpr EntryStep press(PadButton button) { return EntryStep{button}; }
constexpr EntryStep type(const char* text) { return EntryStep{PadButton::OTHER, text}; }
constexpr EntryStep STICK_UP{PadButton::OTHER, nullptr, true};
constexpr EntryStep UP = press(PadButton::DPAD_UP), DOWN = press(PadButton::DPAD_DOWN),
                    LEFT = press(PadButton::DPAD_LEFT), RIGHT = press(PadButton::DPAD_RIGHT), A = press(PadButton::A),
                    B = press(PadButton::B);
constexpr int FRAMES_PER_STEP = 4;  // a turn types two characters, which the game takes over two frames

class NameByPadTest : public HiscoreDirTest {
protected:
    void SetUp() override {
        HiscoreDirTest::SetUp();
        loadHiscores();
    }

    // Ends a game whose score tops the table; on the name entry the player does the steps, then presses
    // Start (and holds it). Returns the name shown before each step and after the last.
    std::vector<std::string> enter(const std::vector<EntryStep>& steps) {
        std::vector<std::string> shown;
        game.score = 5000;
        int first = headless.framesPresented;
        headless.everyFrame = [&](HeadlessBackend& backend, const Canvas&) {
            int since = backend.framesPresented - first;
            if (since % FRAMES_PER_STEP != 0) return;
            std::size_t step = std::size_t(since / FRAMES_PER_STEP) - 1;
            if (step > steps.size()) return;
            shown.push_back(game.playerName);
            if (step == steps.size()) {
                padButtonChanged(0, PadButton::START, true);
                return;
            }
            const EntryStep& now = steps[step];
            if (now.typed) {
                backend.type(now.typed);
            } else if (now.stickUp) {
                padStickMoved(0, 0, -32767);
                padStickMoved(0, 0, 0);
            } else {
                padButtonChanged(0, now.button, true);
                padButtonChanged(0, now.button, false);
            }
        };
        gameOver();
        headless.everyFrame = nullptr;
        shown.push_back(game.playerName);
        return shown;
    }
};
}  // namespace

TEST(SoundSettingTest, StepsMuteAndGain) {
    SoundSetting full;
    EXPECT_EQ(full.gain(), 65536) << "the full volume is the game's own";
    EXPECT_EQ(full.note(), "Volume 100%");
    EXPECT_EQ(full.louder(), full) << "no louder than full";

    SoundSetting half = full.quieter().quieter().quieter().quieter().quieter();
    EXPECT_EQ(half.volume, 5);
    EXPECT_EQ(half.gain(), 65536 / 4) << "half the steps, a quarter of the wave";
    EXPECT_EQ(half.note(), "Volume 50%");

    SoundSetting muted = half.toggledMute();
    EXPECT_EQ(muted.gain(), 0);
    EXPECT_EQ(muted.note(), "Sound off");
    EXPECT_EQ(muted.toggledMute(), half) << "unmuting brings back the volume it had";
    EXPECT_EQ(muted.louder(), (SoundSetting{6, false})) << "a change of volume brings the sound back";

    SoundSetting silent{0, false};
    EXPECT_EQ(silent.quieter(), silent);
    EXPECT_EQ(silent.gain(), 0);
}

TEST(SoundSettingTest, FileTextRoundTripsAndJunkLeavesTheDefault) {
    for (const SoundSetting& setting : {SoundSetting{}, SoundSetting{3, true}, SoundSetting{0, false}}) {
        EXPECT_EQ(SoundSetting::fromFileText(setting.fileText()), setting) << setting.fileText();
    }
    const std::pair<const char*, SoundSetting> cases[] = {
        {"", SoundSetting{}},
        {"volume 4\n", SoundSetting{4, false}},
        {"muted yes\n", SoundSetting{10, true}},
        {"volume 99\nmuted no\n", SoundSetting{10, false}},
        {"volume -3\nmuted maybe\n", SoundSetting{}},
        {"volume 123456789012\n", SoundSetting{}},
        {"\x01\xff garbage", SoundSetting{}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SoundSetting::fromFileText(text), expected) << text;
}

TEST(MixerGainTest, MutedVoicesAreSilentYetRunTheirCourse) {
    Sound blip{"blip", std::make_shared<std::vector<std::int16_t>>(100, std::int16_t(20000))};
    std::vector<std::int16_t> out(60);
    for (int gain : {65536, 65536 / 4, 0}) {
        Mixer mixer;
        mixer.setGain(gain);
        mixer.start(blip);
        mixer.start(blip);
        mixer.mix(out.data(), 60, 1);
        EXPECT_EQ(out[0], std::min(32767, int(40000LL * gain >> 16))) << "gain " << gain;
        EXPECT_EQ(mixer.voiceCount(), 2);
        mixer.mix(out.data(), 60, 1);
        EXPECT_EQ(mixer.voiceCount(), 0) << "a voice ends when it would have ended at any gain";
    }
}

TEST_F(PlayerControlsTest, SoundKeysActOutsideTheNameEntryAndShowTheirNoteForASecond) {
    headless.type("-");
    EXPECT_EQ(playerControls().soundSetting().volume, 9);
    headless.type("=+");
    EXPECT_EQ(playerControls().soundSetting().volume, 10);
    headless.type("m");
    EXPECT_TRUE(playerControls().soundSetting().muted);

    Canvas frame;
    const Canvas* shown = &playerControls().dress(frame, 5000);
    EXPECT_NE(shown, &frame) << "the note is laid over a copy of the game's frame";
    EXPECT_NE(fingerprint(*shown), fingerprint(frame));
    EXPECT_EQ(fingerprint(frame), fingerprint(Canvas{})) << "the game's own frame is left as it is";
    EXPECT_NE(&playerControls().dress(frame, 5999), &frame) << "still shown 999 ms on";
    EXPECT_EQ(&playerControls().dress(frame, 6000), &frame) << "gone after a second";

    // On the name entry the game reads typed characters: M and - are a name's, = is simply ignored there.
    flushKeys();
    nextChar();
    headless.type("M-=");
    EXPECT_EQ(playerControls().soundSetting(), (SoundSetting{10, true}));
    EXPECT_EQ(nextChar(), 'M');
    EXPECT_EQ(nextChar(), '-');
    // Two frames after the last read the game reads no more text, and the keys are the sound's again.
    playerControls().dress(frame, 7000);
    playerControls().dress(frame, 7020);
    headless.type("m");
    EXPECT_FALSE(playerControls().soundSetting().muted);
}

TEST_F(PlayerControlsTest, MutedAndUnmutedGamesComputeTheSame) {
    const PlayedGame plain = playRecorded([](int) {});
    ASSERT_GT(std::count(plain.sounds.begin(), plain.sounds.end(), "quack.ogg"), 5) << "the duck walked";
    ASSERT_GT(std::count(plain.sounds.begin(), plain.sounds.end(), "clunk.ogg"), 0) << "and shifted";

    startAfresh();
    int framesWithNote = 0;
    const PlayedGame quiet = playRecorded([&](int frame) {
        if (frame == 20) headless.type("m");
        if (frame == FIRST_PLAY_FRAME + 40) headless.type("m---");
        if (frame == FIRST_PLAY_FRAME + 100) headless.type("m");
        if (headless.shown != &screen()) framesWithNote += 1;
    });
    EXPECT_TRUE(playerControls().soundSetting().muted);
    EXPECT_EQ(framesWithNote, 3 * 50) << "each change showed its note for a second";
    expectSameGame(quiet, plain);
}

TEST_F(PlayerControlsTest, ATenMinutePauseInALevelChangesNothingTheGameComputesOrRecords) {
    const PlayedGame plain = playRecorded([](int) {});

    startAfresh();
    Canvas pausedFrame, lastFrame;
    std::vector<std::uint32_t> gameClockWhilePaused;
    headless.whilePaused = [&](HeadlessBackend& backend, const Canvas& paused) {
        gameClockWhilePaused.push_back(backend.milliseconds());
        if (backend.pausedTurns == 1) {
            pausedFrame = paused;
            lastFrame = screen();
            backend.clock += TEN_MINUTES_MS;
        } else {
            backend.clock += HeadlessBackend::FRAME_MS;
        }
        if (backend.pausedTurns == 3) backend.tap(KEY_P);
    };
    const PlayedGame paused = playRecorded([&](int frame) {
        if (frame == FIRST_PLAY_FRAME + 60) headless.tap(KEY_P);
    });
    EXPECT_EQ(headless.pausedTurns, 3);
    EXPECT_EQ(gameClockWhilePaused, std::vector<std::uint32_t>(3, gameClockWhilePaused.at(0))) << "the game's clock stood still";
    expectSameGame(paused, plain);

    EXPECT_LT(meanBrightness(pausedFrame), 0.5 * meanBrightness(lastFrame)) << "the paused frame is the last one, dimmed";
    EXPECT_GT(pixelsOf(pausedFrame, packRgb(255, 255, 0)), 1000) << "PAUSED, in yellow";
}

// Play pauses, at once; a pause asked for during a slide waits for play; the title, game over and the
// name entry never pause. However it pauses, the game goes on, and is recorded, as if it had not.
TEST_F(PlayerControlsTest, OnlyPlayPausesAndAnyPauseLeavesTheGameAsItWas) {
    const PlayedGame plain = playRecorded([](int) {});
    const int IN_PLAY = FIRST_PLAY_FRAME + 30, AFTER_THE_GAME = plain.endedAfter + 20;
    ASSERT_LT(AFTER_THE_GAME, int(plain.frames.size()));
    struct Case {
        const char* what;
        std::function<void(HeadlessBackend&)> ask;
        int askedAfter;
        int pausedAfter;  // 0: no pause
    };
    const Case cases[] = {
        {"P during play", [](HeadlessBackend& b) { b.tap(KEY_P); }, IN_PLAY, IN_PLAY},
        {"the Pause key", [](HeadlessBackend& b) { b.tap(KEY_PAUSE); }, IN_PLAY, IN_PLAY},
        {"a controller's Start, which is then no Control",
         [](HeadlessBackend&) { padButtonChanged(0, PadButton::START, true); }, IN_PLAY, IN_PLAY},
        {"the window left", [](HeadlessBackend&) { playerControls().windowLeft(); }, IN_PLAY, IN_PLAY},
        {"P during the slide-in", [](HeadlessBackend& b) { b.tap(KEY_P); }, 10, FIRST_PLAY_FRAME},
        {"P after the game's course", [](HeadlessBackend& b) { b.tap(KEY_P); }, AFTER_THE_GAME, 0},
        {"the window left after the game's course", [](HeadlessBackend&) { playerControls().windowLeft(); },
         AFTER_THE_GAME, 0},
    };
    for (const Case& c : cases) {
        startAfresh();
        int pausedAfter = 0;
        headless.whilePaused = [&](HeadlessBackend& backend, const Canvas&) {
            pausedAfter = backend.framesPresented;
            backend.clock += TEN_MINUTES_MS;
            padButtonChanged(0, PadButton::START, false);
            backend.tap(KEY_P);
        };
        const PlayedGame played = playRecorded([&](int frame) {
            if (frame == c.askedAfter) c.ask(headless);
        });
        EXPECT_EQ(pausedAfter, c.pausedAfter) << c.what;
        expectSameGame(played, plain);
        if (HasFailure()) FAIL() << c.what;
    }

    playerControls().keyPressed(KEY_P);
    EXPECT_FALSE(playerControls().pauseWanted()) << "outside a game (the title) P does nothing";
}

TEST_F(SoundSettingFileTest, TheSettingIsKeptBesideTheTableAndTakenUpAtTheNextStart) {
    playerControls().loadSoundSetting();
    EXPECT_EQ(playerControls().soundSetting(), SoundSetting{}) << "no file: the full volume";
    EXPECT_EQ(readBytes(SETTINGS_FILE), "") << "nothing is written before the player changes anything";

    headless.type("--m");
    EXPECT_EQ(readBytes(SETTINGS_FILE), "") << "kept at the end of the frame";
    playerControls().dress(Canvas{}, 0);
    EXPECT_EQ(readBytes(SETTINGS_FILE), "volume 8\nmuted yes\n");
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{SETTINGS_FILE}) << "replaced whole, nothing left over";

    playerControls().reset();
    EXPECT_EQ(playerControls().soundSetting(), SoundSetting{});
    playerControls().loadSoundSetting();
    EXPECT_EQ(playerControls().soundSetting(), (SoundSetting{8, true}));

    // A change made before the folder was known (the browser's intro) stands, and is kept.
    playerControls().reset();
    headless.type("-");
    playerControls().dress(Canvas{}, 0);
    playerControls().loadSoundSetting();
    EXPECT_EQ(playerControls().soundSetting(), (SoundSetting{9, false}));
    EXPECT_EQ(readBytes(SETTINGS_FILE), "volume 9\nmuted no\n");
}

TEST_F(NameByPadTest, UpAndDownTurnTheCharacterAtTheCursorRightOrATakeItLeftOrBDelete) {
    struct Case {
        const char* what;
        std::string nameBefore;
        std::vector<EntryStep> steps;
        std::vector<std::string> shown;  // before each step, after the last, after Start
    };
    const Case cases[] = {
        {"turn up and down", "", {UP, UP, RIGHT, UP, DOWN}, {"", "A", "B", "B", "BB", "BA", "BA"}},
        {"down from the first character wraps to the last; A takes what is at the cursor", "",
         {DOWN, DOWN, A, A}, {"", "A", ";", ";", ";;", ";;"}},
        {"left and B delete, a candidate first; Start on nothing is ANONYMOUS", "",
         {UP, RIGHT, UP, LEFT, B, B}, {"", "A", "A", "AA", "A", "", "", "ANONYMOUS"}},
        {"the name of the last game stays; keyboard typing leaves the candidate taken", "DUCK",
         {UP, type("x"), UP, UP}, {"DUCK", "DUCKA", "DUCKAX", "DUCKAXA", "DUCKAXB", "DUCKAXB"}},
        {"the stick turns as the D-pad does", "", {STICK_UP, STICK_UP}, {"", "A", "B", "B"}},
    };
    for (const Case& c : cases) {
        game.playerName = c.nameBefore;
        EXPECT_EQ(enter(c.steps), c.shown) << c.what;
        EXPECT_FALSE(keyDown(KEY_LEFT_CONTROL)) << c.what << ": a held Start is no Control, which would start a game";
        padReleaseAll();
    }
}

TEST_F(NameByPadTest, AControllerOnlyNameReachesTheTableFile) {
    enter({UP, UP, RIGHT, DOWN, DOWN, DOWN});  // A, B, B taken; B, A, and the last character ;
    EXPECT_EQ(plainEntry(game.hiscores[0]), "B;..................005000");
    EXPECT_EQ(readBytes(HISCORE_FILE).substr(0, ENTRY_LENGTH), storedBytes("B;..................005000"));
}
