// Per-address token buckets.
#include "scoreboard/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace {
// Past this many addresses, buckets that have refilled are dropped (they behave as new ones).
constexpr std::size_t TIDY_ABOVE = 10000;
}

bool RateLimiter::allow(const std::string& address, std::int64_t nowMs, int& retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    if (buckets_.size() > TIDY_ABOVE) forgetFullBuckets(nowMs);
    double perMs = limit_.perMinute / 60000.0;
    auto [entry, isNew] = buckets_.try_emplace(address, Bucket{double(limit_.burst), nowMs});
    Bucket& bucket = entry->second;
    // A clock set back (the system's wall clock may be) refills nothing and takes nothing away.
    std::int64_t elapsedMs = std::max<std::int64_t>(0, nowMs - bucket.updatedMs);
    bucket.tokens = std::min(double(limit_.burst), bucket.tokens + double(elapsedMs) * perMs);
    bucket.updatedMs = std::max(bucket.updatedMs, nowMs);
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    retryAfterSeconds = std::max(1, int(std::ceil((1 - bucket.tokens) / perMs / 1000)));
    return false;
}

void RateLimiter::forgetFullBuckets(std::int64_t nowMs) {
    double perMs = limit_.perMinute / 60000.0;
    std::erase_if(buckets_, [&](const auto& entry) {
        return entry.second.tokens + double(nowMs - entry.second.updatedMs) * perMs >= limit_.burst;
    });
}
