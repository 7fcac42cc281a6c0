// Tickets: what the server signed reads back; anything else, a changed byte or another key, does not;
// the key file is made once, readable by its owner alone, and a file others may read is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "scoreboard/tickets.h"
#include "scoreboard_test_support.h"

namespace {
// Thirty-two bytes, the length loadOrCreateTicketKey makes, so the signer works with a key of a
// real key's size.
const std::string KEY(32, 'k');

TEST(Tickets, ASignedTicketReadsBackWithItsSeedAndExpiry) {
    TicketSigner signer(KEY);
    // The expiry read back is the start plus the lifetime: 1,000,000 + 60,000 = 1,060,000.
    Ticket ticket = newTicket(1'000'000, 60'000);
    auto read = signer.read(signer.sign(ticket));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, ticket.id);
    EXPECT_EQ(read->seed, ticket.seed);
    EXPECT_EQ(read->expiresMs, 1'060'000);
    // Two tickets made at the same moment still get different ids.
    EXPECT_NE(newTicket(0, 0).id, newTicket(0, 0).id);
}

TEST(Tickets, OnlyTheTextThisKeySignedIsATicket) {
    TicketSigner signer(KEY);
    std::string text = signer.sign(newTicket(0, 60'000));
    auto changed = [&](std::size_t at) {
        std::string forged = text;
        // A byte becomes 'A', or 'B' where it already is 'A', so each forged text differs from the
        // signed one in that byte alone.
        forged[at] = forged[at] == 'A' ? 'B' : 'A';
        return forged;
    };
    // Changed bytes at the start, middle and end, a cut-off last character, extra characters,
    // empty and plain text, and a real ticket signed by another key.
    for (const std::string& forged :
         {changed(0), changed(10), changed(text.size() / 2), changed(text.size() - 1), text.substr(0, text.size() - 1),
          text + "A", text + "=", std::string(), std::string("not a ticket"), TicketSigner(std::string(32, 'x')).sign(newTicket(0, 60'000))}) {
        EXPECT_FALSE(signer.read(forged)) << forged;
    }
}

TEST(TicketKey, IsMadeOnceForItsOwnerAlone) {
    ScratchFolder folder;
    std::string path = folder.path() + "/ticket.key";
    std::string key = loadOrCreateTicketKey(path);
    EXPECT_EQ(key.size(), 32u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second call reads the existing key back instead of making a new one.
    EXPECT_EQ(loadOrCreateTicketKey(path), key);

    ScratchFolder other;
    EXPECT_NE(loadOrCreateTicketKey(other.path() + "/ticket.key"), key);
}

TEST(TicketKey, AKeyOthersMayReadOrALinkIsRefused) {
    ScratchFolder folder;
    std::string path = folder.path() + "/ticket.key";
    loadOrCreateTicketKey(path);
    chmod(path.c_str(), 0640);
    EXPECT_THROW(loadOrCreateTicketKey(path), std::runtime_error);

    std::string link = folder.path() + "/linked.key";
    // Set back to 0600 so the link is refused for being a link, not for its mode.
    chmod(path.c_str(), 0600);
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_THROW(loadOrCreateTicketKey(link), std::runtime_error);

    std::string shortKey = folder.path() + "/short.key";
    // Five bytes with an owner-only mode, so only the key's length is wrong.
    std::ofstream(shortKey) << "short";
    chmod(shortKey.c_str(), 0600);
    EXPECT_THROW(loadOrCreateTicketKey(shortKey), std::runtime_error);
}
}  // namespace
