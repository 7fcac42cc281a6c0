// Per-address rate limits: each address has a bucket of `burst` requests that refills at `perMinute`.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

struct RateLimit {
    int perMinute = 30;
    int burst = 10;
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : limit_(limit) {}
    // True when the address may go on; otherwise retryAfterSeconds says when it may.
    bool allow(const std::string& address, std::int64_t nowMs, int& retryAfterSeconds);

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t updatedMs = 0;
    };
    void forgetFullBuckets(std::int64_t nowMs);

    RateLimit limit_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};
