// The submission decoder: a well-formed run comes out whole; each kind of bad body is refused with its
// error code; names keep to the game's own characters and length.
#include <nlohmann/json.hpp>

#include "scoreboard/submission.h"
#include "scoreboard_test_support.h"

namespace {
using nlohmann::json;
// Letters, digits, '-' and '_'. Both a shorter key and one with '!' appended are refused below.
const std::string PLAYER_KEY = "k3Y-of_a_player_0123456789";

// The replay's base64 decodes to the seven bytes checked below. The lower-case name comes back
// upper-cased.
json goodBody() {
    return {{"ticket", "AAAA"}, {"name", "duck 1"}, {"playerKey", PLAYER_KEY}, {"replay", "UExYUgABAg=="},
            {"claim", {{"score", 120}, {"level", 2}, {"frames", 3000}}}};
}

// Reduces a decode to its error code, or "accepted" when a Submission came out.
std::string codeOf(const std::string& body) {
    auto decoded = decodeSubmission(body);
    if (auto* error = std::get_if<ApiError>(&decoded)) return error->code;
    return "accepted";
}

TEST(Submission, AWellFormedRunDecodesWhole) {
    auto decoded = decodeSubmission(goodBody().dump());
    ASSERT_TRUE(std::holds_alternative<Submission>(decoded));
    const Submission& run = std::get<Submission>(decoded);
    EXPECT_EQ(run.name, "DUCK 1");
    EXPECT_EQ(run.playerKey, PLAYER_KEY);
    EXPECT_EQ(run.replay, std::string("PLXR\0\x01\x02", 7));
    ASSERT_TRUE(run.claim);
    EXPECT_EQ(run.claim->score, 120);

    json noClaim = goodBody();
    noClaim.erase("claim");
    EXPECT_EQ(codeOf(noClaim.dump()), "accepted");
}

// Truncated JSON, a JSON array and an empty body are bad-json. Every other case is a good object
// with one field missing or wrong, which is invalid-field. These include a 300-character ticket, a
// non-base64 or empty replay, and a claim score that is negative or not whole.
TEST(Submission, EachKindOfBadBodyIsRefusedWithItsCode) {
    auto with = [](const char* field, json value) {
        json body = goodBody();
        body[field] = value;
        return body.dump();
    };
    auto without = [](const char* field) {
        json body = goodBody();
        body.erase(field);
        return body.dump();
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"ticket\": ", "bad-json"},
        {"[1, 2]", "bad-json"},
        {"", "bad-json"},
        {without("ticket"), "invalid-field"},
        {with("ticket", 5), "invalid-field"},
        {with("ticket", std::string(300, 'A')), "invalid-field"},
        {without("name"), "invalid-field"},
        {with("playerKey", "short"), "invalid-field"},
        {with("playerKey", PLAYER_KEY + "!"), "invalid-field"},
        {without("replay"), "invalid-field"},
        {with("replay", "not base64!"), "invalid-field"},
        {with("replay", ""), "invalid-field"},
        {with("claim", "high"), "invalid-field"},
        {with("claim", json{{"score", -1}, {"level", 1}, {"frames", 1}}), "invalid-field"},
        {with("claim", json{{"score", 1.5}, {"level", 1}, {"frames", 1}}), "invalid-field"},
    };
    for (const auto& [body, code] : cases) EXPECT_EQ(codeOf(body), code) << body;
}

// Letters are upper-cased; spaces, digits and the punctuation shown are kept. 20 characters pass
// and 21 do not. ';' is allowed, so "A&amp;B" fails on '&'. Angle brackets, quotes, a tab and
// non-ASCII bytes are refused.
TEST(BoardNames, KeepToTheGamesCharactersAndLength) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"ZAPH", "ZAPH"},
        {"quex 2: the duck", "QUEX 2: THE DUCK"},
        {"-./0189:;", "-./0189:;"},
        {"   ", "   "},
        {std::string(20, 'A'), std::string(20, 'A')},
        {std::string(21, 'A'), std::nullopt},
        {"", std::nullopt},
        {"<b>HI</b>", std::nullopt},
        {"A&amp;B", std::nullopt},
        {"\"QUOTE\"", std::nullopt},
        {"TAB\tNAME", std::nullopt},
        {"D\xc3\x9c" "CK", std::nullopt},
    };
    // nullopt means boardName refuses the name.
    for (const auto& [name, shown] : cases) EXPECT_EQ(boardName(name), shown) << name;
}
}  // namespace
