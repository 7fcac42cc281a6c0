// The world board on Windows: this build has no network client yet, so a board asked for is left out.
#include <iostream>

#include "platform/sdl/world_board.h"

std::unique_ptr<WorldBoard> openWorldBoard(const std::string&, Backend&) {
    std::cerr << "plinx: this Windows build cannot reach a world board, so it is left out" << std::endl;
    return nullptr;
}
