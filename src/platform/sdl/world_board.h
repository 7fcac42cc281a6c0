// The world board on the desktop: a layer over the game's backend that takes part in a board over the
// network, and the screen that shows the board. One body per system.
#pragma once

#include <memory>
#include <string>

#include "replay/board_layer.h"

// Under it, no frame waits for the network: answers are taken up between frames.
class WorldBoard : public BoardLayer {
public:
    using BoardLayer::BoardLayer;
    // The board's screen, until the player returns to the title.
    virtual void showBoard() = 0;
};

// The board at address, over the backend below; null (with one line on standard error) where this build
// has no way to reach a board.
std::unique_ptr<WorldBoard> openWorldBoard(const std::string& address, Backend& below);
