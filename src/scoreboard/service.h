// The board's HTTP API under /api/v1/: tickets, runs, boards and replays, each answer JSON (a replay is
// its bytes), each refusal a JSON error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "scoreboard/api_error.h"
#include "scoreboard/rate_limiter.h"
#include "scoreboard/storage.h"
#include "scoreboard/tickets.h"
#include "scoreboard/verifier_pool.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

struct ServiceSettings {
    // Long enough for the longest game a replay may hold (500 000 frames, under 3 hours) and its upload.
    std::int64_t ticketLifetimeMs = 4LL * 3600 * 1000;
    RateLimit ticketLimit{60, 20};
    RateLimit runLimit{60, 20};
    // The one other origin whose pages may call the API (CORS); empty: none.
    std::string allowedOrigin;
    int boardSize = 100;
    // A board read may be this old; another server's new run shows within it.
    std::int64_t boardFreshMs = 250;
    int retryAfterSeconds = 2;
};

using NowMs = std::function<std::int64_t()>;
std::int64_t systemNowMs();

class ScoreboardService {
public:
    ScoreboardService(Storage& storage, const TicketSigner& signer, VerifierPool& verifiers,
                      ServiceSettings settings, NowMs now = systemNowMs);
    // Adds the API's routes, its CORS and origin rules and its error answers to the server.
    void install(httplib::Server& server);

private:
    void issueTicket(const httplib::Request& request, httplib::Response& response);
    void submitRun(const httplib::Request& request, httplib::Response& response);
    void showBoard(const httplib::Request& request, httplib::Response& response, bool weekly);
    void removeRuns(const httplib::Request& request, httplib::Response& response, std::optional<std::int64_t> runId);
    void sendReplay(const httplib::Request& request, httplib::Response& response);
    std::shared_ptr<const std::string> topRunsJson(std::int64_t sinceMs);
    // Adds the origin's CORS headers; false (and the refusal sent) when the origin may not call the API.
    bool admitOrigin(const httplib::Request& request, httplib::Response& response);
    bool admitRate(RateLimiter& limiter, const httplib::Request& request, httplib::Response& response);

    Storage& storage_;
    const TicketSigner& signer_;
    VerifierPool& verifiers_;
    ServiceSettings settings_;
    NowMs now_;
    RateLimiter ticketLimiter_;
    RateLimiter runLimiter_;

    // The top of each board, as JSON, for boardFreshMs or until this server stores or removes a run.
    struct CachedTop {
        std::int64_t fetchedMs = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<const std::string> json;
    };
    std::mutex cacheMutex_;
    std::mutex refreshMutex_;
    std::map<std::int64_t, CachedTop> cache_;
    std::uint64_t generation_ = 0;
};

// Sends the error as the response.
void sendError(httplib::Response& response, const ApiError& error);
// A word to add to this request's log line (the claim that differed from the verified score, say).
void noteForLog(const std::string& note);
std::string takeLogNote();
