// Flow tests of a whole game on the headless backend: slides, cleared levels, deaths, Escape and the bonus window.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "engine/clock.h"
#include "engine/draw.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "test_support.h"

namespace {
// What a test needs to know of one presented frame.
struct Frame {
    std::vector<DrawCall> texts;
    double fieldBottom = 0;  // top of the bottom-right floor tile: 448 when the field is in place
    int lives, level, score, alive, started, deathFrames, levelClock;
    int red, green, blue;
};

// Seeds the random source so that its next draw, rnd(1, 200), is 1: a hit of the bonus chance.
void seedForABonusHit() {
    for (std::uint32_t seed = 1;; ++seed) {
        seedRandom(seed);
        if (rnd(1, 200) != 1) continue;
        seedRandom(seed);
        return;
    }
}

class LevelLoopTest : public GameTest {
protected:
    std::vector<Frame> frames;  // frames[0] is frame 1
    int gameOverFrame = 0;      // the first frame drawn after the last life was lost to Escape
    // Runs after frame n is presented.
    std::function<void(int n)> script = [](int) {};

    void SetUp() override {
        GameTest::SetUp();
        headless.everyFrame = [this](HeadlessBackend&, const Canvas&) { afterFrame(); };
    }

    void run(int frameLimit = 1000) {
        limit = frameLimit;
        recordDraws(&log);
        try {
            playGame();
        } catch (const StopRun&) {
        }
        recordDraws(nullptr);
    }

    const Frame& frame(int n) const { return frames.at(n - 1); }

    // The frames (numbered from 1) that drew a text starting with prefix, and those texts.
    std::vector<std::pair<int, DrawCall>> textsStarting(const std::string& prefix) const {
        std::vector<std::pair<int, DrawCall>> found;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            for (const DrawCall& text : frames[i].texts) {
                if (text.what.rfind(prefix, 0) == 0) found.emplace_back(int(i) + 1, text);
            }
        }
        return found;
    }

    static void clearEggs() {
        for (auto& column : game.grid) {
            for (int& cell : column) {
                if (cell == CELL_EGG) cell = CELL_EMPTY;
            }
        }
    }

    static int countEggs() {
        int count = 0;
        for (const auto& column : game.grid) {
            for (int cell : column) count += cell == CELL_EGG;
        }
        return count;
    }

private:
    std::vector<DrawCall> log;
    int limit = 0;

    void afterFrame() {
        Frame seen{};
        for (const DrawCall& call : log) {
            if (call.kind == DrawCall::TEXT) seen.texts.push_back(call);
        }
        if (!log.empty()) seen.fieldBottom = log.front().y;
        log.clear();
        seen.lives = game.lives;
        seen.level = game.level;
        seen.score = game.score;
        seen.alive = game.alive;
        seen.started = game.started;
        seen.deathFrames = game.deathFrames;
        seen.levelClock = game.levelClock;
        seen.red = game.floorRed;
        seen.green = game.floorGreen;
        seen.blue = game.floorBlue;
        frames.push_back(seen);
        int n = int(frames.size());
        if (game.lives < 0 && gameOverFrame == 0) {
            gameOverFrame = n;
            throw StopRun{};
        }
        if (n >= limit) throw StopRun{};
        script(n);
    }
};

constexpr int SLIDE_FRAMES = 97;
constexpr int FIRST_PLAY_FRAME = SLIDE_FRAMES + 1;
}  // namespace

TEST_F(LevelLoopTest, TheLevelSlidesInOverNinetySevenFramesThenPlayBegins) {
    run(FIRST_PLAY_FRAME + 2);

    auto captions = textsStarting("LEVEL: ");
    ASSERT_EQ(captions.size(), std::size_t(SLIDE_FRAMES));
    for (int n = 1; n <= SLIDE_FRAMES; ++n) {
        SCOPED_TRACE(n);
        const DrawCall& caption = captions[n - 1].second;
        int originY = -480 + 5 * (n - 1);
        EXPECT_EQ(captions[n - 1].first, n);
        EXPECT_EQ(caption.what, "LEVEL: 1");
        EXPECT_EQ(caption.x, 320 - 64);
        EXPECT_EQ(caption.y, 480 + originY);
        EXPECT_EQ(caption.state.scaleX, 2.0);
        EXPECT_EQ(caption.state.alpha, 1.0);
        EXPECT_EQ(frame(n).fieldBottom, 448 + originY);
    }
    const Frame& play = frame(FIRST_PLAY_FRAME);
    EXPECT_EQ(play.fieldBottom, 448);
    EXPECT_EQ(play.levelClock, SLIDE_FRAMES * 20) << "the clock after the last slide frame";
    EXPECT_EQ(play.started, 0);
    EXPECT_EQ(play.lives, 3);
    EXPECT_EQ(play.level, 1);
    EXPECT_EQ(play.score, 0);
    for (int tint : {play.red, play.green, play.blue}) {
        EXPECT_GE(tint, 50);
        EXPECT_LE(tint, 100);
    }
    EXPECT_EQ(countEggs(), 6);
}

