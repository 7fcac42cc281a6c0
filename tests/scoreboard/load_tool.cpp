// plinx-scoreboard-load: sends verified submissions to running board servers on loopback and reports their
// rate and latency. It fetches tickets, plays a real game on each (the tests' scripted player hunts eggs
// around the baddies until the game's length is up or its lives are gone), then sends them all from
// several connections at once. Bounded: a given number of games and a time limit.
//
//   plinx-scoreboard-load --port P [--port P2 ...] [--games 200] [--minutes 5] [--senders 16] [--seconds 120]
//                         [--rate R]
// Without --rate the senders send as fast as they are answered (the most the servers take); with it, the
// runs go out at R a second, as players would send them, and the latency is that of such a stream.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ticket_games.h"
#include "replay/replay_format.h"
#include "scoreboard/encoding.h"

namespace {
using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Settings {
    std::vector<int> ports;
    int games = 200;
    int minutes = 5;
    int senders = 16;
    int seconds = 120;
    int rate = 0;  // runs sent a second; 0: as fast as answered
};

bool parse(int argc, char** argv, Settings& settings) {
    for (int n = 1; n + 1 < argc; n += 2) {
        std::string name = argv[n];
        int value = std::atoi(argv[n + 1]);
        if (value <= 0) return false;
        if (name == "--port") settings.ports.push_back(value);
        else if (name == "--games") settings.games = value;
        else if (name == "--minutes") settings.minutes = value;
        else if (name == "--senders") settings.senders = value;
        else if (name == "--seconds") settings.seconds = value;
        else if (name == "--rate") settings.rate = value;
        else return false;
    }
    return argc % 2 == 1 && !settings.ports.empty();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

// One game per ticket, as bodies ready to send; frames gets each game's length.
std::vector<std::string> prepareRuns(const Settings& settings, std::vector<double>& frames) {
    std::vector<std::string> bodies;
    for (int n = 0; n < settings.games; ++n) {
        httplib::Client client("127.0.0.1", settings.ports[std::size_t(n) % settings.ports.size()]);
        auto answer = client.Post("/api/v1/tickets");
        if (!answer || answer->status != 201) {
            std::fprintf(stderr, "load: no ticket (%d)\n", answer ? answer->status : -1);
            break;
        }
        json ticket = json::parse(answer->body);
        ScriptedPlayer hunter;
        hunter.escapeAtFrame = settings.minutes * 60 * 50;
        std::string replay = ticketGame(ticket["seed"].get<std::uint32_t>(), hunter);
        Replay decoded;
        decodeReplay(replay, decoded);
        frames.push_back(double(decoded.frameCount()));
        bodies.push_back(json{{"ticket", ticket["ticket"]}, {"name", "LOAD " + std::to_string(n)},
                              {"playerKey", "load-tool-player-" + std::to_string(n) + "-0123456789"},
                              {"replay", base64Encode(replay)}}
                             .dump());
    }
    return bodies;
}
}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fputs("usage: plinx-scoreboard-load --port P [--port P2] [--games N] [--minutes M] [--senders S] "
                   "[--seconds T] [--rate R]\n", stderr);
        return 2;
    }
    auto preparing = Clock::now();
    std::vector<double> frames;
    std::vector<std::string> bodies = prepareRuns(settings, frames);
    std::size_t bodyBytes = 0;
    for (const std::string& body : bodies) bodyBytes += body.size();
    std::printf("games: %zu recorded in %.1f s; frames min %.0f, median %.0f (%.1f minutes at 50 per second); "
                "%zu bytes of body on average\n",
                bodies.size(), std::chrono::duration<double>(Clock::now() - preparing).count(), percentile(frames, 0),
                percentile(frames, 0.5), percentile(frames, 0.5) / 3000, bodies.empty() ? 0 : bodyBytes / bodies.size());

    std::atomic<std::size_t> next = 0;
    std::mutex resultsMutex;
    std::vector<double> latenciesMs;
    std::map<int, int> statuses;
    auto started = Clock::now();
    auto deadline = started + std::chrono::seconds(settings.seconds);
    std::vector<std::thread> senders;
    for (int s = 0; s < settings.senders; ++s) {
        senders.emplace_back([&, s] {
            httplib::Client client("127.0.0.1", settings.ports[std::size_t(s) % settings.ports.size()]);
            client.set_read_timeout(60, 0);
            client.set_keep_alive(true);
            for (std::size_t n; (n = next++) < bodies.size() && Clock::now() < deadline;) {
                if (settings.rate > 0) std::this_thread::sleep_until(started + std::chrono::milliseconds(1000) * n / settings.rate);
                auto sent = Clock::now();
                auto answer = client.Post("/api/v1/runs", bodies[n], "application/json");
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                std::lock_guard lock(resultsMutex);
                statuses[answer ? answer->status : -1]++;
                if (answer && answer->status == 201) latenciesMs.push_back(ms);
            }
        });
    }
    for (std::thread& sender : senders) sender.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    std::printf("submissions: %zu verified and stored in %.2f s: %.1f per second; latency p50 %.0f ms, p99 %.0f ms\n",
                latenciesMs.size(), seconds, double(latenciesMs.size()) / seconds, percentile(latenciesMs, 0.5),
                percentile(latenciesMs, 0.99));
    std::printf("answers:");
    for (auto [status, count] : statuses) std::printf(" %d x%d", status, count);
    std::printf("\n");
    return latenciesMs.empty() ? 1 : 0;
}
