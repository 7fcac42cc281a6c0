// The server's bounds: per-address rate limits, the verifier queue's bound, the week's start, and the
// connection limits (headers, body, a slow client, an idle connection).
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <semaphore>
#include <thread>

#include "scoreboard/board_time.h"
#include "scoreboard/http_server.h"
#include "scoreboard/rate_limiter.h"
#include "scoreboard/verifier_pool.h"
#include "scoreboard_test_support.h"

namespace {
using namespace std::chrono_literals;

TEST(RateLimits, AnAddressGetsItsBurstThenWaitsForTheRefill) {
    // Times passed to allow are in milliseconds.
    RateLimiter limiter(RateLimit{60, 3});  // one a second, three at once
    int retryAfter = 0;
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(limiter.allow("10.0.0.1", 0, retryAfter));
    EXPECT_FALSE(limiter.allow("10.0.0.1", 0, retryAfter));
    // With one token per second refilled, the refused request is told to retry after 1 s.
    EXPECT_EQ(retryAfter, 1);
    EXPECT_TRUE(limiter.allow("10.0.0.2", 0, retryAfter));  // another address has its own bucket
    // 1000 ms later exactly one token has refilled: one request passes and the next is refused.
    EXPECT_TRUE(limiter.allow("10.0.0.1", 1000, retryAfter));
    EXPECT_FALSE(limiter.allow("10.0.0.1", 1000, retryAfter));

    // The wall clock set forward and back again gives a full bucket once, not a debt.
    EXPECT_TRUE(limiter.allow("10.0.0.3", 3'600'000, retryAfter));
    // After the clock jumps back from 3,600,000 to 1000, the bucket left at two tokens allows two
    // more and then refuses. The backward step neither refills it nor blocks it.
    EXPECT_TRUE(limiter.allow("10.0.0.3", 1000, retryAfter));
    EXPECT_TRUE(limiter.allow("10.0.0.3", 1000, retryAfter));
    EXPECT_FALSE(limiter.allow("10.0.0.3", 1000, retryAfter));
}

TEST(BoardTime, AWeekStartsOnMondayAtMidnightUtc) {
    constexpr std::int64_t MONDAY = 1'797'206'400'000;  // 2026-12-14T00:00:00Z
    // Pairs of (now, expected week start). The last pair shows that a time before the week's
    // Monday rounds down to the previous Monday, giving a negative start for 0.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
        {MONDAY, MONDAY},
        {MONDAY + 1, MONDAY},
        {MONDAY + 7 * MS_PER_DAY - 1, MONDAY},  // Sunday 23:59:59.999
        {MONDAY + 7 * MS_PER_DAY, MONDAY + 7 * MS_PER_DAY},
        {MONDAY - 1, MONDAY - 7 * MS_PER_DAY},
        {0, -3 * MS_PER_DAY},  // 1970-01-01 was a Thursday
    };
    for (auto [now, start] : cases) EXPECT_EQ(weekStartMs(now), start) << isoTime(now);
    EXPECT_EQ(isoTime(MONDAY), "2026-12-14T00:00:00Z");
}

// A verifier that waits until the test lets it finish.
class HeldVerifier : public RunVerifier {
public:
    explicit HeldVerifier(std::counting_semaphore<>& gate) : gate_(gate) {}
    // Blocks until the test releases the gate. The score is the replay's length, so each verdict
    // can be matched to its submission.
    Verdict verify(const std::string& replay) override {
        gate_.acquire();
        Verdict verdict;
        verdict.accepted = true;
        verdict.score = int(replay.size());
        return verdict;
    }

private:
    std::counting_semaphore<>& gate_;
};

