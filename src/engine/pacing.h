// Frame pacing at 50 frames per second: the fixed-deadline schedule, work done between frames, the wait
// for a frame's moment, how early to wake where sleeps wake late, and the proof of a 50 Hz display.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <vector>

constexpr double FRAME_PERIOD_MS = 20.0;

// Each frame is due 20 ms after the previous one's due time: an early flip waits until then,
// a late flip moves the schedule to its own moment. No frame is ever skipped.
class FrameSchedule {
public:
    // Called at a flip at time now (ms); returns the moment to wait until before presenting.
    double flipAt(double now);
    // Called once the frame is shown. A frame shown late though its flip came in time (a wait that woke
    // late, a busy browser) is a late flip too: the next frame is due 20 ms after it, not sooner.
    void shownAt(double now);
    // The moment a flip coming at now would be due, without fixing it.
    double dueFor(double now) const;
    double due() const { return dueTime; }

private:
    bool started = false;
    double dueTime = 0.0;
};

// Work done in the time the frames leave (the browser's start-up decoding while the intro plays), a step
// at a flip, begun only with room for it before the frame is due. A step that runs past that moment
// makes a late flip, which moves the schedule like any other: no frame follows it at once.
class WorkBetweenFrames {
public:
    using Clock = std::function<double()>;  // the time in ms

    void give(std::vector<std::function<void()>> steps);
    // At a flip: a step when there is room for one, then the moment to wait until before presenting.
    double flipAt(FrameSchedule& schedule, const Clock& now);
    // Does at once whatever is left.
    void finish();

private:
    static constexpr double ROOM_FOR_A_STEP_MS = 8.0;

    std::vector<std::function<void()>> steps;
    std::size_t done = 0;
};

// Sleeps can wake late (a busy machine, a virtual one, the browser's timers), so a frame wakes early and
// spins to its moment. How early: as late as any of the last 250 wakes (5 s) was, and a little more,
// within bounds; so a machine whose timers keep time spins little, and a busy one enough to keep the
// frames steady.
class SpinMargin {
public:
    double ms() const;
    // Called after each sleep with how late it woke (ms; negative when early).
    void wokeLate(double lateness);

private:
    static constexpr double LEAST_MS = 1.0;
    static constexpr double MOST_MS = 6.0;
    static constexpr double SLACK_MS = 0.5;
    static constexpr int WAKES_KEPT = 250;

    std::array<double, WAKES_KEPT> recent{};
    int next = 0;
};

// The clock and the sleep of the system a backend runs on, as the wait for a frame's moment uses them.
template <class Timer>
concept FrameTimer = requires(Timer timer, int ms) {
    { timer.nowMs() } -> std::convertible_to<double>;  // a steady clock, in ms
    timer.sleepMs(ms);
    // The shortest sleep the system keeps to (a browser holds a timer set from a timer's callback to 4 ms).
    { timer.shortestSleepMs() } -> std::convertible_to<int>;
};

// Tells the processor that this is a wait loop.
void spinPause();

// Waits until the moment due (ms on the timer's clock): sleeps most of the wait, then spins the last
// stretch, the margin's length, so that a late wake does not make a late frame; each wake teaches the
// margin. Says whether it slept (a browser's page handles its events only then).
// The spin never sleeps, not even for zero time: in a virtual machine such a sleep can hand the
// processor back to the host and wake a millisecond or two late.
// A template rather than a virtual call: the browser build can sleep only through direct calls.
template <FrameTimer Timer>
bool waitForFrameMoment(double due, Timer& timer, SpinMargin& margin) {
    const double early = margin.ms();
    bool slept = false;
    for (;;) {
        double now = timer.nowMs();
        double left = due - now;
        if (left <= 0) return slept;
        double sleepMs = std::floor(left - early);
        if (sleepMs >= timer.shortestSleepMs()) {
            timer.sleepMs(int(sleepMs));
            margin.wokeLate(timer.nowMs() - (now + sleepMs));
            slept = true;
        } else {
            spinPause();
        }
    }
}

// Vertical sync paces the game only where the display really refreshes at 50 Hz: three
// consecutive flips each 20 +/- 1 ms apart within the first second prove it.
class VsyncProof {
public:
    enum Verdict { TRYING, PROVEN, REFUTED };

    // Called after each vsynced flip with its time (ms).
    Verdict flipSeenAt(double now);
    Verdict verdict() const { return state; }

private:
    static constexpr double TRIAL_MS = 1000.0;
    static constexpr double TOLERANCE_MS = 1.0;
    static constexpr int FLIPS_NEEDED = 3;

    Verdict state = TRYING;
    bool haveFirst = false;
    double firstTime = 0.0;
    double lastTime = 0.0;
    int goodIntervals = 0;
};
