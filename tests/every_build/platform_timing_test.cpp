// Pacing at 50 frames per second, the random source and the sound mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "engine/pacing.h"
#include "engine/random.h"
#include "engine/sound.h"

TEST(FrameSchedule, EarlyFlipsWaitLateFlipsMoveTheSchedule) {
    struct Flip {
        double at;
        double waitUntil;
        double shownLate = 0.0;  // how long after its due moment the frame was shown
    };
    const Flip flips[] = {
        {1000.0, 1000.0},  // the first frame shows at once
        {1005.0, 1020.0},  // early: wait for its due time
        {1021.0, 1040.0},  // due 20 ms after the previous due time, not after the previous flip
        {1047.0, 1060.0},
        {1085.0, 1085.0},  // late (due at 1080): shown now, and the schedule restarts here
        {1090.0, 1105.0},
        {1300.0, 1300.0},  // a long stall skips no frame: the next is simply due 20 ms later
        {1301.0, 1320.0},
        {1320.5, 1340.0, 6.0},  // in time, but the wait woke late: shown at 1346, a late flip
        {1350.0, 1366.0, 0.5},  // shown within a millisecond: in time, the schedule stays
        {1370.0, 1386.0},
    };
    FrameSchedule schedule;
    for (const Flip& flip : flips) {
        EXPECT_DOUBLE_EQ(schedule.flipAt(flip.at), flip.waitUntil) << flip.at;
        schedule.shownAt(flip.waitUntil + flip.shownLate);
    }
}

TEST(WorkBetweenFrames, StepsRunInTheRoomFramesLeaveAndAStepThatRunsLateMakesALateFlip) {
    double clock = 0.0;
    int stepsDone = 0;
    std::vector<std::function<void()>> steps;
    for (double cost : {5.0, 30.0, 3.0}) steps.push_back([&clock, &stepsDone, cost] {
        clock += cost;
        ++stepsDone;
    });
    WorkBetweenFrames work;
    work.give(std::move(steps));
    struct Flip {
        double at;
        double waitUntil;
        int stepsDone;
    };
    const Flip flips[] = {
        {1000.0, 1000.0, 0},  // the first frame shows at once, before any step
        {1002.0, 1020.0, 1},  // a 5 ms step in the 18 ms left
        {1021.0, 1051.0, 2},  // a 30 ms step runs past the due time (1040): a late flip, shown when it ends
        {1065.0, 1071.0, 2},  // due a whole frame after it; 6 ms left: no room for a step
        {1072.0, 1091.0, 3},
        {1092.0, 1111.0, 3},  // nothing left to do
    };
    FrameSchedule schedule;
    for (const Flip& flip : flips) {
        clock = std::max(clock, flip.at);
        EXPECT_DOUBLE_EQ(work.flipAt(schedule, [&clock] { return clock; }), flip.waitUntil) << flip.at;
        EXPECT_EQ(stepsDone, flip.stepsDone) << flip.at;
    }
}

TEST(SpinMargin, FollowsTheLatestWakeOfTheLastFiveSecondsWithinBounds) {
    struct Case {
        const char* what;
        std::vector<double> wakes;  // how late each sleep woke, oldest first
        double margin;
    };
    // One wake 4 ms late, then onTime good ones (the margin remembers 250 wakes, 5 s of frames).
    const auto lateThenOnTime = [](int onTime) {
        std::vector<double> wakes{4.0};
        wakes.resize(std::size_t(onTime) + 1, 0.2);
        return wakes;
    };
    const Case cases[] = {
        {"no wake yet", {}, 1.0},
        {"timers that keep time", {0.1, 0.3, -0.4, 0.2}, 1.0},
        {"one wake 3 ms late among good ones", {0.2, 3.0, 0.1, 0.4}, 3.5},
        {"the latest counts, not the last", {2.0, 4.0, 1.0}, 4.5},
        {"a stall is beyond any spin", {0.3, 40.0}, 6.0},
        {"a late wake 249 wakes ago still counts", lateThenOnTime(249), 4.5},
        {"a late wake 250 wakes ago is forgotten", lateThenOnTime(250), 1.0},
    };
    for (const Case& c : cases) {
        SpinMargin margin;
        for (double lateness : c.wakes) margin.wokeLate(lateness);
        EXPECT_DOUBLE_EQ(margin.ms(), c.margin) << c.what;
    }
}

namespace {
// A system whose sleeps wake a set time late; each look at the clock while spinning takes 0.01 ms.
struct FakeTimer {
    double now = 1000.0;
    double wakesLateBy = 0.0;
    int shortestSleep = 1;
    int sleeps = 0;

    double nowMs() { return now += 0.01; }
    void sleepMs(int ms) {
        now += ms + wakesLateBy;
        sleeps += 1;
    }
    int shortestSleepMs() const { return shortestSleep; }
};
}  // namespace

