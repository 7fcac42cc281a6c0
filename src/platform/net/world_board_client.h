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

    void pumpEvents() override { below.pumpEvents(); }
    std::uint32_t milliseconds() override { return below.milliseconds(); }
    void present(const Canvas& frame) override;
    void writeLine(const std::string& line) override { below.writeLine(line); }
    void soundStarted(const Sound& sound) override { below.soundStarted(sound); }
    void filesChanged() override { below.filesChanged(); }
    void gameStarted() override;
    void gameEnded() override { below.gameEnded(); }
    void gameFinished() override;

    void keepGame(const Replay& replay) override;
    void showBoard() override;

    // Takes up the answers that have come (each frame does).
    void takeAnswers();
    const WorldBoardView& board() const { return view; }

private:
    struct Ticket {
        std::string signedTicket;
        std::uint32_t seed = 0;
        std::uint32_t fetchedAt = 0;  // the backend's clock
    };
    struct FinishedGame {
        std::string ticket;
        Replay replay;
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
    std::string nameForTheGame();
    std::string apiUrl(const std::string& path) const;

    std::string address;
    Backend& below;
    std::unique_ptr<HttpRequests> http;
    PlayerFile player;

    std::optional<Ticket> ticket;           // at hand for the next game
    bool ticketAsked = false;
    std::uint32_t nextTicketAsk = 0;        // after a failure, not before this moment
    std::optional<std::string> gameTicket;  // the ticket of the game under way
    std::optional<FinishedGame> finished;   // the last game, until its name is settled

    int lastTag = 0;
    std::map<int, std::pair<Asked, std::string>> pending;  // what each tag asked, and the run's file
    std::set<std::string> runsInFlight;
    WorldBoardView view;
};
