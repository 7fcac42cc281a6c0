// The board's HTTP API: what each route checks, in order, and what it answers.
#include "scoreboard/service.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "scoreboard/board_time.h"
#include "scoreboard/encoding.h"
#include "scoreboard/submission.h"

namespace {
using nlohmann::json;
const char* JSON_TYPE = "application/json";
const char* PLAYER_KEY_HEADER = "X-Player-Key";

// thread_local: notes made while a request runs on this thread build up here until takeLogNote
// swaps them out.
thread_local std::string logNote;

void sendJson(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), JSON_TYPE);
}

json runJson(const RunSummary& run) {
    // The replay field is the path the replay route serves, built from the same id.
    return {{"id", run.id},
            {"name", run.name},
            {"score", run.score},
            {"level", run.level},
            {"frames", run.frames},
            {"time", isoTime(run.createdMs)},
            {"replay", "/api/v1/runs/" + std::to_string(run.id) + "/replay"}};
}

json rankedJson(const RankedRun& ranked) {
    json entry = runJson(ranked.run);
    entry["rank"] = ranked.rank;
    return entry;
}

// The player's key from its header, when it is there and well formed.
std::optional<std::string> playerKeyOf(const httplib::Request& request) {
    if (!request.has_header(PLAYER_KEY_HEADER)) return std::nullopt;
    std::string key = request.get_header_value(PLAYER_KEY_HEADER);
    if (!isPlayerKey(key)) return std::nullopt;
    return key;
}

std::int64_t runIdOf(const httplib::Request& request) {
    // matches[1] is the route's (\d+) group, so digits holds only decimal digits and is never
    // empty.
    const std::string& digits = request.matches[1];
    // Eighteen nines, 999 999 999 999 999 999, is below the int64 maximum of about 9.22e18; a
    // 19-digit id becomes -1 instead.
    if (digits.size() > 18) return -1;  // no such run; and no overflow
    return std::stoll(digits);
}

// The host part of an origin ("https://example.org:8080" gives "example.org:8080").
std::string hostOfOrigin(const std::string& origin) {
    auto scheme = origin.find("://");
    // An origin without "://" is returned whole and compared as it is.
    return scheme == std::string::npos ? origin : origin.substr(scheme + 3);
}

// The answer to a request refused before any route saw it (cpp-httplib's own checks) or matching none.
ApiError plainError(int status) {
    // Any status not listed keeps its number: 5xx gives server-error and any other gives refused,
    // so 405 becomes {405, "refused", ...}.
    switch (status) {
        case 400: return {400, "bad-request", "The request is not well-formed HTTP."};
        case 404: return {404, "not-found", "There is nothing at this address."};
        case 413: return {413, "too-large", "The request body is too large."};
        case 414: return {414, "uri-too-long", "The address is too long."};
        default:
            return {status, status >= 500 ? "server-error" : "refused", "The request was refused."};
    }
}
}  // namespace

std::string errorBody(const ApiError& error) {
    return json{{"error", {{"code", error.code}, {"message", error.message}}}}.dump();
}

void sendError(httplib::Response& response, const ApiError& error) {
    response.status = error.status;
    // Retry-After is set only for a positive count; the default 0 leaves it out.
    if (error.retryAfterSeconds > 0) response.set_header("Retry-After", std::to_string(error.retryAfterSeconds));
    response.set_content(errorBody(error), JSON_TYPE);
}

void noteForLog(const std::string& note) {
    // Notes are joined by single spaces: "a" then "b" give "a b".
    if (!logNote.empty()) logNote += ' ';
    logNote += note;
}

std::string takeLogNote() {
    std::string note;
    // Swapping leaves this thread's note empty for the next request it handles.
    note.swap(logNote);
    return note;
}

std::int64_t systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ScoreboardService::ScoreboardService(Storage& storage, const TicketSigner& signer, VerifierPool& verifiers,
                                     ServiceSettings settings, NowMs now)
    : storage_(storage),
      signer_(signer),
      verifiers_(verifiers),
      settings_(std::move(settings)),
      now_(std::move(now)),
      ticketLimiter_(settings_.ticketLimit),
      runLimiter_(settings_.runLimit) {}

