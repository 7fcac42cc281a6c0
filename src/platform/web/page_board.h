// The world board in the browser: the board of the site that served the page, reached by the page itself
// (web/board.js); the game only takes its tickets and hands it finished games.
#pragma once

#include "replay/board_layer.h"

// Where the site has no board, or the player said no, the page has no ticket to give and nothing is sent.
class PageBoard : public BoardLayer {
public:
    using BoardLayer::BoardLayer;

    // The title's key for the board: the page shows its table of the board.
    static void show();

protected:
    std::optional<std::uint32_t> takeTicket() override;
    void sendGame(const Replay& replay, const std::string& name) override;
    std::string lastName() override;
    void keepLastName(const std::string& name) override;
};
