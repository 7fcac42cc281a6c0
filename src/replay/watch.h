// Watching a recorded game in the window, exactly as it was played.
#pragma once

#include <string>
#include <vector>

#include "engine/backend.h"
#include "replay/replay_format.h"

constexpr int KEY_FASTER = 32;  // Space: twice as fast, up to 8 times, then the game's own pace again

// Verifies the file, then plays it on the viewer at its own pace with its pictures and sounds. Escape
// ends the watching; the viewer's keys never reach the recorded game. A file that does not verify is not
// shown: the verdict says why, in one line.
ReplayVerdict watchReplay(const std::string& bytes, Backend& viewer);

// Watches the first of the files that verifies; each one before it is said in one line on standard error.
// False when none could be watched.
bool watchFirstGood(const std::vector<std::string>& files, Backend& viewer);
