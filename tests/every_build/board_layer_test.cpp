// The world board's layer: a game with a ticket starts from the ticket's seed, and is sent under the name
// just entered, or else the last one; a game without a ticket is played as always and sent nowhere.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/keyboard.h"
#include "engine/random.h"
#include "hiscore_test_support.h"
#include "replay/board_layer.h"
#include "replay/recorder.h"
#include "shell/level_loop.h"

namespace {
constexpr std::uint32_t TICKET_SEED = 0xC0FFEE42;

// A board that hands out the ticket it is given and keeps what it is sent.
class TestBoard : public BoardLayer {
public:
    using BoardLayer::BoardLayer;
    std::optional<std::uint32_t> ticket;
    std::string kept;
    struct Sent {
        Replay replay;
        std::string name;
    };
    std::vector<Sent> sent;

protected:
    std::optional<std::uint32_t> takeTicket() override { return std::exchange(ticket, std::nullopt); }
    void sendGame(const Replay& replay, const std::string& name) override { sent.push_back({replay, name}); }
    std::string lastName() override { return kept; }
    void keepLastName(const std::string& name) override { kept = name; }
};

class BoardLayerTest : public HiscoreDirTest {};
}  // namespace

TEST_F(BoardLayerTest, ATicketsGameStartsFromItsSeedAndGoesUnderTheNameItWasPlayedUnder) {
    struct Case {
        const char* what;
        bool ticket;
        bool earnsAPlace;
        const char* lastName;  // kept from before
        const char* sentName;  // nullptr: nothing sent
        const char* lastNameAfter;
    };
    const Case cases[] = {
        {"a place: the name just entered", true, true, "OLD", "ACE", "ACE"},
        {"no place: the name entered last", true, false, "OLD", "OLD", "OLD"},
        {"no place and no name ever entered", true, false, "", nullptr, ""},
        {"no ticket: played as always, sent nowhere", false, true, "", nullptr, "ACE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadHiscores();
        if (c.earnsAPlace) game.hiscores[HISCORE_ENTRIES - 1] = makeEntry(nameField("LOW"), "-00001");
        game.playerName.clear();
        Recorder recorder(headless);
        TestBoard board(recorder);
        if (c.ticket) board.ticket = TICKET_SEED;
        board.kept = c.lastName;
        std::vector<Replay> recorded;
        recorder.gameRecorded = [&](const Replay& replay) {
            recorded.push_back(replay);
            board.keepGame(replay);
        };
        const int first = headless.framesPresented;
        headless.everyFrame = [first, typed = false](HeadlessBackend& b, const Canvas&) mutable {
            if (b.framesPresented == first + 120) b.tap(KEY_ESCAPE);
            if (!typed && gameReadsTypedText()) b.type("ace\r");
            typed = typed || gameReadsTypedText();
            if (b.framesPresented > first + 5000) throw StopRun{};
        };
        const std::uint64_t stateBefore = randomState();
        useBackend(&board);
        playGame();
        useBackend(&headless);

        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].randomState, c.ticket ? randomStateAfterSeeding(TICKET_SEED) : stateBefore);
        if (c.sentName) {
            ASSERT_EQ(board.sent.size(), 1u);
            EXPECT_EQ(board.sent[0].name, c.sentName);
            EXPECT_EQ(board.sent[0].replay, recorded[0]);
        } else {
            EXPECT_TRUE(board.sent.empty());
        }
        EXPECT_EQ(board.kept, c.lastNameAfter);
    }
}
