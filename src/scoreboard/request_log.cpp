/*
 * Hands log lines from request threads to one writer thread through a byte buffer and a drop
 * count, both under one mutex. add appends a line or counts it as dropped. writeOut swaps the
 * whole buffer out and writes it with the lock released. The constructor starts the writer; the
 * destructor sets the stop flag and joins it, so lines added before then are written first.
 */
#include "scoreboard/request_log.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {
// Writes all of text, or as much as fd takes before it fails (a closed pipe: the rest is lost).
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += std::size_t(written);
        } else if (!(written < 0 && errno == EINTR)) {
            return;
        }
    }
}
}  // namespace

// writer_ is declared last, so the fields the thread reads at once are already set when it starts
// here.
RequestLog::RequestLog(int fd, std::size_t heldBytes) : fd_(fd), heldBytes_(heldBytes) {
    writer_ = std::thread([this] { writeOut(); });
}

RequestLog::~RequestLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    added_.notify_one();
    writer_.join();
}

void RequestLog::add(std::string_view line) {
    bool wasEmpty;
    {
        std::lock_guard lock(mutex_);
        // Only a change from nothing waiting wakes the writer; while anything is held, the writer
        // is awake or will see it under the lock before sleeping.
        wasEmpty = held_.empty() && dropped_ == 0;
        if (held_.size() + line.size() > heldBytes_) {
            dropped_++;
        } else {
            held_.append(line);
        }
    }
    if (wasEmpty) added_.notify_one();
}

void RequestLog::writeOut() {
    std::string batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        added_.wait(lock, [this] { return !held_.empty() || dropped_ > 0 || stopping_; });
        if (held_.empty() && dropped_ == 0) return;  // stopping, and all written
        batch.swap(held_);
        std::uint64_t dropped = std::exchange(dropped_, 0);
        lock.unlock();
        if (dropped > 0) {
            batch += "plinx-scoreboard: " + std::to_string(dropped) +
                     " request log lines were dropped: they came faster than they could be written\n";
        }
        writeAll(fd_, batch);
        batch.clear();  // keeps its room for the next swap
        lock.lock();
    }
}
