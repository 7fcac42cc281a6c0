// Real games played from a ticket's seed by the tests' scripted player.
#include "ticket_games.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/headless/headless_backend.h"

namespace {
void freshGameState() {
    HeadlessBackend quiet;  // the keyboard asks a backend for events as it is flushed
    Backend* before = useBackend(&quiet);
    resetToAFreshGame();
    useBackend(before);
}
}  // namespace

std::string ticketGame(std::uint32_t seed, const ScriptedPlayer& player) {
    freshGameState();
    std::string bytes = recordScriptedGame(player, seed).file;
    if (bytes.empty()) throw std::runtime_error("the scripted game was not recorded");
    return bytes;
}

ScriptedPlayer shortGame(int variant) {
    ScriptedPlayer player;
    player.style = ScriptedPlayer::WALK_SHIFT;
    player.escapeAtFrame = 200 + 7 * variant;
    return player;
}

std::string fixtureGame(const std::string& name) {
    std::ifstream file(std::string(PLINX_REPLAY_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (bytes.str().empty()) throw std::runtime_error("no recorded-game fixture " + name);
    return bytes.str();
}
