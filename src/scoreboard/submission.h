// A submitted run as it arrives: the JSON body of POST /api/v1/runs, decoded and checked field by field
// before anything is verified or stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "scoreboard/api_error.h"

// What the client says its game scored: only compared with the verifier's result and logged.
struct Claim {
    int score = 0;
    int level = 0;
    int frames = 0;
};

struct Submission {
    std::string ticket;
    std::string name;       // upper case, in the game's own character set
    std::string playerKey;
    std::string replay;     // the recorded game's bytes
    std::optional<Claim> claim;
};

// Replays larger than this are refused before they are decoded.
constexpr std::size_t MAX_REPLAY_BYTES = 4 * 1024 * 1024;

// The name as the board shows it: 1 to 20 of the game's name characters, a..z taken as A..Z (as the game's
// name entry does); nullopt for any other name.
std::optional<std::string> boardName(const std::string& name);
// A player's key: 22 to 128 characters of A-Z a-z 0-9 - _ (at least 128 random bits), made by the client.
bool isPlayerKey(const std::string& key);

std::variant<Submission, ApiError> decodeSubmission(std::string_view body);
