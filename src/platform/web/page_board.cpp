// The world board's layer in the browser: tickets, names and finished games pass to the page's board.
#include "platform/web/page_board.h"

#include "platform/web/browser_page.h"

namespace {
constexpr int LONGEST_NAME = 64;
}

void PageBoard::show() { plinx_board_show(); }

std::optional<std::uint32_t> PageBoard::takeTicket() {
    std::uint32_t seed = 0;
    if (!plinx_board_take_ticket(&seed)) return std::nullopt;
    return seed;
}

void PageBoard::sendGame(const Replay& replay, const std::string& name) {
    const std::string bytes = encodeReplay(replay);
    plinx_board_send(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()), name.c_str());
}

std::string PageBoard::lastName() {
    char name[LONGEST_NAME + 1] = {};
    plinx_board_last_name(name, sizeof name);
    return name;
}

void PageBoard::keepLastName(const std::string& name) { plinx_board_keep_last_name(name.c_str()); }