TEST_F(LevelLoopTest, AClearedLevelPaysLevelTimesTenTimesLivesAndChangesTheTint) {
    struct Case {
        int lives;
        int slideOutFrames;
        const char* caption;
    };
    const Case cases[] = {{3, SLIDE_FRAMES, "BONUS: 30"}, {2, SLIDE_FRAMES, "BONUS: 20"}, {1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives);
        resetGameState();
        frames.clear();
        headless.soundsPlayed.clear();
        const int clearedAt = FIRST_PLAY_FRAME + 2;
        script = [&](int n) {
            if (n == clearedAt) {
                game.lives = c.lives;
                clearEggs();
            }
            if (!frames.back().texts.empty() && frames.back().texts.back().what == "LEVEL: 2") throw StopRun{};
        };
        run();

        // The frame after the eggs went is the last of the level.
        const int lastPlayFrame = clearedAt + 1;
        auto bonusCaptions = textsStarting("BONUS: ");
        ASSERT_EQ(int(bonusCaptions.size()), c.slideOutFrames);
        if (c.caption) {
            EXPECT_EQ(bonusCaptions.front().first, lastPlayFrame + 1);
            EXPECT_EQ(bonusCaptions.front().second.what, c.caption);
            EXPECT_EQ(bonusCaptions.front().second.x, 320 - 72);
            EXPECT_EQ(bonusCaptions.front().second.y, 480) << "just off the bottom in the first frame";
            EXPECT_EQ(bonusCaptions.back().second.y, 0) << "at the top in the last";
            EXPECT_EQ(frame(lastPlayFrame + SLIDE_FRAMES).fieldBottom, 448 - 480);
        }
        auto levelTwo = textsStarting("LEVEL: 2");
        ASSERT_EQ(levelTwo.size(), 1u);
        EXPECT_EQ(levelTwo.front().first, lastPlayFrame + c.slideOutFrames + 1);
        EXPECT_EQ(game.score, 10 * c.lives);
        EXPECT_EQ(game.level, 2);
        EXPECT_EQ(game.lives, c.lives);
        EXPECT_EQ(headless.countSound("yahoo.ogg"), 1);
        EXPECT_EQ(countEggs(), 7);
        const Frame& before = frame(clearedAt);
        EXPECT_NE(std::vector<int>({before.red, before.green, before.blue}),
                  std::vector<int>({game.floorRed, game.floorGreen, game.floorBlue}));
    }
}

TEST_F(LevelLoopTest, ALostLifeRebuildsTheLevelAfterOneHundredTwentyDeathFrames) {
    const int caughtAt = FIRST_PLAY_FRAME + 5;
    script = [&](int n) {
        if (n == caughtAt) {
            game.alive = 0;  // as a baddie's catch does
        }
        if (!frames.back().texts.empty() && frames.back().texts.back().what.rfind("LEVEL: ", 0) == 0 && n > caughtAt)
            throw StopRun{};
    };
    run();

    EXPECT_EQ(frame(caughtAt + 1).deathFrames, 1);
    EXPECT_EQ(frame(caughtAt + 119).deathFrames, 119);
    EXPECT_EQ(frame(caughtAt + 120).deathFrames, 120);
    EXPECT_EQ(frame(caughtAt + 120).fieldBottom, 448) << "the last death frame is a play frame";
    EXPECT_EQ(frame(caughtAt + 121).fieldBottom, 448) << "first slide-out frame, origin 0";
    EXPECT_EQ(frame(caughtAt + 120 + SLIDE_FRAMES).fieldBottom, 448 - 480);
    EXPECT_TRUE(textsStarting("BONUS: ").empty());
    EXPECT_EQ(int(frames.size()), caughtAt + 120 + SLIDE_FRAMES + 1) << "then the level slides in again";
    EXPECT_EQ(game.lives, 2);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.deathFrames, 0);
    EXPECT_EQ(game.alive, 1);
    EXPECT_EQ(countEggs(), 6) << "the eggs come back";
    const Frame& before = frame(caughtAt);
    EXPECT_EQ(std::vector<int>({before.red, before.green, before.blue}),
              std::vector<int>({game.floorRed, game.floorGreen, game.floorBlue}));
    EXPECT_EQ(headless.countSound("yahoo.ogg"), 0);
}