void ScoreboardService::install(httplib::Server& server) {
    using httplib::Request, httplib::Response;
    server.set_pre_routing_handler([this](const Request& request, Response& response) {
        // rfind at position 0 is a prefix test; paths outside /api/ pass on with none of these
        // headers added.
        if (request.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("Cache-Control", "no-store");
        // Unhandled lets routing go on; Handled ends the request with admitOrigin's 403 already in
        // the response.
        return admitOrigin(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                              : httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/api/v1/tickets", [this](const Request& q, Response& r) { issueTicket(q, r); });
    server.Post("/api/v1/runs", [this](const Request& q, Response& r) { submitRun(q, r); });
    server.Get("/api/v1/boards/all-time", [this](const Request& q, Response& r) { showBoard(q, r, false); });
    server.Get("/api/v1/boards/weekly", [this](const Request& q, Response& r) { showBoard(q, r, true); });
    server.Delete("/api/v1/runs", [this](const Request& q, Response& r) { removeRuns(q, r, std::nullopt); });
    // The id is parsed before removeRuns is called; a 19-digit id is passed on as -1.
    server.Delete(R"(/api/v1/runs/(\d+))", [this](const Request& q, Response& r) { removeRuns(q, r, runIdOf(q)); });
    server.Get(R"(/api/v1/runs/(\d+)/replay)", [this](const Request& q, Response& r) { sendReplay(q, r); });
    server.Get("/api/v1/health", [](const Request&, Response& r) { sendJson(r, 200, {{"status", "ok"}}); });
    // Preflights for any API path answer 204; when the origin is allowed, the pre-routing handler
    // has already added their CORS headers.
    server.Options(R"(/api/v1/.*)", [](const Request&, Response& r) { r.status = 204; });
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
        // A body already set means a route or admitOrigin wrote its own JSON error; only bare
        // statuses, from cpp-httplib's own checks or unmatched paths, get plainError's body.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        sendError(response, plainError(response.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([this](const Request&, Response& response, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const StorageUnavailable& error) {
            noteForLog(std::string("storage: ") + error.what());
            sendError(response, ApiError{503, "storage-unavailable", "The board's database is not available.",
                                         settings_.retryAfterSeconds});
        } catch (const std::exception& error) {
            noteForLog(std::string("failure: ") + error.what());
            sendError(response, ApiError{500, "server-error", "The server failed on this request."});
        }
    });
}

bool ScoreboardService::admitOrigin(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_header("Origin")) return true;  // not from a page's script
    std::string origin = request.get_header_value("Origin");
    bool sameOrigin = hostOfOrigin(origin) == request.get_header_value("Host");
    // An empty allowedOrigin matches nothing, not even an empty Origin header.
    bool allowed = !settings_.allowedOrigin.empty() && origin == settings_.allowedOrigin;
    if (allowed) {
        response.set_header("Access-Control-Allow-Origin", origin);
        response.set_header("Vary", "Origin");
        // The method, header and max-age answers go only on preflights; browsers may keep them for
        // 600 s.
        if (request.method == "OPTIONS") {
            response.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE");
            response.set_header("Access-Control-Allow-Headers", "Content-Type, X-Player-Key");
            response.set_header("Access-Control-Max-Age", "600");
        }
    }
    if (sameOrigin || allowed) return true;
    sendError(response, ApiError{403, "cross-origin", "Pages of another site may not call this board."});
    return false;
}

bool ScoreboardService::admitRate(RateLimiter& limiter, const httplib::Request& request, httplib::Response& response) {
    int retryAfter = 0;
    // Keyed by remote_addr, the connection's peer address; the service's own clock drives the
    // refill too.
    if (limiter.allow(request.remote_addr, now_(), retryAfter)) return true;
    sendError(response, ApiError{429, "rate-limited", "Too many requests from this address; try again later.",
                                 retryAfter});
    return false;
}

void ScoreboardService::issueTicket(const httplib::Request& request, httplib::Response& response) {
    if (!admitRate(ticketLimiter_, request, response)) return;
    // The expiry is now_() plus ticketLifetimeMs; the answer carries the signed ticket, the seed
    // the game must start from, and that expiry.
    Ticket ticket = newTicket(now_(), settings_.ticketLifetimeMs);
    sendJson(response, 201,
             {{"ticket", signer_.sign(ticket)}, {"seed", ticket.seed}, {"expires", isoTime(ticket.expiresMs)}});
}

