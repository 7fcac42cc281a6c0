// The world board's client: a ticket is fetched while the title shows, for the next game to start from;
// a finished game is queued in a file and sent; the board is read for its screen.
#include "platform/net/world_board_client.h"

#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/files.h"

namespace {
// After a failed ticket request, the next one waits 30 s.
constexpr std::uint32_t TICKET_RETRY_MS = 30000;
// The board lets a ticket live four hours; one older than this is fetched anew rather than risked.
constexpr std::uint32_t TICKET_KEPT_MS = 3 * 3600 * 1000;
// 8u << 20 is 8 MiB, the largest queued game that is read back.
constexpr std::size_t LONGEST_RUN_FILE = 8u << 20;

std::string base64(const std::string& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

// Any element missing rank, name or score, or having the wrong type, gives no row, so one bad
// entry is skipped rather than failing the whole board.
std::optional<WorldBoardRow> rowOf(const nlohmann::json& run) {
    if (!run.is_object()) return std::nullopt;
    const auto rank = run.find("rank"), name = run.find("name"), score = run.find("score");
    if (rank == run.end() || name == run.end() || score == run.end()) return std::nullopt;
    if (!rank->is_number_integer() || !name->is_string() || !score->is_number_integer()) return std::nullopt;
    return WorldBoardRow{rank->get<int>(), name->get<std::string>(), score->get<int>()};
}

// The board's answer in one line for the player: its own message when it gave one.
std::string whyRefused(const HttpAnswer& answer) {
    // Parsing without exceptions turns bad JSON into a discarded value, which is not an object, so
    // the reason falls back to the status, such as "status 503".
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object() && body["error"].contains("message") &&
        body["error"]["message"].is_string()) {
        return body["error"]["message"].get<std::string>();
    }
    return "status " + std::to_string(answer.status);
}

// A refusal is final when the board has looked at the run and will never take it; a busy board, a lost
// connection or a limit of the moment is not.
bool refusedForGood(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

// "run-" and ".json" take 9 characters between them, so a name must have at least one character in
// between; "run-.json" is refused.
bool isQueuedRunName(const std::string& name) { return name.rfind("run-", 0) == 0 && name.size() > 9 && name.ends_with(".json"); }
}  // namespace

WorldBoardClient::WorldBoardClient(std::string address, Backend& below, std::unique_ptr<HttpRequests> http, PlayerFile player)
    : WorldBoard(below), address(std::move(address)), http(std::move(http)), player(std::move(player)) {
    while (!this->address.empty() && this->address.back() == '/') this->address.pop_back();
    // A ticket and any games left from earlier starts are requested as soon as the client exists.
    askForTicket();
    sendQueuedRuns();
}

std::string WorldBoardClient::apiUrl(const std::string& path) const { return address + "/api/v1/" + path; }

// Tags start at 1 and only grow. pending maps each tag to what was asked and, for runs only, the
// queue file name.
int WorldBoardClient::ask(Asked what, HttpRequest request) {
    request.tag = ++lastTag;
    pending[request.tag] = {what, ""};
    http->send(std::move(request));
    return lastTag;
}

void WorldBoardClient::askForTicket() {
    ticketAsked = true;
    ask(TICKET, {0, "POST", apiUrl("tickets"), "{}", {}});
}

void WorldBoardClient::askForBoards() {
    const std::vector<std::string> headers{"X-Player-Key: " + player.key};
    ask(ALL_TIME, {0, "GET", apiUrl("boards/all-time"), "", headers});
    ask(WEEKLY, {0, "GET", apiUrl("boards/weekly"), "", headers});
}

// Games kept from earlier starts go out again.
void WorldBoardClient::sendQueuedRuns() {
    std::error_code error;
    // The error_code overload makes a missing queue folder yield no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(RUN_QUEUE_FOLDER, error)) {
        const std::string name = entry.path().filename().string();
        std::string body;
        if (!isQueuedRunName(name)) continue;
        if (readRegularFile(std::string(RUN_QUEUE_FOLDER) + "/" + name, body, LONGEST_RUN_FILE) == FileReadResult::Read) {
            sendRun(name, body);
        }
    }
}

void WorldBoardClient::sendRun(const std::string& file, const std::string& body) {
    // A file already awaiting an answer is not sent twice, for example when a new game and an old
    // queued one share a name.
    if (!runsInFlight.insert(file).second) return;
    const int tag = ask(RUN, {0, "POST", apiUrl("runs"), body, {}});
    pending[tag].second = file;
}

void WorldBoardClient::present(const Canvas& frame) {
    // The frame goes out first; answers are then taken once per frame on the game's thread.
    below.present(frame);
    takeAnswers();
    const std::uint32_t now = below.milliseconds();
    // Unsigned subtraction keeps the age right even after the 32-bit millisecond clock wraps.
    if (ticket && now - ticket->fetchedAt > TICKET_KEPT_MS) ticket.reset();
    // The signed cast compares times modulo 2^32: with now = 10 and nextTicketAsk = 4294967290,
    // the difference is 16, so the ask is due.
    if (!ticket && !ticketAsked && std::int32_t(now - nextTicketAsk) >= 0) askForTicket();
}

