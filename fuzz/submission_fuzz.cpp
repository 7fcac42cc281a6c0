// Fuzz target: what a submitted run may carry. Input that opens with '{' is a whole POST /api/v1/runs body
// (the JSON decoder, the ticket reader, and the replay inside, verified); any other input is a replay's
// bytes alone, verified as the board's verifier processes do.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scoreboard/submission.h"
#include "scoreboard/tickets.h"
#include "scoreboard/verifier.h"

namespace {
void checkVerdict(const std::string& replay) {
    Verdict verdict = verifyHere(replay);
    // A refusal always says why; an accepted game has a sane result.
    if (!verdict.accepted && verdict.refusal.empty()) std::abort();
    if (verdict.accepted && (verdict.score < 0 || verdict.level < 1 || verdict.frames < 0)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TicketSigner signer(std::string(TICKET_KEY_BYTES, 'k'));
    std::string input(reinterpret_cast<const char*>(data), size);
    if (input.empty() || input[0] != '{') {
        checkVerdict(input);
        return 0;
    }
    auto decoded = decodeSubmission(input);
    if (auto* run = std::get_if<Submission>(&decoded)) {
        signer.read(run->ticket);
        if (!boardName(run->name) || !isPlayerKey(run->playerKey)) std::abort();
        checkVerdict(run->replay);
    } else if (std::get<ApiError>(decoded).code.empty()) {
        std::abort();
    }
    return 0;
}
