// The system's HTTP client (libcurl on Linux, WinHTTP on Windows) against a little server in the test on
// the loopback: answers and failures in the order asked, and an end that does not wait for a silent server.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/net/http_requests.h"

namespace {
using Clock = std::chrono::steady_clock;
// Upper bound on each wait in these tests; a loop that reaches it gives back what it has, and the
// asserts after it report the shortfall.
constexpr auto ANSWER_WAIT = std::chrono::seconds(20);

// A server on a free port of 127.0.0.1, on a thread of its own, until the object goes.
class LoopbackServer {
public:
    // Binding happens before the thread starts, so the port is known at once; the loop below
    // returns only once the listening thread is serving, so a request sent right after
    // construction finds the server running.
    explicit LoopbackServer(httplib::Server& server) : server(server) {
        port = server.bind_to_any_port("127.0.0.1");
        listening = std::thread([this] { this->server.listen_after_bind(); });
        while (!this->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() has to come before join(), because listen_after_bind does not return until the server
    // is stopped; a join alone would hang.
    ~LoopbackServer() {
        server.stop();
        listening.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    httplib::Server& server;
    int port = 0;
    std::thread listening;
};

// A port where nothing listens any more: a server's, after it stopped.
std::string refusingUrl() {
    // The temporary LoopbackServer binds a free port and its URL is taken. Its destructor then
    // stops the server and joins the thread before the function returns, which leaves nothing
    // listening on that port.
    httplib::Server gone;
    return LoopbackServer(gone).url("/api/v1/tickets");
}

// The answers to count requests, as they come, waiting for them up to ANSWER_WAIT.
std::vector<HttpAnswer> awaitAnswers(HttpRequests& http, std::size_t count) {
    // answers() hands over answers in batches, and they are appended in the order they arrive. The
    // result holds fewer than count if ANSWER_WAIT runs out first.
    std::vector<HttpAnswer> answers;
    const auto end = Clock::now() + ANSWER_WAIT;
    while (answers.size() < count && Clock::now() < end) {
        for (HttpAnswer& answer : http.answers()) answers.push_back(std::move(answer));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return answers;
}
}  // namespace

// Each handler echoes what it received. The GET body proves that the caller's header was sent. The
// POST body proves that the client set a JSON Content-Type and sent the body as given.
TEST(HttpRequestsTest, AnswersComeInTheOrderAskedWithTheirStatusAndBodyOrWhyNoneCame) {
    httplib::Server server;
    server.Get("/api/v1/boards/all-time", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("{\"key\": \"" + request.get_header_value("X-Player-Key") + "\"}", "application/json");
    });
    server.Post("/api/v1/runs", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 201;
        response.set_content(request.get_header_value("Content-Type") + " " + request.body, "text/plain");
    });
    server.Get("/api/v1/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("{\"error\": {\"message\": \"no such board\"}}", "application/json");
    });
    LoopbackServer loopback(server);
    struct Case {
        const char* what;
        HttpRequest request;
        long status;
        const char* body;
    };
    // Status 0 with an empty body stands for no answer at all. The port with no listener and the
    // ftp address both end this way, and the reason goes in failure.
    const Case cases[] = {
        {"a GET with a header of the caller's", {0, "GET", loopback.url("/api/v1/boards/all-time"), "", {"X-Player-Key: k3y"}},
         200, R"({"key": "k3y"})"},
        {"a POST of JSON", {0, "POST", loopback.url("/api/v1/runs"), R"({"name": "ACE"})", {}},
         201, R"(application/json {"name": "ACE"})"},
        {"a refusal, body and all", {0, "GET", loopback.url("/api/v1/missing"), "", {}},
         404, R"({"error": {"message": "no such board"}})"},
        {"a refused connection", {0, "POST", refusingUrl(), "{}", {}}, 0, ""},
        {"an address of another protocol", {0, "GET", "ftp://127.0.0.1/api/v1/tickets", "", {}}, 0, ""},
    };
    const std::unique_ptr<HttpRequests> http = startHttpThread();
    ASSERT_TRUE(http);
    // Tags run 1 to 5 in send order, so answers[k] must carry tag k+1 if the answers came in the
    // order asked.
    int tag = 0;
    for (const Case& c : cases) {
        HttpRequest request = c.request;
        request.tag = ++tag;
        http->send(request);
    }
    const std::vector<HttpAnswer> answers = awaitAnswers(*http, std::size(cases));
    ASSERT_EQ(answers.size(), std::size(cases));
    for (std::size_t k = 0; k < answers.size(); ++k) {
        const Case& c = cases[k];
        const HttpAnswer& answer = answers[k];
        EXPECT_EQ(answer.tag, int(k) + 1) << c.what;
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.failure;
        EXPECT_EQ(answer.body, c.body) << c.what;
        // A request with no answer must report a single non-empty line of failure. A real answer,
        // the 404 included, carries no failure text.
        if (c.status == 0) {
            EXPECT_FALSE(answer.failure.empty()) << c.what << ": no failure said";
            EXPECT_EQ(answer.failure.find('\n'), std::string::npos) << c.what << ": " << answer.failure;
        } else {
            EXPECT_EQ(answer.failure, "") << c.what;
        }
    }
}

TEST(HttpRequestsTest, TheEndDoesNotWaitForAServerThatNeverAnswers) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, released = false;
    httplib::Server server;
    // The handler keeps the server's worker busy until the test sets released, or until 60 s pass.
    // The client's request therefore stays unanswered while the client is ended.
    server.Post("/api/v1/runs", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        asked = true;
        changed.notify_all();
        // wait_for gives up the mutex while it waits, which lets the test thread take it at the
        // waits below.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
        response.status = 201;
    });
    LoopbackServer loopback(server);
    std::unique_ptr<HttpRequests> http = startHttpThread();
    ASSERT_TRUE(http);
    http->send({1, "POST", loopback.url("/api/v1/runs"), "{}", {}});
    {
        std::unique_lock lock(mutex);
        // The client is ended only after its request has reached the server, so the test times an
        // end with a request in flight.
        ASSERT_TRUE(changed.wait_for(lock, ANSWER_WAIT, [&] { return asked; })) << "the request never reached the server";
    }
    const auto started = Clock::now();
    // Destroying the client ends its thread. It must return within 2 s even though the server is
    // still holding the request.
    http.reset();
    const auto ended = Clock::now();
    {
        // The handler is released only after the time is taken, and then it is notified. It can
        // then return, and the LoopbackServer destructor at scope end can stop and join without
        // waiting out the 60 s.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_LT(ended - started, std::chrono::seconds(2)) << "the end waited for the server";
}
