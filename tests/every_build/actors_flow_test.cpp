// Flow tests of the actors inside whole games on the headless backend: a baddie's catch and the placement traces.
#include <functional>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "engine/keyboard.h"
#include "playfield/grid.h"
#include "shell/game_state.h"
#include "shell/level_loop.h"
#include "test_support.h"

namespace {
// The catch test ties these together: the duck is first steered after frame 97 and caught in frame
// 98, and the restart comes 120 + 97 + 1 frames later.
constexpr int SLIDE_FRAMES = 97;
constexpr int DEATH_FRAMES = 120;

class ActorsFlowTest : public GameTest {
protected:
    // Runs after frame n (counted from 1) is presented.
    std::function<void(int n)> script = [](int) {};

    void SetUp() override {
        GameTest::SetUp();
        // Counts presented frames from 1 and hands each to the script; the throw at 2000 ends a
        // run whose script never stops it.
        headless.everyFrame = [this](HeadlessBackend&, const Canvas&) {
            frameNumber += 1;
            if (frameNumber >= 2000) throw StopRun{};
            script(frameNumber);
        };
    }

    // playGame does not return on its own here; StopRun from the frame hook unwinds out of it and
    // is swallowed, other exceptions pass on.
    void run() {
        try {
            playGame();
        } catch (const StopRun&) {
        }
    }

    // Puts the duck beside the first baddie and holds the arrow that walks it into the baddie's cell.
    int walkDuckIntoFirstBaddie() {
        TObject* baddie = game.actors.at(0);
        // The duck goes left of the baddie unless the baddie is in column 1: a baddie at (1,4)
        // puts the duck at (2,4) and holds KEY_LEFT.
        int side = baddie->x > 1 ? -1 : 1;
        game.duckCol = baddie->x + side;
        game.duckRow = baddie->y;
        // Clears whatever the duck's new cell held before the duck stands on it.
        game.grid[game.duckCol][game.duckRow] = CELL_EMPTY;
        int key = side < 0 ? KEY_RIGHT : KEY_LEFT;
        // The key stays held until the caller releases the returned code.
        headless.press(key);
        return key;
    }

    static std::vector<std::string> baddieCells() {
        std::vector<std::string> cells;
        // Same "x,y" form as the trace lines, so the two compare directly.
        for (const auto& actor : game.actors) cells.push_back(std::to_string(actor->x) + "," + std::to_string(actor->y));
        return cells;
    }

    int frameNumber = 0;
};

TEST_F(ActorsFlowTest, ABaddieCatchesTheDuckAndTheLevelStartsAgainWithALifeFewer) {
    // The walk begins after frame 97, so the step and the catch both fall in frame 98.
    const int catchFrame = SLIDE_FRAMES + 1;
    int heldKey = 0, baddieTimer = 0, restartFrame = 0;
    int aliveAfterCatch = -1;
    std::string caughtAt;
    script = [&](int n) {
        if (n == SLIDE_FRAMES) heldKey = walkDuckIntoFirstBaddie();
        if (n == catchFrame) {
            headless.release(heldKey);
            aliveAfterCatch = game.alive;
            caughtAt = std::to_string(game.duckCol) + "," + std::to_string(game.duckRow);
            // Snapshot compared 120 frames later: no baddie update runs while alive is 0.
            baddieTimer = game.actors.at(0)->timer;
        }
        if (n == catchFrame + DEATH_FRAMES) {
            EXPECT_EQ(game.actors.at(0)->timer, baddieTimer) << "no update while the duck is dying";
        }
        // Level 1 places one baddie and traces one line, so a second line means the restart has
        // placed its baddie.
        if (headless.lines.size() == 2) {  // the next level start has placed its baddie
            restartFrame = n;
            throw StopRun{};
        }
    };
    run();

    EXPECT_EQ(aliveAfterCatch, 0) << "caught in the frame the duck stepped into the baddie's cell";
    EXPECT_EQ(caughtAt, headless.lines.at(0)) << "on the baddie's placed cell";
    EXPECT_EQ(headless.countSound("booom.ogg"), 1);
    // 98 + 120 + 97 + 1 = 316.
    EXPECT_EQ(restartFrame, catchFrame + DEATH_FRAMES + SLIDE_FRAMES + 1) << "death frames, slide-out, new slide-in";
    EXPECT_EQ(game.lives, 2);
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.alive, 1);
    EXPECT_EQ(game.started, 0);
    // Only the baddie of the restarted level is left on the list.
    EXPECT_EQ(game.actors.size(), 1);
}

TEST_F(ActorsFlowTest, EachLevelStartTracesEveryBaddieItPlacesOnce) {
    struct LevelStart {
        int firstFrame, level, lives;
        std::vector<std::string> traced, placed;
    };
    std::vector<LevelStart> starts;
    std::size_t linesSeen = 0;
    int heldKey = 0;
    script = [&](int n) {
        // New trace lines mark a level start; they are paired with the baddies on the list in that
        // same frame.
        if (headless.lines.size() > linesSeen) {
            std::vector<std::string> traced(headless.lines.begin() + long(linesSeen), headless.lines.end());
            linesSeen = headless.lines.size();
            starts.push_back({n, game.level, game.lives, traced, baddieCells()});
            // The three starts are level 1, level 2, and level 2 again after the loss.
            if (starts.size() == 3) throw StopRun{};
        }
        // The current level's last slide-in frame: a start at frame 1 gives 97.
        int lastSlideFrame = starts.back().firstFrame + SLIDE_FRAMES - 1;
        if (starts.size() == 1 && n == lastSlideFrame) {
            // Level 1 is cleared at once.
            for (int x = 1; x <= FIELD_COLUMNS; ++x) {
                for (int y = 1; y <= FIELD_ROWS; ++y) {
                    // Taking every egg off the field ends level 1 as its slide-in finishes.
                    if (isEgg(game.grid[x][y])) game.grid[x][y] = CELL_EMPTY;
                }
            }
        }
        // Level 2 is lost to a baddie.
        if (starts.size() == 2 && n == lastSlideFrame) heldKey = walkDuckIntoFirstBaddie();
        // Released one frame later, as in the catch test.
        if (starts.size() == 2 && n == lastSlideFrame + 1) headless.release(heldKey);
    };
    run();

    ASSERT_EQ(starts.size(), 3u);
    // Level 1 with 3 lives and 1 baddie, level 2 with 3 lives and 2 baddies, then level 2 again
    // with 2 lives and 2 baddies.
    const int levels[] = {1, 2, 2}, lives[] = {3, 3, 2}, baddies[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "level start " << i + 1);
        EXPECT_EQ(starts[i].level, levels[i]);
        EXPECT_EQ(starts[i].lives, lives[i]);
        EXPECT_EQ(int(starts[i].traced.size()), baddies[i]);
        // Traced and placed cells must match in order, one line per baddie.
        EXPECT_EQ(starts[i].traced, starts[i].placed);
    }
}
}  // namespace
