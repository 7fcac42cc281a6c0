// Verification off the request threads: fixed verifier threads and a bounded queue.
#include "scoreboard/verifier_pool.h"

// Each worker gets its own verifier, held by a shared_ptr captured in the thread's lambda so that
// it lives as long as the thread. work() calls prepare() on that same thread before taking any
// job.
VerifierPool::VerifierPool(int workers, int queueLimit, MakeVerifier makeVerifier) : queueLimit_(queueLimit) {
    for (int n = 0; n < workers; ++n) {
        std::shared_ptr<RunVerifier> verifier = makeVerifier();
        threads_.emplace_back([this, verifier] { work(*verifier); });
    }
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock so that a worker can never miss it between checking its
        // wait predicate and going to sleep.
        stopping_ = true;
    }
    jobArrived_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::optional<std::future<Verdict>> VerifierPool::submit(std::string replay) {
    std::lock_guard lock(mutex_);
    // With queueLimit 4 and four replays already waiting, a fifth is refused. Once the pool is
    // stopping, every submit is refused.
    if (int(queue_.size()) >= queueLimit_ || stopping_) return std::nullopt;
    queue_.push_back(Job{std::move(replay), {}});
    auto verdict = queue_.back().verdict.get_future();
    jobArrived_.notify_one();
    return verdict;
}

int VerifierPool::waiting() const {
    std::lock_guard lock(mutex_);
    return int(queue_.size());
}

void VerifierPool::work(RunVerifier& verifier) {
    verifier.prepare();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobArrived_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // A worker returns only when stopping and the queue is empty, so replays queued before
            // shutdown still get their verdicts before join returns.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // verify runs outside the lock, so other workers and submit keep going. An exception from
        // it reaches the caller through the future's get() instead of ending the worker thread.
        try {
            job.verdict.set_value(verifier.verify(job.replay));
        } catch (...) {
            job.verdict.set_exception(std::current_exception());
        }
    }
}
