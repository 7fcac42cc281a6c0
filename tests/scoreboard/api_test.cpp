// The board's HTTP API on both engines, with real recorded games: a game played from its ticket's seed is
// ranked with the verifier's score; every kind of cheat or mistake is refused with its JSON error and
// stores nothing; a run sent twice is one; a player deletes their own runs and no one else's.
#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "hiscore_test_support.h"
#include "ticket_games.h"
#include "replay/replay_format.h"
#include "scoreboard/encoding.h"
#include "scoreboard/http_server.h"
#include "scoreboard/process_verifier.h"
#include "scoreboard/service.h"
#include "scoreboard_test_support.h"

namespace {
using nlohmann::json;
using namespace std::chrono_literals;

// The two keys are sent as playerKey in a run body and as X-Player-Key to read or delete. They
// differ so that a delete by one key can be checked against the other's run, and their text is
// searched for in the board JSON and the request log to show that neither is echoed.
const std::string ALICE = "alice-key-0123456789abcdef";
const std::string BOB = "bob-key-0123456789abcdef-xyz";

// The replay with one thing changed, re-encoded as a well-formed file.
std::string edited(const std::string& bytes, const std::function<void(Replay&)>& change) {
    // A decode failure is only recorded, not fatal, so the test goes on. The change is applied to
    // the decoded struct and written back by encodeReplay, so the result passes every format check
    // and only the verifier can tell it from a real game.
    Replay replay;
    EXPECT_TRUE(decodeReplay(bytes, replay).ok());
    change(replay);
    return encodeReplay(replay);
}

// The ticket text exactly as the server issued it, which is sent back unchanged in each run body,
// and the seed from which ticketGame plays the game the server expects for that ticket.
struct GivenTicket {
    std::string text;
    std::uint32_t seed = 0;
};

// Each test runs once per Engine. The fixture builds the whole service in-process on a fresh
// database of that engine and talks to it over real HTTP on loopback.
class ApiTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // Routes are installed before binding. Port 0 lets the system choose, and bindTo returns
        // the chosen port, which must be positive. listen_after_bind blocks, so it runs on its own
        // thread.
        service.install(server);
        port = server.bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        listening = std::thread([&] { server.listen_after_bind(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        // The 30 s read timeout leaves room for a verifier process, whose own limit is 20 s.
        client->set_read_timeout(30, 0);
    }
    void TearDown() override {
        // stop has to come before join: the listen loop only returns once stopped, so joining
        // first would hang.
        server.stop();
        listening.join();
    }

    GivenTicket ticket() {
        // A ticket request must answer 201; its ticket and seed fields become a GivenTicket.
        auto answer = client->Post("/api/v1/tickets");
        EXPECT_EQ(answer->status, 201);
        json fields = json::parse(answer->body);
        return {fields["ticket"], fields["seed"]};
    }

    json runBody(const GivenTicket& ticket, const std::string& replay, const std::string& key = ALICE,
                 const std::string& name = "duck") const {
        // The replay bytes are base64-encoded to fit in JSON. The default name "duck" comes back
        // as "DUCK", as the first test checks.
        return {{"ticket", ticket.text}, {"name", name}, {"playerKey", key}, {"replay", base64Encode(replay)}};
    }

    httplib::Result submit(const json& body) { return client->Post("/api/v1/runs", body.dump(), "application/json"); }

    json board(const std::string& which, const std::string& key = "") {
        // With a key, the board also carries that player's own run under "own"; an empty key sends
        // no header at all.
        httplib::Headers headers;
        if (!key.empty()) headers.emplace("X-Player-Key", key);
        auto answer = client->Get(("/api/v1/boards/" + which).c_str(), headers);
        EXPECT_EQ(answer->status, 200);
        return json::parse(answer->body);
    }

    // The request log as written so far, once it holds this text (its lines are written by a thread).
    std::string logOnceItShows(const std::string& expected) {
        // The server writes the log from another thread, so this re-reads every 50 ms for at most
        // 99 more tries (about 5 s). It returns the last read even if the text never appeared, so
        // the caller's checks show what was there.
        std::string text = readBytes(logPath);
        for (int attempt = 1; attempt < 100 && text.find(expected) == std::string::npos; ++attempt) {
            std::this_thread::sleep_for(50ms);
            text = readBytes(logPath);
        }
        return text;
    }

    // The answer is the refusal with this status and code, and the boards are as empty as before.
    void expectRefused(const httplib::Result& answer, int status, const std::string& code, std::size_t runsBefore) {
        // A failed ASSERT here leaves only this helper, not the test. The body is parsed with
        // exceptions off, so a non-JSON body becomes a discarded value and the code check fails
        // instead of throwing. The final board count against runsBefore shows that nothing was
        // stored.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status) << answer->body;
        json body = json::parse(answer->body, nullptr, false);
        EXPECT_EQ(body["error"]["code"], code) << answer->body;
        EXPECT_FALSE(body["error"]["message"].get<std::string>().empty());
        EXPECT_EQ(board("all-time")["runs"].size(), runsBefore);
    }

    // Members are built in declaration order and destroyed in reverse. The folder therefore exists
    // before the database, storage before the service that holds it, and the log fd is opened
    // before the server that writes to it and closed only after the server is gone.
    ScratchFolder folder;
    std::string database = freshDatabase(GetParam(), folder);
    Storage storage{StorageSettings{database}};
    // A fixed signing key. Changing any part of a ticket's text must then fail its signature
    // check.
    TicketSigner signer{std::string(TICKET_KEY_BYTES, 'k')};
    // Two verifier processes and a queue bound of 8, judging by how the limits test reads
    // VerifierPool(2, 3, …). Each verifier runs the scoreboard program with a 20 s limit.
    VerifierPool verifiers{2, 8, [] { return std::make_unique<ProcessVerifier>(PLINX_SCOREBOARD_PROGRAM, 20s); }};
    // The service reads time only through this atomic. Server threads read it while the
    // expired-ticket case moves it.
    std::atomic<std::int64_t> nowMs = systemNowMs();
    ServiceSettings settings = [] {
        ServiceSettings fresh;
        fresh.boardFreshMs = 0;  // every read sees the last write
        return fresh;
    }();
    ScoreboardService service{storage, signer, verifiers, settings, [this] { return nowMs.load(); }};
    std::string logPath = folder.path() + "/requests.log";
    struct LogFile {
        int fd;
        ~LogFile() { ::close(fd); }
    } log{::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)};
    HttpServer server{ConnectionLimits{}, log.fd};
    int port = 0;
    std::thread listening;
    std::unique_ptr<httplib::Client> client;
};

TEST_P(ApiTest, ARecordedGameWithItsTicketIsRankedWithTheVerifiersScore) {
    GivenTicket given = ticket();
    ScriptedPlayer hunter;  // walks to the eggs and bonuses around the baddies
    hunter.escapeAtFrame = 1500;
    std::string replay = ticketGame(given.seed, hunter);
    Replay recorded;
    ASSERT_TRUE(decodeReplay(replay, recorded).ok());

    json body = runBody(given, replay);
    // The claim differs from the recorded result in every field, so the 201 answer must carry the
    // verifier's figures, not the claim's.
    body["claim"] = {{"score", recorded.result.score + 5000}, {"level", 9}, {"frames", 1}};  // believed by no one
    auto answer = submit(body);
    ASSERT_EQ(answer->status, 201) << answer->body;
    json run = json::parse(answer->body);
    EXPECT_EQ(run["score"], recorded.result.score);
    EXPECT_EQ(run["level"], recorded.result.level);
    EXPECT_EQ(run["frames"], recorded.result.frames);
    EXPECT_EQ(run["name"], "DUCK");

    // The board is read with ALICE's key so that "own" is filled in. Its dump is then searched for
    // the key, to show the board never returns it.
    json allTime = board("all-time", ALICE);
    ASSERT_EQ(allTime["runs"].size(), 1u);
    EXPECT_EQ(allTime["runs"][0]["rank"], 1);
    EXPECT_EQ(allTime["runs"][0]["score"], recorded.result.score);
    EXPECT_EQ(allTime["own"]["id"], run["id"]);
    EXPECT_EQ(board("weekly")["runs"].size(), 1u);
    EXPECT_TRUE(allTime.dump().find(ALICE) == std::string::npos);

    // The run's "replay" field is a server path; the download must be byte-for-byte the replay
    // that was sent.
    auto download = client->Get(run["replay"].get<std::string>().c_str());
    ASSERT_EQ(download->status, 200);
    EXPECT_EQ(download->body, replay);

    // One line per request, with neither the player key nor the ticket in it.
    std::string log = logOnceItShows("GET " + run["replay"].get<std::string>() + " 200");
    EXPECT_NE(log.find(" POST /api/v1/runs 201 "), std::string::npos) << log;
    EXPECT_EQ(log.find(ALICE), std::string::npos) << log;
    EXPECT_EQ(log.find(given.text), std::string::npos) << log;
}

// Readers of one board refresh it from the database all the time (no read is fresh in these tests); a
// read of the other board right after a run was stored must not be answered with its copy from before.
TEST_P(ApiTest, AReadAfterAStoredRunShowsItWhileOtherReadsRefreshTheirBoard) {
    GivenTicket given = ticket();
    ScriptedPlayer player;
    player.escapeAtFrame = 300;
    std::string replay = ticketGame(given.seed, player);
    // Reading the empty weekly board first gives the service a copy of it from before the run. The
    // later reads show that copy is not served after the store.
    EXPECT_TRUE(board("weekly")["runs"].empty());

    std::atomic<bool> reading{true};
    std::vector<std::thread> readers;
    for (int n = 0; n < 3; ++n) {
        readers.emplace_back([&] {
            httplib::Client reader("127.0.0.1", port);
            while (reading) reader.Get("/api/v1/boards/all-time");
        });
    }
    // The result is only checked after the readers have stopped and joined. A failed ASSERT here
    // would otherwise return with the threads still running.
    bool stored = submit(runBody(given, replay))->status == 201;
    int staleReads = 0;
    // Each weekly read that is still empty counts as stale. With a failed store nothing is read,
    // and the ASSERT below reports it.
    for (int n = 0; n < 20 && stored; ++n) staleReads += board("weekly")["runs"].empty() ? 1 : 0;
    reading = false;
    for (std::thread& reader : readers) reader.join();

    ASSERT_TRUE(stored);
    EXPECT_EQ(staleReads, 0);
}

TEST_P(ApiTest, EveryCheatAndMistakeIsRefusedWithItsErrorAndStoresNothing) {
    GivenTicket given = ticket();
    // An honest game on the ticket's seed, valid except where a case edits it.
    std::string honest = ticketGame(given.seed, shortGame(2));
    struct Case {
        const char* what;
        std::function<httplib::Result()> send;
        int status;
        const char* code;
    };
    // Every case runs against the same unspent ticket. Each must get its status and error code,
    // and the board must still hold 0 runs.
    const std::vector<Case> cases = {
        {"a replay edited to score more",
         [&] { return submit(runBody(given, edited(honest, [](Replay& r) { r.result.score += 1000; }))); }, 422,
         "replay-refused"},
        {"a replay of another seed (a game of the game's own tests)",
         [&] { return submit(runBody(given, fixtureGame("clears-level-1.plr"))); }, 422, "wrong-seed"},
        {"the same game played from the next seed",
         [&] { return submit(runBody(given, ticketGame(given.seed + 1, shortGame(2)))); }, 422, "wrong-seed"},
        {"a 10 ms clock step",
         [&] { return submit(runBody(given, edited(honest, [](Replay& r) { r.steps.front().advance = 10; }))); },
         422, "replay-refused"},
        {"a forged ticket",
         [&] {
             GivenTicket forged = given;
             // Flipping the low bit of the middle character keeps the length but breaks the
             // signature.
             forged.text[forged.text.size() / 2] ^= 1;
             return submit(runBody(forged, honest));
         },
         403, "forged-ticket"},
        {"an expired ticket",
         [&] {
             // The shared clock moves 1 ms past the ticket's lifetime and back, so the cases after
             // this one see the original time.
             nowMs += settings.ticketLifetimeMs + 1;
             auto answer = submit(runBody(given, honest));
             nowMs -= settings.ticketLifetimeMs + 1;
             return answer;
         },
         403, "ticket-expired"},
        {"a 5 MB body",
         [&] { return client->Post("/api/v1/runs", std::string(5 << 20, '{'), "application/json"); }, 413,
         "too-large"},
        {"broken JSON", [&] { return client->Post("/api/v1/runs", "{\"ticket\": ", "application/json"); }, 400,
         "bad-json"},
        {"an over-long name",
         [&] { return submit(runBody(given, honest, ALICE, "A NAME OF TWENTY-ONE.")); }, 400, "invalid-field"},
        {"a markup name", [&] { return submit(runBody(given, honest, ALICE, "<b>DUCK</b>")); }, 400,
         "invalid-field"},
    };
    for (const Case& refused : cases) {
        // Failures inside expectRefused are labelled with the case's description.
        SCOPED_TRACE(refused.what);
        expectRefused(refused.send(), refused.status, refused.code, 0);
    }
    // The ticket is still unspent after all that; now a second game on it after the first is refused.
    ASSERT_EQ(submit(runBody(given, honest)).value().status, 201);
    // A different game on the spent ticket is refused with 409, and the board still holds exactly
    // the one stored run.
    expectRefused(submit(runBody(given, ticketGame(given.seed, shortGame(3)))), 409, "ticket-used", 1);
}

TEST_P(ApiTest, TheSameRunSentTwiceIsOneEntry) {
    GivenTicket given = ticket();
    std::string replay = ticketGame(given.seed, shortGame(4));
    auto first = submit(runBody(given, replay));
    // An identical body sent again answers 200 rather than 201, with the same id and no second
    // entry.
    auto again = submit(runBody(given, replay));
    ASSERT_EQ(first->status, 201) << first->body;
    ASSERT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(json::parse(first->body)["id"], json::parse(again->body)["id"]);
    EXPECT_EQ(board("all-time")["runs"].size(), 1u);
}

TEST_P(ApiTest, APlayerDeletesTheirOwnRunsAndNothingElse) {
    // Each run gets its own ticket, and a distinct shortGame variant so the replays differ.
    auto play = [&](const std::string& key, int variant) {
        GivenTicket given = ticket();
        auto answer = submit(runBody(given, ticketGame(given.seed, shortGame(variant)), key));
        EXPECT_EQ(answer->status, 201) << answer->body;
        return json::parse(answer->body)["id"].get<std::int64_t>();
    };
    std::int64_t alice1 = play(ALICE, 5), alice2 = play(ALICE, 6), bob = play(BOB, 7);
    httplib::Headers asAlice{{"X-Player-Key", ALICE}};

    // ALICE's key on BOB's run gets 404, the same status a removed run's replay gets below.
    auto notHers = client->Delete(("/api/v1/runs/" + std::to_string(bob)).c_str(), asAlice);
    EXPECT_EQ(notHers->status, 404);
    EXPECT_EQ(client->Delete("/api/v1/runs")->status, 401);  // no key
    // DELETE on the collection removes every run of the given key and reports the count: ALICE's
    // two here.
    auto hers = client->Delete("/api/v1/runs", asAlice);
    ASSERT_EQ(hers->status, 200);
    EXPECT_EQ(json::parse(hers->body)["removed"], 2);

    json left = board("all-time");
    ASSERT_EQ(left["runs"].size(), 1u);
    EXPECT_EQ(left["runs"][0]["id"], bob);
    // The deleted runs' replays are gone too, while BOB's replay is still served.
    for (std::int64_t gone : {alice1, alice2}) {
        EXPECT_EQ(client->Get(("/api/v1/runs/" + std::to_string(gone) + "/replay").c_str())->status, 404);
    }
    EXPECT_EQ(client->Get(("/api/v1/runs/" + std::to_string(bob) + "/replay").c_str())->status, 200);
}

// engineName names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, ApiTest, ::testing::Values(Engine::Sqlite, Engine::Postgresql), engineName);
}  // namespace