void WorldBoardClient::takeAnswers() {
    for (const HttpAnswer& answer : http->answers()) {
        const auto asked = pending.find(answer.tag);
        // Answers whose tag is not pending are dropped.
        if (asked == pending.end()) continue;
        // The pair is copied before erase, because erase would invalidate it.
        const auto [what, file] = asked->second;
        pending.erase(asked);
        if (what == RUN) {
            tookRun(file, answer);
        } else {
            took(what, answer);
        }
    }
}

void WorldBoardClient::took(Asked what, const HttpAnswer& answer) {
    if (what == TICKET) tookTicket(answer);
    if (what == ALL_TIME) tookBoard(view.allTime, answer);
    if (what == WEEKLY) tookBoard(view.weekly, answer);
}

void WorldBoardClient::tookTicket(const HttpAnswer& answer) {
    // Cleared whatever the outcome, so present may ask again once the retry time has come.
    ticketAsked = false;
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    // Only a 201 carrying a string ticket and a seed that fits 32 bits is kept; anything else
    // counts as a failure.
    if (answer.status == 201 && body.is_object() && body.contains("ticket") && body["ticket"].is_string() &&
        body.contains("seed") && body["seed"].is_number_unsigned() && body["seed"].get<std::uint64_t>() <= UINT32_MAX) {
        ticket = Ticket{body["ticket"].get<std::string>(), body["seed"].get<std::uint32_t>(), below.milliseconds()};
        return;
    }
    nextTicketAsk = below.milliseconds() + TICKET_RETRY_MS;
}

void WorldBoardClient::tookBoard(WorldBoardColumn& column, const HttpAnswer& answer) {
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    // A failed read marks the board unreachable but keeps the rows read earlier.
    if (answer.status != 200 || !body.is_object() || !body.contains("runs") || !body["runs"].is_array()) {
        view.unreachable = true;
        return;
    }
    view.unreachable = false;
    column.read = true;
    column.rows.clear();
    for (const nlohmann::json& run : body["runs"]) {
        // Rows stop at WORLD_BOARD_ROWS_SHOWN; elements rowOf rejects do not count towards it.
        if (column.rows.size() == WORLD_BOARD_ROWS_SHOWN) break;
        if (auto row = rowOf(run)) column.rows.push_back(*row);
    }
    column.own = body.contains("own") ? rowOf(body["own"]) : std::nullopt;
}

void WorldBoardClient::tookRun(const std::string& file, const HttpAnswer& answer) {
    runsInFlight.erase(file);
    const std::string path = std::string(RUN_QUEUE_FOLDER) + "/" + file;
    // A game the board took is removed from the queue, and both boards are read again to show it.
    // A final refusal also removes it. Anything else leaves the file for the next start.
    if (answer.status == 200 || answer.status == 201) {
        removeFile(path);
        askForBoards();
    } else if (refusedForGood(answer.status)) {
        removeFile(path);
        std::cerr << "plinx: the world board refused a game: " << whyRefused(answer) << std::endl;
    } else {
        // Status 0 means no answer came, so the transport's failure text is used.
        const std::string why = answer.status == 0 ? answer.failure : whyRefused(answer);
        std::cerr << "plinx: the world board did not take a game (" << why << "); it is sent again at the next start" << std::endl;
    }
}

// The seed goes to the new game, and the signed ticket is remembered for sendGame. A fresh ticket
// is asked for at once, so the next game can have one too.
std::optional<std::uint32_t> WorldBoardClient::takeTicket() {
    if (!ticket) return std::nullopt;
    const std::uint32_t seed = ticket->seed;
    gameTicket = ticket->signedTicket;
    ticket.reset();
    askForTicket();
    return seed;
}

void WorldBoardClient::keepLastName(const std::string& name) {
    player.lastName = name;
    keepPlayerFile(player);
}

void WorldBoardClient::sendGame(const Replay& replay, const std::string& name) {
    const GameResult& result = replay.result;
    const nlohmann::json run{{"ticket", gameTicket},
                             {"name", name},
                             {"playerKey", player.key},
                             {"replay", base64(encodeReplay(replay))},
                             {"claim", {{"score", result.score}, {"level", result.level}, {"frames", result.frames}}}};
    const std::string body = run.dump();
    // 9 random bytes make 12 characters, which isQueuedRunName accepts.
    const std::string file = "run-" + randomLetters(9) + ".json";
    // Kept before it is sent: a game the board has not answered for is never lost.
    if (!makeFolder(RUN_QUEUE_FOLDER) || !replaceFileAtomically(std::string(RUN_QUEUE_FOLDER) + "/" + file, body)) {
        std::cerr << "plinx: a game for the world board cannot be kept in " << RUN_QUEUE_FOLDER << "/, so it is sent once" << std::endl;
    }
    // The game is sent even when it could not be kept; its answer then finds no file to remove.
    sendRun(file, body);
}

void WorldBoardClient::showBoard() {
    // Both boards are requested before the screen shows; their answers fill view whenever
    // takeAnswers runs at a later present.
    askForBoards();
    runWorldBoardScreen(view);
}

std::unique_ptr<WorldBoard> openWorldBoard(const std::string& address, Backend& below) {
    PlayerFile player;
    std::unique_ptr<HttpRequests> http = startHttpThread();
    // Without an HTTP thread or a player key, the caller gets no board at all.
    if (!http || !openPlayerFile(player)) {
        std::cerr << "plinx: the world board cannot be reached from here (no network library), so it is left out" << std::endl;
        return nullptr;
    }
    return std::make_unique<WorldBoardClient>(address, below, std::move(http), std::move(player));
}