TEST_F(LevelLoopTest, EscapeEndsTheGameWhenItsDeathSequenceEnds) {
    struct Case {
        const char* name;
        int escapeAfter;  // Escape is pressed after this frame
        int clearAfter;   // the eggs vanish after this frame (0: never)
        int killAfter;    // the duck dies after this frame (0: never)
        int gameOverAt;   // first frame of the game-over screen
        int booms;
    };
    const Case cases[] = {
        // Escape counts in the next play frame; 120 death frames follow from that one on.
        {"in play", 100, 0, 0, 101 + 120, 1},
        {"during the slide-in", 10, 0, 0, FIRST_PLAY_FRAME + 120, 1},
        // Level 1 ends in frame 101; its slide-out runs 102..198, level 2 slides in 199..295.
        {"during the slide-out", 150, 100, 0, 296 + 120, 1},
        // An ordinary death in frames 101..220 is not restarted by Escape.
        {"during a death", 150, 0, 100, 101 + 120, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameState();
        frames.clear();
        gameOverFrame = 0;
        headless.soundsPlayed.clear();
        script = [&](int n) {
            if (n == c.escapeAfter) headless.tap(KEY_ESCAPE);
            if (n == c.clearAfter) clearEggs();
            if (n == c.killAfter) game.alive = 0;
        };
        run();

        EXPECT_EQ(gameOverFrame, c.gameOverAt);
        EXPECT_EQ(game.lives, -1);
        EXPECT_EQ(frame(c.gameOverAt - 1).deathFrames, 120);
        EXPECT_EQ(frame(c.gameOverAt - 1).fieldBottom, 448) << "no slide-out after Escape";
        EXPECT_EQ(headless.countSound("booom.ogg"), c.booms);
    }
}

TEST_F(LevelLoopTest, BonusesAppearOnlyWithinThirtySecondsOfTheFirstArrow) {
    const int arrowAfter = FIRST_PLAY_FRAME + 50;  // no bonus while the level waits for its first arrow
    const int framesPastTheWindow = 600;
    std::set<TObject*> previous;
    std::vector<int> spawnedAtMs;  // milliseconds since the first arrow
    int spawnedBeforeStart = 0;
    int lastWindowFrame = 0;
    script = [&](int n) {
        if (n == SLIDE_FRAMES) game.actors.clear();  // no baddie to end the level early
        if (n == arrowAfter) headless.press(KEY_LEFT);
        if (n == arrowAfter + 1) headless.release(KEY_LEFT);
        if (n <= SLIDE_FRAMES) return;
        std::set<TObject*> now;
        for (const auto& actor : game.actors) {
            now.insert(actor.get());
            if (previous.count(actor.get()) != 0) continue;
            if (game.started != 0) spawnedAtMs.push_back(millisecs() - game.levelClock);
            else spawnedBeforeStart += 1;
        }
        previous = now;
        // Once a bonus has come, skip to the last frame of the window and watch the frames after it.
        if (lastWindowFrame == 0 && !spawnedAtMs.empty()) {
            headless.clock = std::uint32_t(game.levelClock + 30000 - 2 * 20);
            lastWindowFrame = n + 1;
        }
        if (lastWindowFrame != 0 && n == lastWindowFrame + framesPastTheWindow) throw StopRun{};
    };
    run(5000);

    EXPECT_EQ(frame(arrowAfter + 1).levelClock, arrowAfter * 20) << "set at the first arrow";
    EXPECT_EQ(spawnedBeforeStart, 0);
    ASSERT_FALSE(spawnedAtMs.empty());
    EXPECT_EQ(int(frames.size()), lastWindowFrame + framesPastTheWindow);
    for (int ms : spawnedAtMs) EXPECT_LT(ms, 30000);

    // The window's edge, met by a hit of the one-in-200 draw: 29 999 ms after the first arrow is still
    // inside it, 30 000 is not, also when the 32-bit clock wraps round in between.
    struct Edge {
        const char* name;
        std::uint32_t arrowClock;  // the clock when the first arrow is read
        int msAtDraw;              // since the first arrow, when the hit is drawn
        bool spawns;
    };
    const Edge edges[] = {
        {"last millisecond", 5000, 29999, true},
        {"window over", 5000, 30000, false},
        {"last millisecond across the wrap", 0xFFFFFFFFu - 9999, 29999, true},
        {"window over across the wrap", 0xFFFFFFFFu - 9999, 30000, false},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.name);
        resetGameState();
        frames.clear();
        int actorsBefore = 0;
        bool spawned = false;
        script = [&](int n) {
            if (n == SLIDE_FRAMES) game.actors.clear();
            if (n == arrowAfter) {
                headless.press(KEY_LEFT);
                headless.clock = e.arrowClock - HeadlessBackend::FRAME_MS;
            }
            if (n == arrowAfter + 1) {
                headless.release(KEY_LEFT);
                headless.clock = std::uint32_t(game.levelClock) + std::uint32_t(e.msAtDraw) - HeadlessBackend::FRAME_MS;
                seedForABonusHit();
                actorsBefore = game.actors.size();
            }
            if (n == arrowAfter + 2) {
                spawned = game.actors.size() > actorsBefore;
                throw StopRun{};
            }
        };
        run();
        EXPECT_EQ(game.levelClock, int(e.arrowClock));
        EXPECT_EQ(spawned, e.spawns);
    }
}
