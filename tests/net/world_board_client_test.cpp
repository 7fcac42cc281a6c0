// The desktop's world-board client: finished games wait in runs/ until the board takes or refuses them, and
// a ticket that has come seeds the next game.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/random.h"
#include "hiscore_test_support.h"
#include "platform/net/world_board_client.h"

namespace {
// The kept game sits in the run queue folder under a file name of its own. Whether that file still
// exists after an answer tells whether the client still keeps the game.
const std::string KEPT_RUN = std::string(RUN_QUEUE_FOLDER) + "/run-earlier.json";
const std::string KEPT_BODY = R"({"ticket": "t", "name": "ACE", "replay": "UExJTlg="})";

// Requests are kept for the test to answer.
class FakeHttp : public HttpRequests {
public:
    std::vector<HttpRequest> sent;
    std::vector<HttpAnswer> waiting;
    void send(HttpRequest request) override { sent.push_back(std::move(request)); }
    std::vector<HttpAnswer> answers() override { return std::exchange(waiting, {}); }

    // Returns the tag of the first recorded request whose URL ends with urlEnd and, when body is
    // given, whose body matches it exactly. Returns -1 if no request matches.
    int tagOf(const std::string& urlEnd, const std::string& body = "") const {
        for (const HttpRequest& request : sent) {
            if (request.url.ends_with(urlEnd) && (body.empty() || request.body == body)) return request.tag;
        }
        return -1;
    }
};

class WorldBoardClientTest : public HiscoreDirTest {
protected:
    // A client started with one game kept from an earlier start.
    WorldBoardClient& start() {
        EXPECT_TRUE(makeFolder(RUN_QUEUE_FOLDER));
        EXPECT_TRUE(replaceFileAtomically(KEPT_RUN, KEPT_BODY));
        // http keeps a raw pointer to the fake before ownership moves into the client, so it can
        // be used only while client lives. Each call replaces the previous client.
        auto requests = std::make_unique<FakeHttp>();
        http = requests.get();
        // The player key is 43 'k' characters; the first test searches standard error for this
        // string.
        client = std::make_unique<WorldBoardClient>("http://board.test/", headless, std::move(requests),
                                                    PlayerFile{std::string(43, 'k'), "ACE"});
        return *client;
    }

    FakeHttp* http = nullptr;
    std::unique_ptr<WorldBoardClient> client;
};
}  // namespace

TEST_F(WorldBoardClientTest, AKeptGameIsSentAtTheStartAndStaysUntilTheBoardTakesOrRefusesIt) {
    struct Case {
        const char* what;
        long status;
        const char* body;
        bool kept;
        const char* said;  // on standard error; "" for nothing
    };
    const Case cases[] = {
        {"taken", 201, R"({"rank": 1})", false, ""},
        {"the same game taken before", 200, R"({"rank": 1})", false, ""},
        {"refused for good, with the board's reason", 422,
         R"({"error": {"code": "replay-refused", "message": "the clock goes back"}})", false,
         "the world board refused a game: the clock goes back"},
        {"busy: tried again at the next start", 503, R"({"error": {"code": "busy", "message": "busy"}})", true,
         "sent again at the next start"},
        {"too many at once", 429, "", true, "sent again at the next start"},
        {"no answer", 0, "", true, "sent again at the next start"},
    };
    // Each case starts a fresh client over a fresh queue and answers only the kept game's request.
    // Both are torn down at the end, so the next case sends the kept game again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldBoardClient& board = start();
        const int tag = http->tagOf("/api/v1/runs", KEPT_BODY);
        ASSERT_NE(tag, -1) << "the kept game is sent at the start";
        EXPECT_NE(http->tagOf("/api/v1/tickets"), -1) << "a ticket is asked for at the start";
        testing::internal::CaptureStderr();
        // A status of 0 comes with a connection failure text, as an unanswered request would; the
        // other cases carry no failure text.
        http->waiting.push_back({tag, c.status, c.body, c.status == 0 ? "Couldn't connect to server" : ""});
        board.takeAnswers();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::filesystem::exists(KEPT_RUN), c.kept);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(std::string(43, 'k')), std::string::npos) << "the player key is never shown";
        // An empty expected message means standard error must stay entirely empty, not just lack
        // some text.
        if (*c.said == 0) {
            EXPECT_EQ(said, "");
        }
        client.reset();
        std::filesystem::remove_all(RUN_QUEUE_FOLDER);
    }
}

TEST_F(WorldBoardClientTest, TheNextGameStartsFromTheSeedOfTheTicketThatCame) {
    WorldBoardClient& board = start();
    // The seed 4000000000 is above 2147483647, so it matches randomStateAfterSeeding(4000000000u)
    // only if it is carried as an unsigned value all the way through.
    http->waiting.push_back({http->tagOf("/api/v1/tickets"), 201, R"({"ticket": "signed", "seed": 4000000000})", ""});
    board.takeAnswers();
    const std::size_t asked = http->sent.size();
    board.gameStarted();
    EXPECT_EQ(randomState(), randomStateAfterSeeding(4000000000u));
    EXPECT_EQ(http->sent.size(), asked + 1) << "the next ticket is asked for at once";

    // The first gameStarted used up the ticket. Seeding 5 by hand and starting again shows that,
    // with no ticket at hand, the random state is left as it was.
    seedRandom(5);
    board.gameStarted();
    EXPECT_EQ(randomState(), randomStateAfterSeeding(5)) << "without a ticket at hand the game is not seeded again";
}
