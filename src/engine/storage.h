// Keeping the game's files: where they are not simply on a disk (the browser), the platform must be told.
#pragma once

// Called after the game has replaced a file (the high-score table), so the platform keeps the change.
void persistFiles();
