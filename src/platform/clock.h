// The millisecond clock and the line output of the game's traces.
#pragma once

#include <string>

// Milliseconds from the backend's clock, as a 32-bit count that wraps.
int millisecs();

// One line on standard output (a diagnostic trace).
void printLine(const std::string& line);