// Every frame but the first, which comes before any wake was seen, meets its moment while the sleeps wake
// no later than the margin's bound; later still, frames come late, but never early.
TEST(FrameMoment, LateWakesTeachTheMarginSoTheFramesAfterThemAreOnTime) {
    struct Case {
        const char* what;
        double wakesLateBy;
        bool onTime;
    };
    const Case cases[] = {
        {"timers that keep time", 0.0, true},
        {"sleeps that wake 3 ms late", 3.0, true},
        {"sleeps that wake 5 ms late", 5.0, true},
        {"sleeps that wake 8 ms late", 8.0, false},
    };
    constexpr int FRAMES = 5;
    for (const Case& c : cases) {
        FakeTimer timer{.wakesLateBy = c.wakesLateBy};
        SpinMargin margin;
        for (int frame = 0; frame < FRAMES; ++frame) {
            const double due = timer.now + 15.0;
            EXPECT_TRUE(waitForFrameMoment(due, timer, margin)) << c.what;
            EXPECT_GE(timer.now, due) << c.what << ": a frame is never shown before its moment";
            if (frame > 0) {
                EXPECT_EQ(timer.now - due <= 0.02, c.onTime) << c.what << ", frame " << frame;
            }
        }
        EXPECT_EQ(timer.sleeps, FRAMES) << c.what << ": one sleep a frame, and a short spin";
    }
}

TEST(FrameMoment, AWaitTooShortToSleepSpins) {
    struct Case {
        double wait;
        int shortestSleep;
        bool slept;
    };
    const Case cases[] = {
        {5.5, 4, true},   // 4 ms of sleep, then 1.5 ms of spin
        {4.5, 4, false},  // a 3 ms sleep is shorter than a browser's shortest
        {2.5, 1, true},
        {1.5, 1, false},
        {-3.0, 1, false},  // already late
    };
    for (const Case& c : cases) {
        FakeTimer timer{.shortestSleep = c.shortestSleep};
        SpinMargin margin;
        const double due = timer.now + c.wait;
        EXPECT_EQ(waitForFrameMoment(due, timer, margin), c.slept) << c.wait;
        EXPECT_GE(timer.now, due) << c.wait;
        EXPECT_LE(timer.now, std::max(due, 1000.0) + 0.02) << c.wait;
    }
}

TEST(VsyncProof, ThreeFlipsTwentyMillisecondsApartProveA50HzDisplay) {
    VsyncProof proof;
    for (double t : {0.0, 20.4, 40.0, 59.5}) proof.flipSeenAt(t);
    EXPECT_EQ(proof.verdict(), VsyncProof::PROVEN);
}

TEST(VsyncProof, A60HzOrIrregularDisplayIsRefutedAfterOneSecond) {
    VsyncProof sixty;
    double t = 0.0;
    while (t <= 1020.0) {
        sixty.flipSeenAt(t);
        t += 1000.0 / 60.0;
    }
    EXPECT_EQ(sixty.verdict(), VsyncProof::REFUTED);

    VsyncProof broken;  // two good intervals, then a bad one, over and over
    const double gaps[] = {20.0, 20.0, 25.0};
    t = 0.0;
    for (int i = 0; t <= 1100.0; ++i) {
        broken.flipSeenAt(t);
        t += gaps[i % 3];
    }
    EXPECT_EQ(broken.verdict(), VsyncProof::REFUTED);
}

TEST(Random, DrawsStayInRangeWhicheverBoundIsLargerAndCoverIt) {
    seedRandom(7);
    std::map<int, int> seen;
    for (int i = 0; i < 6000; ++i) {
        int value = rnd(6, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen[value] += 1;
    }
    for (int face = 1; face <= 6; ++face) EXPECT_NEAR(seen[face], 1000, 150) << face;
    EXPECT_EQ(rnd(5, 5), 5);
}

TEST(Random, TheSameSeedGivesTheSameGame) {
    seedRandom(1234);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(rnd(1, 200));
    seedRandom(1234);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rnd(1, 200), first[i]);
}

namespace {
Sound constantSound(const char* name, std::int16_t value, int length) {
    return Sound{name, std::make_shared<std::vector<std::int16_t>>(length, value)};
}
}  // namespace

TEST(Mixer, VoicesSumSaturateAndEnd) {
    Mixer mix;
    mix.start(constantSound("a", 1000, 4));
    mix.start(constantSound("b", 2000, 2));
    std::int16_t out[8];
    mix.mix(out, 3, 2);
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[1], 3000) << "centred: the same on both channels";
    EXPECT_EQ(out[4], 1000) << "the shorter voice has ended";
    EXPECT_EQ(mix.voiceCount(), 1);
    mix.mix(out, 2, 1);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(mix.voiceCount(), 0);

    for (int i = 0; i < 20; ++i) mix.start(constantSound("loud", 30000, 1));
    for (int i = 0; i < 20; ++i) mix.start(constantSound("quiet", -30000, 2));
    mix.mix(out, 2, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -32768) << "many voices saturate instead of wrapping";
}