TEST(VerifierPool, AFullQueueRefusesAtOnceAndEveryQueuedRunIsVerified) {
    std::counting_semaphore<> gate(0);
    // Two verifiers and, as the counts below show, room for three waiting runs.
    VerifierPool pool(2, 3, [&] { return std::make_unique<HeldVerifier>(gate); });
    std::vector<std::future<Verdict>> verdicts;
    for (int n = 0; n < 2; ++n) verdicts.push_back(*pool.submit(std::string(n + 1, 'r')));
    while (pool.waiting() > 0) std::this_thread::sleep_for(1ms);  // both verifiers busy
    for (int n = 2; n < 5; ++n) verdicts.push_back(*pool.submit(std::string(n + 1, 'r')));
    EXPECT_EQ(pool.waiting(), 3);
    // The sixth run is refused at once, without blocking, while two are running and three waiting.
    EXPECT_FALSE(pool.submit("one too many"));
    // Five releases let all five runs finish. Score n + 1 for the n-th future shows that each
    // queued run got its own verdict.
    gate.release(5);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(verdicts[std::size_t(n)].get().score, n + 1);
    EXPECT_TRUE(pool.submit("room again"));
    // Releases the verifier holding the last run so it can finish before the pool is destroyed.
    gate.release(1);
}

// A server on a free port of 127.0.0.1 with one route, and raw connections to it.
class ConnectionLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Small limits so that each test finishes within a few seconds.
        limits.readTimeoutMs = 500;
        limits.requestTimeoutMs = 1500;
        limits.idleTimeoutMs = 500;
        limits.headerBytes = 2048;
        limits.bodyBytes = 4096;
        server = std::make_unique<HttpServer>(limits);
        server->Post("/echo", [](const httplib::Request& q, httplib::Response& r) { r.set_content(q.body, "text/plain"); });
        port = server->bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        listening = std::thread([&] { server->listen_after_bind(); });
    }
    void TearDown() override {
        server->stop();
        listening.join();
    }

    int connect() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
    // Everything the server sends until it closes the connection.
    static std::string readToEnd(int fd) {
        std::string answer;
        char buffer[4096];
        // Reads until the server closes the connection (recv returns 0) or fails, then closes the
        // socket.
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, std::size_t(got));
        close(fd);
        return answer;
    }
    std::string exchange(const std::string& request) const {
        int fd = connect();
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        return readToEnd(fd);
    }

    ConnectionLimits limits;
    std::unique_ptr<HttpServer> server;
    int port = 0;
    std::thread listening;
};

TEST_F(ConnectionLimitsTest, OverLongHeadersOrBodyGetTheirJsonError) {
    // A 4000-byte header against the 2048-byte limit must get 431 with its JSON error code.
    std::string headers = "POST /echo HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(4000, 'a') + "\r\n\r\n";
    std::string answer = exchange(headers);
    EXPECT_NE(answer.find("431"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"headers-too-large\""), std::string::npos) << answer;

    // A declared length of 5,000,000 is over the 4096-byte body limit and gets 413, though only
    // 5000 bytes are sent.
    answer = exchange("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\n" +
                      std::string(5000, 'b'));
    EXPECT_NE(answer.find("413"), std::string::npos) << answer;

    // A 5-byte body within every limit is echoed normally.
    answer = exchange("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
}

TEST_F(ConnectionLimitsTest, ASlowClientIsCutOffAtTheRequestDeadline) {
    int fd = connect();
    auto started = std::chrono::steady_clock::now();
    bool cut = false;
    // A byte every 200 ms: each read comes in time, the whole request never does.
    for (char c : std::string("POST /echo HTTP/1.1\r\nHost: x\r\nX-Slow: ") + std::string(100, 's')) {
        if (send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
            cut = true;
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    close(fd);
    EXPECT_TRUE(cut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(ConnectionLimitsTest, AnIdleConnectionIsClosedAndARequestWithoutLengthHasNoBody) {
    int fd = connect();
    // There is no Connection: close, so after answering the server keeps the connection open until
    // the 500 ms idle limit closes it.
    std::string request = "POST /echo HTTP/1.1\r\nHost: x\r\n\r\n";  // no Content-Length: an empty body
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    auto started = std::chrono::steady_clock::now();
    std::string answer = readToEnd(fd);  // the answer, then the close after the idle time
    EXPECT_NE(answer.find("200 OK"), std::string::npos) << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}
}  // namespace
