// The JSON body of a submitted run, decoded and checked field by field.
#include "scoreboard/submission.h"

#include <nlohmann/json.hpp>

#include "hiscore/hiscore_table.h"
#include "scoreboard/encoding.h"

namespace {
using nlohmann::json;
// 22 characters from a 64-symbol alphabet carry 22 × 6 = 132 bits, enough for the 128 random bits
// a key holds.
constexpr std::size_t MIN_PLAYER_KEY = 22;
constexpr std::size_t MAX_PLAYER_KEY = 128;
constexpr std::size_t MAX_TICKET_TEXT = 256;

ApiError invalid(const std::string& message) { return ApiError{400, "invalid-field", message}; }

// The text field `key`, or nullopt when it is missing or not text.
std::optional<std::string> textField(const json& body, const char* key) {
    auto field = body.find(key);
    if (field == body.end() || !field->is_string()) return std::nullopt;
    return field->get<std::string>();
}

// Only JSON integers from 0 to 1,000,000,000 count. A float such as 3.0, a negative number or a
// larger one gives nullopt. The bound keeps the value inside int before the cast.
std::optional<int> countField(const json& claim, const char* key) {
    auto field = claim.find(key);
    if (field == claim.end() || !field->is_number_integer()) return std::nullopt;
    auto value = field->get<long long>();
    if (value < 0 || value > 1'000'000'000) return std::nullopt;
    return int(value);
}

std::variant<Claim, ApiError> decodeClaim(const json& claim) {
    if (!claim.is_object()) return invalid("\"claim\" is an object of score, level and frames");
    auto score = countField(claim, "score");
    auto level = countField(claim, "level");
    auto frames = countField(claim, "frames");
    // All three counts must be present and valid; one bad field refuses the whole claim with a
    // single message.
    if (!score || !level || !frames) return invalid("\"claim\" has score, level and frames as whole numbers");
    return Claim{*score, *level, *frames};
}

bool isKeyCharacter(char c) {
    // The letters, digits, '-' and '_' of the URL-safe base64 alphabet.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
}  // namespace

std::optional<std::string> boardName(const std::string& name) {
    // The length is checked in bytes before any mapping. Each lowercase letter is raised, so "ab"
    // is tested as "AB". Any byte isNameChar refuses, such as one of a multibyte character,
    // rejects the whole name.
    if (name.empty() || name.size() > std::size_t(NAME_FIELD_LENGTH)) return std::nullopt;
    std::string shown;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (!isNameChar(static_cast<unsigned char>(c))) return std::nullopt;
        shown.push_back(c);
    }
    return shown;
}

bool isPlayerKey(const std::string& key) {
    if (key.size() < MIN_PLAYER_KEY || key.size() > MAX_PLAYER_KEY) return false;
    for (char c : key) {
        if (!isKeyCharacter(c)) return false;
    }
    return true;
}

std::variant<Submission, ApiError> decodeSubmission(std::string_view text) {
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded()) return ApiError{400, "bad-json", "The body is not JSON."};
    if (!body.is_object()) return ApiError{400, "bad-json", "The body is a JSON object."};
    Submission run;
    auto ticket = textField(body, "ticket");
    // Fields are checked in this order, and only the first bad one is reported.
    if (!ticket || ticket->empty() || ticket->size() > MAX_TICKET_TEXT) return invalid("\"ticket\" is the ticket's text");
    run.ticket = *ticket;
    auto name = textField(body, "name");
    auto shown = name ? boardName(*name) : std::nullopt;
    if (!shown) {
        return invalid("\"name\" is 1 to 20 characters: letters A-Z, digits, spaces and - . / : ;");
    }
    run.name = *shown;
    auto key = textField(body, "playerKey");
    if (!key || !isPlayerKey(*key)) return invalid("\"playerKey\" is 22 to 128 characters of A-Z a-z 0-9 - _");
    run.playerKey = *key;
    auto replayText = textField(body, "replay");
    // Bounding the text before decoding caps the work: 4,194,304 / 3 = 1,398,101, × 4 = 5,592,404,
    // + 4 = 5,592,408 characters. That is exactly the base64 length of a 4 MB replay.
    if (!replayText || replayText->size() > MAX_REPLAY_BYTES / 3 * 4 + 4) {
        return invalid("\"replay\" is the recorded game in base64, at most 4 MB");
    }
    auto replay = base64Decode(*replayText);
    if (!replay || replay->empty()) return invalid("\"replay\" is the recorded game in base64");
    run.replay = std::move(*replay);
    // An absent or null claim leaves run.claim empty. Any other value must decode fully, or the
    // whole submission is refused.
    if (auto claim = body.find("claim"); claim != body.end() && !claim->is_null()) {
        auto decoded = decodeClaim(*claim);
        if (auto* error = std::get_if<ApiError>(&decoded)) return *error;
        run.claim = std::get<Claim>(decoded);
    }
    return run;
}
