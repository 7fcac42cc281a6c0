// The boards' calendar.
#include "scoreboard/board_time.h"

#include <ctime>

namespace {
// 1970-01-01 was a Thursday: three days after the Monday that began its week.
constexpr std::int64_t DAYS_FROM_MONDAY_TO_EPOCH = 3;

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    // This rounds toward negative infinity: floorDiv(-1, 7) is -1, where -1 / 7 gives 0.
    return (value % divisor < 0) ? quotient - 1 : quotient;
}
}  // namespace

std::int64_t weekStartMs(std::int64_t nowMs) {
    std::int64_t day = floorDiv(nowMs, MS_PER_DAY);
    // Day 0 is a Thursday: floorDiv(3, 7) is 0, so daysSinceMonday is 3 and the week starts on day
    // -3. Day 4 gives 4 - 7 + 3 = 0, a Monday.
    std::int64_t daysSinceMonday = day - 7 * floorDiv(day + DAYS_FROM_MONDAY_TO_EPOCH, 7) + DAYS_FROM_MONDAY_TO_EPOCH;
    return (day - daysSinceMonday) * MS_PER_DAY;
}

std::string isoTime(std::int64_t ms) {
    // Using floorDiv here means times before 1970 also round down to the whole second.
    std::time_t seconds = std::time_t(floorDiv(ms, 1000));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
