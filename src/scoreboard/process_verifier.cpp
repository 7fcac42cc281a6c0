// Verifier processes: a length-prefixed replay in on a pipe, its verdict out as one JSON line.
#include "scoreboard/process_verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "scoreboard/submission.h"

namespace {
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Retries after signals and continues after partial writes; an error or a zero-byte write gives
// false.
bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}

// End of file before count bytes gives false, so a closed pipe stops the reader.
bool readAll(int fd, char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t got = ::read(fd, bytes, count);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        count -= std::size_t(got);
    }
    return true;
}

// The start state goes as decimal text and returns through stoull, so its full unsigned value
// survives the JSON round trip. dump escapes newlines inside strings, so the closing newline is
// the only one, and receiveLine splits on it.
std::string verdictLine(const Verdict& verdict) {
    json line = {{"accepted", verdict.accepted}, {"refusal", verdict.refusal},    {"score", verdict.score},
                 {"level", verdict.level},       {"frames", verdict.frames},      {"rules", verdict.rulesVersion},
                 {"start", std::to_string(verdict.startRandomState)}};
    return line.dump() + "\n";
}

Verdict verdictOf(const std::string& line) {
    // Parses without exceptions; a missing field takes its default, so a verdict without
    // "accepted" reads as not accepted.
    json fields = json::parse(line, nullptr, false);
    Verdict verdict;
    if (fields.is_discarded()) {
        verdict.refusal = "the verifier gave no verdict";
        return verdict;
    }
    verdict.accepted = fields.value("accepted", false);
    verdict.refusal = fields.value("refusal", "");
    verdict.score = fields.value("score", 0);
    verdict.level = fields.value("level", 0);
    verdict.frames = fields.value("frames", 0);
    verdict.rulesVersion = fields.value("rules", 0);
    verdict.startRandomState = std::stoull(fields.value("start", "0"));
    return verdict;
}

Verdict refused(const std::string& why) {
    Verdict verdict;
    verdict.refusal = why;
    return verdict;
}

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void becomeVerifier(const std::string& program, pid_t server, int input, int output) {
    // Ends with the thread that started it, the server included: no verifier outlives its server (and
    // one whose server ended before this line ends at once).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // server was read before the fork. A different parent means the server ended before the death
    // signal was set, so the child exits instead of running unsupervised.
    if (::getppid() != server) ::_exit(1);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    // The blocked mask survives both fork and exec, so it is cleared here.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);  // the server blocks its stop signals in every thread
    // Closes every descriptor above 2; if close_range fails, the loop closes descriptors 3 to
    // 1023. Descriptors 0 and 1, made by dup2, do not carry close-on-exec, so they survive execv.
    if (::close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    }
    // main checks for this argument and runs runVerifierProcess instead of the server.
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(VERIFIER_PROCESS_ARGUMENT),
                               nullptr};
    ::execv(program.c_str(), arguments);
    ::_exit(127);
}
}  // namespace

// No process is started here; start runs on prepare or on the first verify.
ProcessVerifier::ProcessVerifier(std::string program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

ProcessVerifier::~ProcessVerifier() { stop(); }

bool ProcessVerifier::start() {
    int request[2], answer[2];
    // Close-on-exec keeps these pipe ends out of programs that other threads fork and exec at the
    // same time.
    if (::pipe2(request, O_CLOEXEC) != 0) return false;
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(request[0]);
        ::close(request[1]);
        return false;
    }
    pid_t server = ::getpid();
    child_ = ::fork();
    if (child_ == 0) becomeVerifier(program_, server, request[0], answer[1]);
    ::close(request[0]);
    ::close(answer[1]);
    toChild_ = request[1];
    fromChild_ = answer[0];
    // Drops any partial line left over from an earlier child.
    received_.clear();
    // A failed fork leaves child_ negative, so stop only closes the pipes and kills nothing.
    if (child_ < 0) stop();
    return child_ > 0;
}

// Closing the request pipe lets the child's read see end of file; the kill and waitpid then end
// and reap it, retrying waitpid when a signal interrupts it.
void ProcessVerifier::stop() {
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    toChild_ = fromChild_ = -1;
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    child_ = -1;
}

bool ProcessVerifier::send(const std::string& replay) {
    auto size = std::uint32_t(replay.size());
    // A 4-byte big-endian length: 300 bytes are sent as 00 00 01 2C.
    const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return writeAll(toChild_, length, 4) && writeAll(toChild_, replay.data(), replay.size());
}

bool ProcessVerifier::receiveLine(std::string& line) {
    // One deadline covers the whole line, not each read, so a child that trickles bytes still runs
    // out of time.
    auto deadline = Clock::now() + timeLimit_;
    for (;;) {
        if (auto end = received_.find('\n'); end != std::string::npos) {
            line = received_.substr(0, end);
            received_.erase(0, end + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd ready{fromChild_, POLLIN, 0};
        // Waits only for the milliseconds left before the deadline.
        int status = ::poll(&ready, 1, int(left));
        if (status < 0 && errno == EINTR) continue;
        if (status <= 0) return false;
        char buffer[4096];
        ssize_t got = ::read(fromChild_, buffer, sizeof buffer);
        // End of file means the child has exited.
        if (got <= 0) return false;
        received_.append(buffer, std::size_t(got));
    }
}

// Starts a process ahead of the first replay when none runs; a failed start is retried by verify.
void ProcessVerifier::prepare() {
    if (child_ <= 0) start();
}

Verdict ProcessVerifier::verify(const std::string& replay) {
    if (child_ <= 0 && !start()) return refused("the verifier could not be started");
    std::string line;
    if (!send(replay) || !receiveLine(line)) {
        // Crashed, or still busy past the limit: this process is done, the next replay gets a new one.
        stop();
        return refused("the replay could not be verified in time");
    }
    return verdictOf(line);
}

int runVerifierProcess() {
    for (;;) {
        unsigned char length[4];
        // End of file at a length prefix is the server closing the pipe, and the process exits
        // with 0; a truncated or oversized replay exits with 1.
        if (!readAll(STDIN_FILENO, reinterpret_cast<char*>(length), 4)) return 0;
        // Big-endian, matching send: bytes 00 00 01 2C give 300.
        std::size_t size = (std::size_t(length[0]) << 24) | (std::size_t(length[1]) << 16) |
                           (std::size_t(length[2]) << 8) | length[3];
        // Checked before allocating, so a bad length cannot make the process reserve a huge
        // buffer.
        if (size > MAX_REPLAY_BYTES) return 1;
        std::string replay(size, '\0');
        if (!readAll(STDIN_FILENO, replay.data(), size)) return 1;
        std::string line = verdictLine(verifyHere(replay));
        if (!writeAll(STDOUT_FILENO, line.data(), line.size())) return 1;
    }
}
