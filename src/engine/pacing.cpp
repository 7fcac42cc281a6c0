// The 50-frames-per-second schedule, the wait for a frame's moment and the 50 Hz display proof.
#include "engine/pacing.h"

#include <algorithm>
#include <cmath>

double FrameSchedule::flipAt(double now) {
    if (!started) {
        started = true;
        dueTime = now;
        return now;
    }
    dueTime += FRAME_PERIOD_MS;
    if (now >= dueTime) {
        dueTime = now;  // late: the schedule starts again from here, nothing is skipped
        return now;
    }
    return dueTime;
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
