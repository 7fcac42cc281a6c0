// Each verifier thread's own verifier process: this program started again with --verifier-process, which
// re-plays one replay at a time from its standard input. The game is one global state, so processes (not
// threads) verify side by side; a replay that crashed or hung the game would end that process alone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "scoreboard/verifier.h"

// The argument that starts a program as a verifier process.
constexpr const char* VERIFIER_PROCESS_ARGUMENT = "--verifier-process";

class ProcessVerifier : public RunVerifier {
public:
    // program: the plinx-scoreboard executable. A replay still unverified after timeLimit is refused and
    // its process ended.
    ProcessVerifier(std::string program, std::chrono::milliseconds timeLimit);
    ~ProcessVerifier() override;
    ProcessVerifier(const ProcessVerifier&) = delete;
    ProcessVerifier& operator=(const ProcessVerifier&) = delete;

    // Starts the process now, so the first replay does not wait for it.
    void prepare() override;
    Verdict verify(const std::string& replay) override;

private:
    bool start();
    void stop();
    bool send(const std::string& replay);
    bool receiveLine(std::string& line);

    std::string program_;
    std::chrono::milliseconds timeLimit_;
    pid_t child_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string received_;
};

// The verifier process's loop: replays from standard input, verdicts on standard output, until the input
// ends. Returns the exit status.
int runVerifierProcess();
