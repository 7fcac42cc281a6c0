// The request log's lines, written out by a thread of their own: a request never waits for the log's file
// or pipe (a file system's journal commit can hold a write for tens of milliseconds).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class RequestLog {
public:
    // Lines go to fd in the order they were added. At most heldBytes wait at once; lines beyond that are
    // dropped, and how many is said in a line of its own once the log catches up.
    explicit RequestLog(int fd, std::size_t heldBytes = 1024 * 1024);
    // Writes out every line still held, then stops.
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Takes one whole line, ending in a newline.
    void add(std::string_view line);

private:
    void writeOut();

    const int fd_;
    const std::size_t heldBytes_;
    std::mutex mutex_;
    std::condition_variable added_;
    std::string held_;
    std::uint64_t dropped_ = 0;
    bool stopping_ = false;
    std::thread writer_;
};