void ScoreboardService::submitRun(const httplib::Request& request, httplib::Response& response) {
    if (!admitRate(runLimiter_, request, response)) return;
    auto decoded = decodeSubmission(request.body);
    if (auto* error = std::get_if<ApiError>(&decoded)) return sendError(response, *error);
    Submission& run = std::get<Submission>(decoded);
    std::optional<Ticket> ticket = signer_.read(run.ticket);
    // An empty result from read is answered as a forged ticket.
    if (!ticket) return sendError(response, {403, "forged-ticket", "This ticket was not issued by this board."});
    std::string replayHash = hashOf(run.replay);
    // A replay sent again (a retry after a lost answer) is the run it made the first time.
    if (auto stored = storage_.findByReplay(replayHash)) return sendJson(response, 200, runJson(*stored));
    // Expiry is checked only after the replay lookup, so a retry of an already stored run still
    // succeeds after its ticket has expired.
    if (ticket->expiresMs < now_()) return sendError(response, {403, "ticket-expired", "This ticket has expired."});

    auto pending = verifiers_.submit(run.replay);
    // An empty result means the pool took no more work; nothing is waited on.
    if (!pending) {
        return sendError(response, {503, "busy", "Too many runs are being verified; try again shortly.",
                                    settings_.retryAfterSeconds});
    }
    // Blocks this request's thread until a verifier gives its verdict.
    Verdict verdict = pending->get();
    if (!verdict.accepted) return sendError(response, {422, "replay-refused", "The replay was refused: " + verdict.refusal});
    // The verified start state must equal the one derived from the ticket's seed, so a replay
    // played from another seed is refused even when it verified.
    if (verdict.startRandomState != startStateForSeed(ticket->seed)) {
        return sendError(response, {422, "wrong-seed", "The replay was not played from this ticket's seed."});
    }
    // A differing claim is only logged; the run is stored with the verified numbers.
    if (run.claim && (run.claim->score != verdict.score || run.claim->level != verdict.level ||
                      run.claim->frames != verdict.frames)) {
        noteForLog("claim " + std::to_string(run.claim->score) + "/" + std::to_string(run.claim->level) + "/" +
                   std::to_string(run.claim->frames) + " verified " + std::to_string(verdict.score) + "/" +
                   std::to_string(verdict.level) + "/" + std::to_string(verdict.frames));
    }

    // Storage gets the hash of the player key, not the key, and the verdict's score; the claimed
    // score goes alongside only when a claim was sent.
    NewRun verified{ticket->id, ticket->expiresMs, run.name, hashOf(run.playerKey), replayHash, std::move(run.replay),
                    verdict.score, verdict.level, verdict.frames, run.claim ? std::optional(run.claim->score) : std::nullopt,
                    verdict.rulesVersion, now_()};
    StoreResult result = storage_.store(verified);
    // Any outcome other than Stored and TicketUsed is answered 200 with the run storage gave back.
    if (result.outcome == StoreOutcome::TicketUsed) {
        return sendError(response, {409, "ticket-used", "This ticket has been used for another run."});
    }
    if (result.outcome == StoreOutcome::Stored) {
        std::lock_guard lock(cacheMutex_);
        // Bumping the generation makes every cached board stale at once, so the next read goes to
        // the database.
        generation_++;
    }
    sendJson(response, result.outcome == StoreOutcome::Stored ? 201 : 200, runJson(result.run));
}

