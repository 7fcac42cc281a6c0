// Tests of start-up work run side by side: both pieces run, at the same time, and both are done on return.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sdl/alongside.h"

namespace {
// Waits up to two seconds for the flag.
bool waitFor(const std::atomic<bool>& flag) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(RunAlongsideTest, BothRunAtOnceAndAreDoneOnReturn) {
    std::atomic<bool> backgroundStarted = false, backgroundDone = false, foregroundSawIt = false;
    std::thread::id backgroundThread;
    runAlongside(
        [&] {
            backgroundThread = std::this_thread::get_id();
            backgroundStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));  // still busy when the foreground ends
            backgroundDone = true;
        },
        [&] { foregroundSawIt = waitFor(backgroundStarted); });
    EXPECT_TRUE(foregroundSawIt) << "the background work did not run while the foreground work ran";
    EXPECT_TRUE(backgroundDone) << "returned before the background work was done";
    EXPECT_NE(backgroundThread, std::this_thread::get_id());
}
}  // namespace
