// The request log: lines from many threads come out whole and each once, all of them by the time the log
// is closed; a log whose pipe is stuck never holds a request up, and says how many lines it had to drop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scoreboard/request_log.h"

namespace {
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::string readFrom(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(got));
    return text;
}
}  // namespace

TEST(RequestLogTest, LinesFromManyThreadsArriveWholeAndOnceByTheTimeItCloses) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    constexpr int THREADS = 8, LINES = 2000;
    {
        RequestLog log(fileno(file));
        std::vector<std::thread> requests;
        for (int t = 0; t < THREADS; ++t) {
            requests.emplace_back([&log, t] {
                for (int n = 0; n < LINES; ++n) log.add("thread " + std::to_string(t) + " line " + std::to_string(n) + "\n");
            });
        }
        for (std::thread& request : requests) request.join();
    }
    ::lseek(fileno(file), 0, SEEK_SET);
    std::vector<std::string> lines = linesOf(readFrom(fileno(file)));
    std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(lines.size(), std::size_t(THREADS * LINES));
    EXPECT_EQ(distinct.size(), lines.size());
    EXPECT_EQ(distinct.count("thread 7 line 1999"), 1u);
    std::fclose(file);
}

TEST(RequestLogTest, AStuckPipeNeverHoldsARequestAndTheLogSaysHowManyLinesItDropped) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The pipe is filled first, so that the log's writer is stuck until the reader starts.
    ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
    const std::string filler = std::string(4095, 'x') + "\n";
    while (::write(pipeEnds[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(pipeEnds[1], F_SETFL, 0);

    constexpr int ADDED = 26, HELD = 10;
    const std::string line = std::string(99, 'r') + "\n";
    std::string text;
    std::thread reader;
    {
        RequestLog log(pipeEnds[1], HELD * line.size());
        for (int n = 0; n < ADDED; ++n) log.add(line);  // returns at once, though nothing can be written
        reader = std::thread([&] { text = readFrom(pipeEnds[0]); });
    }
    ::close(pipeEnds[1]);
    reader.join();
    ::close(pipeEnds[0]);

    int written = 0, dropped = 0;
    for (const std::string& shown : linesOf(text)) {
        if (shown == line.substr(0, line.size() - 1)) written++;
        std::sscanf(shown.c_str(), "plinx-scoreboard: %d request log lines were dropped", &dropped);
    }
    // The writer may have taken the first line before the pipe stopped it, so one more may be kept.
    EXPECT_GE(written, HELD);
    EXPECT_LE(written, HELD + 1);
    EXPECT_EQ(written + dropped, ADDED);
}
