// The boards' calendar: weeks start on Monday at 00:00 UTC; times are shown in ISO 8601, UTC.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t MS_PER_DAY = 86'400'000;

// The Monday 00:00 UTC on or before nowMs (milliseconds since 1970-01-01, a Thursday).
std::int64_t weekStartMs(std::int64_t nowMs);
// "2026-12-17T09:30:00Z" (seconds; the milliseconds are dropped).
std::string isoTime(std::int64_t ms);
