// Faults, against the real plinx-scoreboard program: killed with SIGKILL at random moments during a stream
// of submissions, its database stopped and started again, and two servers on one PostgreSQL database.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "ticket_games.h"
#include "scoreboard/encoding.h"
#include "scoreboard_test_support.h"

namespace {
using nlohmann::json;
using namespace std::chrono_literals;

// A port that nothing listens on now: the system picks it for a socket bound to port 0.
int freePort() {
    // Binds a loopback socket to port 0, reads back the port the system chose, then closes the
    // socket and returns that number.
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// The server program, started with its own data folder and the given database, on a free port.
class ServerProcess {
public:
    ServerProcess(std::string dataFolder, std::string database)
        : dataFolder_(std::move(dataFolder)), database_(std::move(database)), port_(freePort()) {
        start();
    }
    // Sends SIGTERM and waits for the child; kill does nothing if the process was already reaped.
    ~ServerProcess() { kill(SIGTERM); }

    void start() {
        std::string port = std::to_string(port_);
        pid_ = fork();
        // The child runs the server with rate limits far above what the test sends, so no request
        // is throttled. If execl returns, the child exits with 127.
        if (pid_ == 0) {
            execl(PLINX_SCOREBOARD_PROGRAM, PLINX_SCOREBOARD_PROGRAM, "--port", port.c_str(), "--data-folder",
                  dataFolder_.c_str(), "--database", database_.c_str(), "--runs-per-minute", "100000",
                  "--tickets-per-minute", "100000", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Polls health every 50 ms for up to 200 tries (about 10 s). FAIL() returns only from
        // start, not from the test.
        httplib::Client probe("127.0.0.1", port_);
        for (int tries = 0; tries < 200; ++tries) {
            if (auto answer = probe.Get("/api/v1/health"); answer && answer->status == 200) return;
            std::this_thread::sleep_for(50ms);
        }
        FAIL() << "the server did not start";
    }

    void kill(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        // Reaping the child here means a later running() or kill() sees pid_ -1 and does nothing.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // With WNOHANG, waitpid returns 0 while the child is still alive.
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(30, 0);
        // A 1 s connection timeout makes attempts during a restart fail fast, so they can be
        // retried.
        client.set_connection_timeout(1, 0);
        return client;
    }

private:
    std::string dataFolder_;
    std::string database_;
    int port_;
    pid_t pid_ = -1;
};

// A ticket from the server and a game played on it, ready to send.
json playedRun(httplib::Client& client, int player) {
    // Answers an empty JSON value if the ticket request fails. The player number picks the game
    // variant, the name and the key, so every run is distinct.
    auto answer = client.Post("/api/v1/tickets");
    if (!answer || answer->status != 201) return {};
    json ticket = json::parse(answer->body);
    std::string replay = ticketGame(ticket["seed"].get<std::uint32_t>(), shortGame(player));
    return {{"ticket", ticket["ticket"]}, {"name", "P" + std::to_string(player)},
            {"playerKey", "fault-test-player-key-" + std::to_string(player)}, {"replay", base64Encode(replay)}};
}

std::map<std::int64_t, int> boardCounts(httplib::Client& client) {
    std::map<std::int64_t, int> counts;
    auto answer = client.Get("/api/v1/boards/all-time");
    if (!answer || answer->status != 200) return counts;
    json board = json::parse(answer->body);
    // Counts how often each id appears on the all-time board, so a run stored twice shows up as 2.
    // The map is empty if the board could not be read.
    for (const json& run : board["runs"]) counts[run["id"].get<std::int64_t>()]++;
    return counts;
}

class FaultTest : public ::testing::TestWithParam<Engine> {
protected:
    ScratchFolder folder;
    std::string database = freshDatabase(GetParam(), folder);
};

TEST_P(FaultTest, KilledAtRandomMomentsItKeepsEveryRunItAnsweredOnce) {
    constexpr int RUNS = 40;
    ServerProcess server(folder.path(), database);
    auto client = server.client();
    std::vector<json> runs;
    // All tickets are fetched and games played before the killer thread starts, while the server
    // is certain to be up.
    for (int player = 0; player < RUNS; ++player) runs.push_back(playedRun(client, player));

    std::set<std::int64_t> answered;  // ids answered 201 (or 200 for a retry of a stored run)
    std::atomic<bool> sending = true;
    // Every 20–250 ms the server is killed with SIGKILL and started again on the same port and
    // database, until sending ends.
    std::thread killer([&] {
        std::mt19937 random(std::random_device{}());
        while (sending) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution(20, 250)(random)));
            if (!sending) break;
            server.kill(SIGKILL);
            server.start();
        }
    });
    for (const json& run : runs) {
        // A lost answer is sent again, as a client does: the same replay is the same run.
        for (int attempt = 0; attempt < 100; ++attempt) {
            // A new client for each attempt, since the previous connection may have died with the
            // server. Up to 100 attempts, 20 ms apart.
            auto sender = server.client();
            auto answer = sender.Post("/api/v1/runs", run.dump(), "application/json");
            if (answer && (answer->status == 201 || answer->status == 200)) {
                // A retry of a run whose first answer was lost comes back 200 with the same id, so
                // the set still holds each run once.
                answered.insert(json::parse(answer->body)["id"].get<std::int64_t>());
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    sending = false;
    killer.join();

    auto reader = server.client();
    std::map<std::int64_t, int> onBoard = boardCounts(reader);
    // Every one of the 40 runs was answered, and each answered id is on the board exactly once.
    EXPECT_EQ(answered.size(), std::size_t(RUNS));
    EXPECT_EQ(onBoard.size(), std::size_t(RUNS));
    for (std::int64_t id : answered) EXPECT_EQ(onBoard[id], 1) << "run " << id;
}

TEST_P(FaultTest, WithItsDatabaseStoppedItAnswers503AndResumesWhenItReturns) {
    if (GetParam() != Engine::Postgresql) GTEST_SKIP() << "SQLite is a file of the server, never away";
    ServerProcess server(folder.path(), database);
    auto client = server.client();
    json before = playedRun(client, 1), during = playedRun(client, 2), after = playedRun(client, 3);
    ASSERT_EQ(client.Post("/api/v1/runs", before.dump(), "application/json")->status, 201);

    // Stops the PostgreSQL instance that this server uses.
    ThrowawayPostgres::shared().stop();
    auto refused = client.Post("/api/v1/runs", during.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503) << refused->body;
    EXPECT_EQ(json::parse(refused->body)["error"]["code"], "storage-unavailable");
    EXPECT_TRUE(refused->has_header("Retry-After"));
    std::this_thread::sleep_for(300ms);  // past the board's freshness
    EXPECT_EQ(client.Get("/api/v1/boards/all-time")->status, 503);
    // The server is still alive after storage errors, not crashed.
    EXPECT_TRUE(server.running());

    ThrowawayPostgres::shared().resume();
    // The run refused while the database was down stored nothing, and its ticket is still unspent,
    // so it is now accepted.
    EXPECT_EQ(client.Post("/api/v1/runs", during.dump(), "application/json")->status, 201);
    EXPECT_EQ(client.Post("/api/v1/runs", after.dump(), "application/json")->status, 201);
    EXPECT_EQ(boardCounts(client).size(), 3u);
}

TEST_P(FaultTest, ARunSentToOneServerIsOnTheOthersBoardWithinASecond) {
    if (GetParam() != Engine::Postgresql) GTEST_SKIP() << "servers share a PostgreSQL database";
    ServerProcess one(folder.path(), database), other(folder.path(), database);  // one folder: one ticket key
    auto toOne = one.client();
    auto toOther = other.client();
    boardCounts(toOther);  // the other's board is read, and kept for its freshness, before the run

    // A ticket issued by the other server is accepted by this one, since both read the same ticket
    // key from the shared folder.
    auto stored = toOne.Post("/api/v1/runs", playedRun(toOther, 1).dump(), "application/json");
    ASSERT_EQ(stored->status, 201) << stored->body;
    std::int64_t id = json::parse(stored->body)["id"];
    auto sent = std::chrono::steady_clock::now();
    // Polls the other server's board every 20 ms for up to 1 s.
    while (boardCounts(toOther).count(id) == 0 && std::chrono::steady_clock::now() - sent < 1s) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(boardCounts(toOther).count(id), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultTest, ::testing::Values(Engine::Sqlite, Engine::Postgresql), engineName);
}  // namespace
