// Two pieces of start-up work at once: one on a helper thread, one on the calling thread.
#pragma once

#include <functional>

// Runs `background` on a helper thread while `foreground` runs on this one, and returns when both are
// done. Where no thread can be had (a build without threads) it runs `foreground`, then `background`.
void runAlongside(const std::function<void()>& background, const std::function<void()>& foreground);
