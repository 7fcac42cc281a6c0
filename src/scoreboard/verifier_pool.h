// Verification off the request threads: a fixed number of verifier threads and a bounded queue. A full
// queue refuses at once (the caller answers 503 with Retry-After) instead of letting work pile up.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scoreboard/verifier.h"

class VerifierPool {
public:
    using MakeVerifier = std::function<std::unique_ptr<RunVerifier>()>;

    // `workers` threads, each with its own verifier from makeVerifier; at most queueLimit replays wait.
    VerifierPool(int workers, int queueLimit, MakeVerifier makeVerifier);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // The verdict to come, or nullopt when the queue is full.
    std::optional<std::future<Verdict>> submit(std::string replay);
    int waiting() const;

private:
    struct Job {
        std::string replay;
        std::promise<Verdict> verdict;
    };
    void work(RunVerifier& verifier);

    int queueLimit_;
    mutable std::mutex mutex_;
    std::condition_variable jobArrived_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
