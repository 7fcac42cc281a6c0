// The recorded-game file: a fixed header, the deflated body of varints, a CRC-32 of it all.
#include "replay/replay_format.h"

#include <array>

#include "replay/compression.h"

namespace {
// The first bytes of every file; a file that starts any other way, even one cut short inside them,
// is refused as foreign.
constexpr char MAGIC[] = {'P', 'L', 'I', 'N', 'X', 'R', 'P', 'L'};
constexpr std::size_t MAGIC_SIZE = sizeof MAGIC;
// Checked before the header's size, so a file of another format is named as such even when it is
// shorter than this format's header.
constexpr int FORMAT_VERSION = 1;
// magic, format version, rules version (2 bytes), body size (4), stream size (4); the CRC-32 after the stream.
constexpr std::size_t HEADER_SIZE = MAGIC_SIZE + 1 + 2 + 4 + 4;
constexpr std::size_t CHECKSUM_SIZE = 4;
// The inflated body may claim at most 16 MiB; checkEnvelope refuses a larger claim before anything
// is inflated.
constexpr std::uint32_t MOST_BODY_BYTES = 16u << 20;
// readInput stops with an IMPOSSIBLE verdict at the input that would go past this count.
constexpr std::size_t MOST_INPUTS = 2000000;  // far more than hands can give in 500 000 frames
// The highest Unicode code point; a typed character's code is read within 0 to this.
constexpr int HIGHEST_CHARACTER = 0x10FFFF;

// A frame's header: its input count above two flags.
constexpr std::uint64_t OTHER_ADVANCE = 1;  // a clock step other than 20 ms follows
constexpr std::uint64_t FINAL_FRAME = 2;    // the game's final frame; the game's result follows its inputs
// The input count sits above these two bits: 3 inputs with a clock step other than 20 ms give (3
// << 2) | 1 = 13.
constexpr int FRAME_FLAG_BITS = 2;
// An input's head holds its kind in the low three bits and the query step above them, so a kind
// must fit below 8.
constexpr int INPUT_KIND_BITS = 3;

// CRC-32 as in zlib and PNG (polynomial 0xEDB88320, reflected, inverted at both ends).
std::uint32_t crc32Of(const char* bytes, std::size_t size) {
    // Built on the first call only, from a local static; each entry is byte n pushed through eight
    // shift-and-xor rounds.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ std::uint8_t(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Writes the low bytes bytes of value, lowest first; any higher bits are dropped.
void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::uint64_t littleEndianAt(const std::string& in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(std::uint8_t(in[at + i])) << (8 * i);
    return value;
}

// Maps signed to unsigned so small magnitudes stay small: 0, -1, 1, -2 become 0, 1, 2, 3; a 33 ms
// step is stored as 13, which becomes 26.
std::uint64_t zigzag(std::int64_t value) { return (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63); }
std::int64_t unzigzag(std::uint64_t value) { return std::int64_t(value >> 1) ^ -std::int64_t(value & 1); }

// Only RELEASE_ALL is written and read without a key code after its head.
bool hasCode(KeyboardInput::Kind kind) { return kind != KeyboardInput::RELEASE_ALL; }

class BodyWriter {
public:
    // Seven bits per byte, lowest first, high bit set while more follow: 300 becomes 0xAC 0x02.
    void varint(std::uint64_t value) {
        while (value >= 0x80) {
            bytes.push_back(char(0x80 | (value & 0x7F)));
            value >>= 7;
        }
        bytes.push_back(char(value));
    }

    // A step is its run of quiet frames, a head of input count and flags, the clock step only when
    // it differs, then its inputs.
    void frame(const Replay& replay, const ReplayStep& step, bool final) {
        varint(step.quietFrames);
        // The final frame never writes a clock step, since readStep sets 20 ms for it whatever was
        // recorded.
        bool otherAdvance = !final && step.advance != FRAME_STEP_MS;
        varint((std::uint64_t(step.inputCount) << FRAME_FLAG_BITS) | (otherAdvance ? OTHER_ADVANCE : 0) |
               (final ? FINAL_FRAME : 0));
        if (otherAdvance) varint(zigzag(step.advance - FRAME_STEP_MS));
        // Each input's query is stored as its distance from the one before it in the same frame,
        // starting from 0: queries 0, 0, 2 are stored as 0, 0, 2, and 1, 3 as 1, 2.
        std::uint32_t pump = 0;
        for (std::uint32_t i = step.firstInput; i < step.firstInput + step.inputCount; ++i) {
            const RecordedInput& recorded = replay.inputs[i];
            varint((std::uint64_t(recorded.pump - pump) << INPUT_KIND_BITS) | recorded.input.kind);
            if (hasCode(recorded.input.kind)) varint(std::uint32_t(recorded.input.code));
            pump = recorded.pump;
        }
    }

    std::string bytes;
};

// Reads the body; the first fault it meets is kept and every later read gives 0.
class BodyReader {
public:
    explicit BodyReader(const std::string& body) : body(body) {}

    std::uint64_t varint() {
        std::uint64_t value = 0;
        // At most ten bytes: shifts 0 to 63 in sevens; a tenth byte may only add bit 63, so it
        // must be 0 or 1.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= body.size()) return fail("it ends inside a number");
            auto byte = std::uint8_t(body[at++]);
            if (shift == 63 && byte > 1) return fail("a number is too big");
            value |= std::uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        return fail("a number is too long");
    }

    // A varint that must lie in [low, high].
    std::int64_t varintWithin(std::int64_t low, std::int64_t high, const char* what) {
        // The read value is capped at INT64_MAX before conversion, so a huge number fails the
        // range test instead of wrapping negative.
        return within(std::int64_t(std::min<std::uint64_t>(varint(), INT64_MAX)), low, high, what);
    }

    std::int64_t signedVarintWithin(std::int64_t low, std::int64_t high, const char* what) {
        return within(unzigzag(varint()), low, high, what);
    }

    std::uint64_t fixed64() {
        // at never passes body.size(), since fail moves it to the end, so this subtraction cannot
        // wrap.
        if (body.size() - at < 8) return fail("it ends inside the random state");
        std::uint64_t value = littleEndianAt(body, at, 8);
        at += 8;
        return value;
    }

    // Keeps only the first fault and moves to the end, so each later read meets the end, returns 0
    // and leaves the first reason in place.
    std::uint64_t fail(const std::string& why, ReplayProblem kind = ReplayProblem::DAMAGED) {
        if (fault.empty()) {
            fault = why;
            faultKind = kind;
        }
        at = body.size();
        return 0;
    }

    bool atEnd() const { return at == body.size(); }

    std::string fault;
    ReplayProblem faultKind = ReplayProblem::NONE;

private:
    std::int64_t within(std::int64_t value, std::int64_t low, std::int64_t high, const char* what) {
        // Out of range gives 0, the value fail returns, and the fault is kept as DAMAGED.
        if (value < low || value > high) return std::int64_t(fail(std::string(what) + " is out of range"));
        return value;
    }

    const std::string& body;
    std::size_t at = 0;
};

void readInput(BodyReader& in, std::uint32_t& pump, Replay& replay) {
    std::uint64_t head = in.varint();
    auto kind = std::uint64_t(head & ((1u << INPUT_KIND_BITS) - 1));
    // The kind is checked before the query step and before any code is read, so an unknown kind
    // reads nothing more.
    if (kind > KeyboardInput::CHARACTER) {
        in.fail("an input of unknown kind " + std::to_string(kind));
        return;
    }
    // Capped first so the sum below is done in 64 bits and cannot wrap; the query number stays
    // within INT32_MAX.
    std::uint64_t pumpStep = std::min<std::uint64_t>(head >> INPUT_KIND_BITS, INT32_MAX);
    if (pump + pumpStep > INT32_MAX) {
        in.fail("a query number is out of range");
        return;
    }
    pump += std::uint32_t(pumpStep);
    if (replay.inputs.size() >= MOST_INPUTS) {
        in.fail("the recording holds more than 2 000 000 inputs, more than hands can give", ReplayProblem::IMPOSSIBLE);
        return;
    }
    RecordedInput recorded{pump, {KeyboardInput::Kind(kind), 0}};
    if (kind == KeyboardInput::CHARACTER) {
        recorded.input.code = int(in.varintWithin(0, HIGHEST_CHARACTER, "a typed character"));
    } else if (hasCode(recorded.input.kind)) {
        recorded.input.code = int(in.varintWithin(0, KEY_CODE_COUNT - 1, "a key code"));
    }
    replay.inputs.push_back(recorded);
}

// One step; false after the final frame's, or at a fault.
bool readStep(BodyReader& in, Replay& replay, std::int64_t& frames) {
    // The step's advance keeps its default when neither flag asks for another.
    ReplayStep step;
    // One past the frame limit is let through here; the running total below is what refuses a
    // recording that is too long.
    step.quietFrames = std::uint32_t(in.varintWithin(0, MOST_REPLAY_FRAMES + 1, "a run of quiet frames"));
    std::uint64_t head = in.varint();
    bool final = (head & FINAL_FRAME) != 0;
    if (head & OTHER_ADVANCE) step.advance = FRAME_STEP_MS + in.signedVarintWithin(INT32_MIN, INT32_MAX, "a clock step");
    if (final) step.advance = FRAME_STEP_MS;  // no flip follows the final frame
    std::uint64_t count = head >> FRAME_FLAG_BITS;
    step.firstInput = std::uint32_t(replay.inputs.size());
    std::uint32_t pump = 0;
    // Inputs stop at the first fault, and inputCount counts only those actually pushed, so steps
    // and inputs stay consistent.
    for (std::uint64_t i = 0; i < count && in.fault.empty(); ++i) readInput(in, pump, replay);
    step.inputCount = std::uint32_t(replay.inputs.size()) - step.firstInput;
    replay.steps.push_back(step);
    // The final step's own frame is not counted, as in Replay::frameCount: quiet runs of 3 then a
    // final 2 give 4 + 2 = 6 frames.
    frames += std::int64_t(step.quietFrames) + (final ? 0 : 1);
    if (frames > MOST_REPLAY_FRAMES) {
        in.fail("the recording runs past 500 000 frames, more than a game may", ReplayProblem::IMPOSSIBLE);
    }
    return !final && in.fault.empty();
}

void readResult(BodyReader& in, GameResult& result) {
    result.score = int(in.signedVarintWithin(INT32_MIN, INT32_MAX, "the score"));
    result.level = int(in.varintWithin(0, INT32_MAX, "the level"));
    result.frames = in.varintWithin(0, MOST_REPLAY_FRAMES, "the frame count");
}

ReplayVerdict problem(ReplayProblem kind, const std::string& message) { return {kind, message}; }

std::string bytesText(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// The fixed frame around the body: magic, versions, sizes and the checksum.
ReplayVerdict checkEnvelope(const std::string& file, std::uint32_t& bodySize, std::uint32_t& streamSize) {
    // Tested first, so no later check or checksum runs over an oversized file.
    if (file.size() > MOST_REPLAY_BYTES) {
        return problem(ReplayProblem::TOO_BIG, "the file is " + bytesText(file.size()) +
                                                   "; a recorded game is at most 4 MB");
    }
    std::size_t magicSeen = std::min(file.size(), MAGIC_SIZE);
    // A prefix compare: an empty file, or one that differs within the bytes it has, is foreign;
    // one that is only short reaches the later checks.
    if (file.compare(0, magicSeen, std::string(MAGIC, magicSeen)) != 0 || file.empty()) {
        return problem(ReplayProblem::FOREIGN, "this is not a recorded Plinx game");
    }
    if (file.size() > MAGIC_SIZE && std::uint8_t(file[MAGIC_SIZE]) != FORMAT_VERSION) {
        return problem(ReplayProblem::OTHER_FORMAT, "recorded in replay format " +
                                                        std::to_string(std::uint8_t(file[MAGIC_SIZE])) +
                                                        "; this build reads format " + std::to_string(FORMAT_VERSION));
    }
    if (file.size() < HEADER_SIZE) {
        return problem(ReplayProblem::CUT_SHORT, "the file is cut short: " + bytesText(file.size()) +
                                                     ", less than its header");
    }
    // After the magic come one format byte and two rules-version bytes, so the body size starts 3
    // bytes past the magic and the stream size 7.
    bodySize = std::uint32_t(littleEndianAt(file, MAGIC_SIZE + 3, 4));
    streamSize = std::uint32_t(littleEndianAt(file, MAGIC_SIZE + 7, 4));
    std::uint64_t whole = HEADER_SIZE + std::uint64_t(streamSize) + CHECKSUM_SIZE;
    if (file.size() < whole) {
        return problem(ReplayProblem::CUT_SHORT,
                       "the file is cut short: " + bytesText(file.size()) + " of " + std::to_string(whole));
    }
    if (file.size() > whole) {
        return problem(ReplayProblem::DAMAGED,
                       "the file is damaged: " + bytesText(file.size() - whole) + " after its end");
    }
    // The checksum covers the header and the stream, the whole file but its last four bytes.
    if (crc32Of(file.data(), whole - CHECKSUM_SIZE) != littleEndianAt(file, whole - CHECKSUM_SIZE, 4)) {
        return problem(ReplayProblem::DAMAGED, "the file is damaged: its checksum does not match");
    }
    // Checked only after the checksum matches, so the claimed size comes from a file that was not
    // damaged in transit.
    if (bodySize > MOST_BODY_BYTES) return problem(ReplayProblem::DAMAGED, "the file is damaged: its body is too big");
    return {};
}
}  // namespace

std::int64_t Replay::frameCount() const {
    std::int64_t frames = 0;
    for (const ReplayStep& step : steps) frames += std::int64_t(step.quietFrames) + 1;
    // The last step's own frame is not counted; two steps with no quiet frames give 2 - 1 = 1
    // frame.
    return steps.empty() ? 0 : frames - 1;
}

std::string encodeReplay(const Replay& replay) {
    BodyWriter body;
    putLittleEndian(body.bytes, replay.randomState, 8);
    body.varint(replay.startClock);
    // Only the last step is written as final; the reader stops at the first final flag it meets.
    for (std::size_t i = 0; i < replay.steps.size(); ++i) body.frame(replay, replay.steps[i], i + 1 == replay.steps.size());
    body.varint(zigzag(replay.result.score));
    body.varint(std::uint64_t(replay.result.level));
    body.varint(std::uint64_t(replay.result.frames));

    return sealReplayBody(replay.rulesVersion, body.bytes);
}

std::string sealReplayBody(int rulesVersion, const std::string& body) {
    std::string stream = deflateBytes(body);
    std::string file(MAGIC, MAGIC_SIZE);
    file.push_back(char(FORMAT_VERSION));
    putLittleEndian(file, std::uint16_t(rulesVersion), 2);
    putLittleEndian(file, body.size(), 4);
    putLittleEndian(file, stream.size(), 4);
    file += stream;
    // The checksum is taken over everything appended so far, matching what checkEnvelope
    // recomputes.
    putLittleEndian(file, crc32Of(file.data(), file.size()), 4);
    return file;
}

ReplayVerdict decodeReplay(const std::string& file, Replay& replay) {
    // Cleared first, so a refused file leaves no part of a previous replay behind.
    replay = Replay{};
    std::uint32_t bodySize = 0, streamSize = 0;
    if (ReplayVerdict envelope = checkEnvelope(file, bodySize, streamSize); !envelope.ok()) return envelope;
    replay.rulesVersion = int(littleEndianAt(file, MAGIC_SIZE + 1, 2));

    std::string body;
    // The stream must inflate to exactly the body size the header gives, or the file counts as
    // damaged.
    if (!inflateBytes(file.substr(HEADER_SIZE, streamSize), bodySize, body)) {
        return problem(ReplayProblem::DAMAGED, "the file is damaged: its compressed body does not inflate");
    }
    BodyReader in(body);
    replay.randomState = in.fixed64();
    replay.startClock = std::uint32_t(in.varintWithin(0, UINT32_MAX, "the starting clock"));
    std::int64_t frames = 0;
    // readStep does all the work; the loop ends after the final frame's step or at the first
    // fault.
    while (readStep(in, replay, frames)) {
    }
    // Runs even after a fault: the reader then gives zeros and keeps the first reason.
    readResult(in, replay.result);
    if (in.fault.empty() && !in.atEnd()) in.fail("there are bytes after the game's result");
    // An IMPOSSIBLE fault comes from a readable file, so its message is returned without the
    // damaged prefix.
    if (in.faultKind == ReplayProblem::IMPOSSIBLE) return problem(in.faultKind, in.fault);
    if (!in.fault.empty()) return problem(in.faultKind, "the file is damaged: " + in.fault);
    return {};
}
