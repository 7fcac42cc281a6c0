// The millisecond clock and the line output of the game's traces.
#pragma once

#include <string>

// Milliseconds from the backend's clock, as a 32-bit count that wraps: after 24.9 days of uptime it
// reads negative.
int millisecs();

// The remainder of value by divisor (> 0) in 0..divisor - 1, also for a negative value: the clock
// taken modulo a period, or a count of its steps taken modulo the frames of an animation, keeps
// counting through 0..divisor - 1 while the clock reads negative, where `%` would go negative.
int nonNegativeRemainder(int value, int divisor);

// One line on standard output (a diagnostic trace).
void printLine(const std::string& line);
