// Tests of the actor list: the order of the actor pass, removal during a pass and the flags that gate updates.
#include <memory>
#include <string>
#include <vector>

#include "actors/actor_list.h"
#include "shell/game_state.h"
#include "test_support.h"

namespace {
// A stand-in actor that writes what happens to it into a shared log.
class Probe : public TObject {
public:
    // The log is held by reference; every event, the destruction included, appends a line to it.
    Probe(std::string name, std::vector<std::string>& log, bool leavesOnUpdate = false)
        : name(std::move(name)), log(log), leavesOnUpdate(leavesOnUpdate) {}
    // Logging on destruction shows exactly when the list releases an actor.
    ~Probe() override { log.push_back("gone " + name); }

    void draw() override { log.push_back("draw " + name); }
    void update() override {
        log.push_back("update " + name);
        if (!leavesOnUpdate) return;
        // The expected log shows the destructor runs only after this update returns.
        game.actors.remove(this);
        // Still alive here, yet no longer found on its cell.
        log.push_back(name + (actorAt(x, y) ? " still found" : " left"));
    }

    std::string name;
    std::vector<std::string>& log;
    bool leavesOnUpdate;
};

class ActorListTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Updates run only while both are 1, as the gating test shows, so passes here update by
        // default.
        game.started = 1;
        game.alive = 1;
    }
    void add(const std::string& name, int cell, bool leavesOnUpdate = false) {
        auto probe = std::make_unique<Probe>(name, log, leavesOnUpdate);
        // Each probe gets its own column on row 1, so cell lookups never confuse two probes.
        probe->x = cell;
        probe->y = 1;
        game.actors.append(std::move(probe));
    }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(ActorListTest, ActorsLeavingDuringThePassAreReleasedAfterTheirUpdateAndSkipNoOne) {
    add("A", 1, true);
    add("B", 2);
    add("C", 3, true);
    add("D", 4);

    game.actors.runPass();
    // Each actor is drawn then updated before the next; A and C leave mid-pass, yet B and D still
    // get their turns.
    EXPECT_EQ(log, (Log{"draw A", "update A", "A left", "gone A", "draw B", "update B", "draw C", "update C", "C left",
                        "gone C", "draw D", "update D"}));

    log.clear();
    game.actors.runPass();
    // The removed actors take no part in the next pass.
    EXPECT_EQ(log, (Log{"draw B", "update B", "draw D", "update D"}));
}

TEST_F(ActorListTest, UpdatesRunOnlyWhilePlayHasStartedAndTheDuckLives) {
    struct Case {
        int started, alive;
        Log expected;
    };
    const Case cases[] = {
        {1, 1, {"draw A", "update A", "draw B", "update B"}},
        {0, 1, {"draw A", "draw B"}},
        {1, 0, {"draw A", "draw B"}},
    };
    add("A", 1);
    add("B", 2);
    // The same two probes serve every case; only the two flags change between passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "started " << c.started << ", alive " << c.alive);
        game.started = c.started;
        game.alive = c.alive;
        log.clear();
        game.actors.runPass();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(ActorListTest, SlideFramesDrawEveryActorAndUpdateNone) {
    add("A", 1);
    add("B", 2);
    // started and alive are both 1 here, so the missing updates come from drawAll itself and not
    // from the gates.
    game.actors.drawAll();
    EXPECT_EQ(log, (Log{"draw A", "draw B"}));
}

}  // namespace
