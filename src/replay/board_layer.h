// A layer over the game's backend for a world board: the one place a game's random source is seeded again
// (from a ticket's seed), and the name a finished game is sent under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/backend.h"
#include "replay/replay_format.h"

// It goes over the recording layer, so that the recording starts from the ticket's seed. Where it takes
// its tickets, keeps the player's last name and sends games is the platform's.
class BoardLayer : public Backend {
public:
    explicit BoardLayer(Backend& below) : below(below) {}

    void pumpEvents() override { below.pumpEvents(); }
    std::uint32_t milliseconds() override { return below.milliseconds(); }
    void present(const Canvas& frame) override { below.present(frame); }
    void writeLine(const std::string& line) override { below.writeLine(line); }
    void soundStarted(const Sound& sound) override { below.soundStarted(sound); }
    void filesChanged() override { below.filesChanged(); }
    void gameStarted() override;
    void gameEnded() override { below.gameEnded(); }
    void gameFinished() override;

    // A finished game, as the recording layer kept it.
    void keepGame(const Replay& replay);

protected:
    // The seed of a ticket at hand, taken for the game that starts now; none when there is no ticket.
    virtual std::optional<std::uint32_t> takeTicket() = 0;
    // A game played from the ticket taken for it, to go to the board under the name.
    virtual void sendGame(const Replay& replay, const std::string& name) = 0;
    // The name the player entered last, kept by the platform; empty before the first.
    virtual std::string lastName() = 0;
    virtual void keepLastName(const std::string& name) = 0;

    Backend& below;

private:
    // The name just entered for a place in the table, or else the one entered last.
    std::string nameOfFinishedGame();

    bool gameHasTicket = false;
    std::optional<Replay> finished;  // the last game played from a ticket, until its name is settled
};
