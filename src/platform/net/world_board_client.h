// The world board's client on the desktop: tickets, the queue of finished games, the board's reading.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/net/http_requests.h"
#include "platform/net/player_file.h"
#include "platform/sdl/world_board.h"
#include "shell/world_board_screen.h"

// Finished games wait in this folder beside the table, a file each, until the board has taken or refused them.
constexpr const char* RUN_QUEUE_FOLDER = "runs";

class WorldBoardClient : public WorldBoard {
public:
    WorldBoardClient(std::string address, Backend& below, std::unique_ptr<HttpRequests> http, PlayerFile player);

    void present(const Canvas& frame) override;
    void showBoard() override;

    // Takes up the answers that have come (each frame does).
    void takeAnswers();
    const WorldBoardView& board() const { return view; }

protected:
    std::optional<std::uint32_t> takeTicket() override;
    void sendGame(const Replay& replay, const std::string& name) override;
    std::string lastName() override { return player.lastName; }
    void keepLastName(const std::string& name) override;

private:
    struct Ticket {
        std::string signedTicket;
        std::uint32_t seed = 0;
        std::uint32_t fetchedAt = 0;  // the backend's clock
    };
    enum Asked { TICKET, ALL_TIME, WEEKLY, RUN };

    void askForTicket();
    void askForBoards();
    void sendQueuedRuns();
    void sendRun(const std::string& file, const std::string& body);
    int ask(Asked what, HttpRequest request);
    void took(Asked what, const HttpAnswer& answer);
    void tookTicket(const HttpAnswer& answer);
    void tookBoard(WorldBoardColumn& column, const HttpAnswer& answer);
    void tookRun(const std::string& file, const HttpAnswer& answer);
    std::string apiUrl(const std::string& path) const;

    std::string address;
    std::unique_ptr<HttpRequests> http;
    PlayerFile player;

    std::optional<Ticket> ticket;           // at hand for the next game
    bool ticketAsked = false;
    std::uint32_t nextTicketAsk = 0;        // after a failure, not before this moment
    std::string gameTicket;                 // the ticket taken by the last game

    int lastTag = 0;
    std::map<int, std::pair<Asked, std::string>> pending;  // what each tag asked, and the run's file
    std::set<std::string> runsInFlight;
    WorldBoardView view;
};
