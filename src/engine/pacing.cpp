// The 50-frames-per-second schedule, the work between frames, the wait for a frame's moment and the 50 Hz
// display proof.
#include "engine/pacing.h"

#include <algorithm>
#include <cmath>

double FrameSchedule::flipAt(double now) {
    dueTime = dueFor(now);
    started = true;
    return dueTime;
}

void FrameSchedule::shownAt(double now) {
    // Within a millisecond is in time: moving the schedule for less would only let it drift.
    constexpr double IN_TIME_MS = 1.0;
    if (started && now - dueTime > IN_TIME_MS) dueTime = now;
}

double FrameSchedule::dueFor(double now) const {
    if (!started) return now;
    // Late: the schedule starts again from here, nothing is skipped.
    return std::max(dueTime + FRAME_PERIOD_MS, now);
}

void WorkBetweenFrames::give(std::vector<std::function<void()>> given) {
    steps = std::move(given);
    done = 0;
}

// The step comes before the due time is fixed: one that runs long makes the flip late, and a late flip
// moves the schedule. Fixed first, the due time would stay behind and the next frame follow at once.
double WorkBetweenFrames::flipAt(FrameSchedule& schedule, const Clock& now) {
    double start = now();
    if (done < steps.size() && schedule.dueFor(start) - start >= ROOM_FOR_A_STEP_MS) steps[done++]();
    return schedule.flipAt(now());
}

void WorkBetweenFrames::finish() {
    while (done < steps.size()) steps[done++]();
    steps.clear();
    done = 0;
}

double SpinMargin::ms() const {
    double latest = *std::max_element(recent.begin(), recent.end());
    return std::clamp(latest + SLACK_MS, LEAST_MS, MOST_MS);
}

void SpinMargin::wokeLate(double lateness) {
    recent[std::size_t(next)] = lateness;
    next = (next + 1) % WAKES_KEPT;
}

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

VsyncProof::Verdict VsyncProof::flipSeenAt(double now) {
    if (state != TRYING) return state;
    if (!haveFirst) {
        haveFirst = true;
        firstTime = lastTime = now;
        return state;
    }
    double interval = now - lastTime;
    lastTime = now;
    goodIntervals = std::fabs(interval - FRAME_PERIOD_MS) <= TOLERANCE_MS ? goodIntervals + 1 : 0;
    if (goodIntervals >= FLIPS_NEEDED) {
        state = PROVEN;
    } else if (now - firstTime > TRIAL_MS) {
        state = REFUTED;
    }
    return state;
}
