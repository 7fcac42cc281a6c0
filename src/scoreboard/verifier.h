// Re-playing a recorded game to learn what it really scored: the one judgement the board trusts.
#pragma once

#include <cstdint>
#include <string>

struct Verdict {
    bool accepted = false;
    std::string refusal;  // why the replay was refused, when it was
    int score = 0;
    int level = 0;
    int frames = 0;
    std::uint64_t startRandomState = 0;  // the game's random source when the game began
    int rulesVersion = 0;
};

// Verifies one replay at a time; each verifier thread owns one.
class RunVerifier {
public:
    virtual ~RunVerifier() = default;
    // Gets ready before the first replay arrives, on the thread that will verify.
    virtual void prepare() {}
    virtual Verdict verify(const std::string& replay) = 0;
};

// Re-plays the game in this process with the game's own rules (not thread-safe: the game is one global
// state). The verifier processes run it.
Verdict verifyHere(const std::string& replay);

// The random source's state right after the game seeds it with a ticket's seed: the state a replay of
// that ticket's game must begin from.
std::uint64_t startStateForSeed(std::uint32_t seed);
