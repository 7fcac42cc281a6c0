// The world board's layer: a game that will count starts from the seed the board chose, and is sent once
// its name is settled.
#include "replay/board_layer.h"

#include "engine/random.h"
#include "shell/game_state.h"

// The one place the game's random source is seeded again; the game cannot tell, and the recording below
// starts from there.
void BoardLayer::gameStarted() {
    const std::optional<std::uint32_t> seed = takeTicket();
    gameHasTicket = seed.has_value();
    if (seed) seedRandom(*seed);
    below.gameStarted();
}

void BoardLayer::keepGame(const Replay& replay) {
    finished.reset();
    if (gameHasTicket) finished = replay;
    gameHasTicket = false;
}

std::string BoardLayer::nameOfFinishedGame() {
    const bool entered = game.newRank != NO_RANK && !game.playerName.empty();
    if (entered && game.playerName != lastName()) keepLastName(game.playerName);
    return entered ? game.playerName : lastName();
}

// A player who has never entered a name sends nothing.
void BoardLayer::gameFinished() {
    below.gameFinished();
    const std::string name = nameOfFinishedGame();
    if (finished && !name.empty()) sendGame(*finished, name);
    finished.reset();
}