std::shared_ptr<const std::string> ScoreboardService::topRunsJson(std::int64_t sinceMs) {
    // The kept copy, unless a run was stored or removed here since it was read (a player reading the board
    // right after their run must see it) or, where fresh is asked, it is older than boardFreshMs. Under the
    // lock only the copy's pointer is taken: a reader never holds it for long.
    auto kept = [&](bool fresh) -> std::shared_ptr<const std::string> {
        std::lock_guard lock(cacheMutex_);
        auto entry = cache_.find(sinceMs);
        if (entry == cache_.end() || entry->second.generation != generation_) return nullptr;
        // With boardFreshMs 250 and a copy fetched at 1000, a fresh read takes it at 1249 and
        // refuses it at 1250.
        if (fresh && now_() - entry->second.fetchedMs >= settings_.boardFreshMs) return nullptr;
        return entry->second.json;
    };
    if (auto text = kept(true)) return text;
    // One request reads the database; the others meanwhile take the copy before it, old by time only.
    std::unique_lock refreshing(refreshMutex_, std::try_to_lock);
    if (!refreshing.owns_lock()) {
        // A waiter takes any copy of the current generation, however old; only when there is none
        // does it queue for refreshMutex_.
        if (auto text = kept(false)) return text;
        refreshing.lock();
    }
    // Checked again under refreshMutex_, because the request that held it may have just stored a
    // fresh copy.
    if (auto text = kept(true)) return text;
    std::uint64_t generation;
    // The time and generation are read before the query: a run stored during the query bumps
    // generation_, so this copy is already stale and cannot hide that run.
    std::int64_t fetchedMs = now_();
    {
        std::lock_guard lock(cacheMutex_);
        generation = generation_;
    }
    json top = json::array();
    for (const RankedRun& ranked : storage_.topRuns(sinceMs, settings_.boardSize)) top.push_back(rankedJson(ranked));
    auto text = std::make_shared<const std::string>(top.dump());
    std::lock_guard lock(cacheMutex_);
    // Clears every entry, fresh ones too, once more than four since-times are held; the one
    // written next is then the only entry.
    if (cache_.size() > 4) cache_.clear();  // last week's board is asked no more
    cache_[sinceMs] = CachedTop{fetchedMs, generation, text};
    return text;
}

void ScoreboardService::showBoard(const httplib::Request& request, httplib::Response& response, bool weekly) {
    // All-time counts since 0, the epoch; weekly counts since weekStartMs of now.
    std::int64_t sinceMs = weekly ? weekStartMs(now_()) : 0;
    // Stays JSON null when no well-formed key is sent or the player has no run on this board.
    std::string own = "null";
    if (auto key = playerKeyOf(request)) {
        if (auto ranked = storage_.ownRun(sinceMs, hashOf(*key))) own = rankedJson(*ranked).dump();
    }
    std::shared_ptr<const std::string> runs = topRunsJson(sinceMs);
    // The body is joined as text, so the shared cached array, already valid JSON, is never parsed
    // again.
    std::string body = "{\"board\":\"" + std::string(weekly ? "weekly" : "all-time") + "\",\"since\":\"" +
                       isoTime(sinceMs) + "\",\"runs\":";
    body.reserve(body.size() + runs->size() + own.size() + 16);
    body.append(*runs).append(",\"own\":").append(own).append("}");
    response.status = 200;
    response.body = std::move(body);
    response.set_header("Content-Type", JSON_TYPE);
}

void ScoreboardService::removeRuns(const httplib::Request& request, httplib::Response& response,
                                   std::optional<std::int64_t> runId) {
    auto key = playerKeyOf(request);
    if (!key) return sendError(response, {401, "player-key", "Send your player key in the X-Player-Key header."});
    int removed = storage_.removeRuns(hashOf(*key), runId);
    // Without runId, removing every run of the player answers 200 even when the count is 0; with
    // an id, 0 means the player has no run of that number.
    if (runId && removed == 0) return sendError(response, {404, "not-found", "You have no run of this number."});
    {
        std::lock_guard lock(cacheMutex_);
        // The generation is bumped even when nothing was removed.
        generation_++;
    }
    sendJson(response, 200, {{"removed", removed}});
}

void ScoreboardService::sendReplay(const httplib::Request& request, httplib::Response& response) {
    std::int64_t id = runIdOf(request);
    auto replay = storage_.replay(id);
    if (!replay) return sendError(response, {404, "not-found", "There is no run of this number."});
    response.status = 200;
    // The download is named after the run id: run 42 comes as plinx-run-42.plr.
    response.set_header("Content-Disposition", "attachment; filename=\"plinx-run-" + std::to_string(id) + ".plr\"");
    response.set_content(*replay, "application/octet-stream");
}
