// The recorded-game fixtures of tests/replays/, built into the test program.
#pragma once

#include <string>
#include <vector>

#include "engine/embedded.h"

const std::vector<EmbeddedFile>& recordedGameFiles();

// The bytes of the fixture of that file name; empty when there is none.
inline std::string recordedGame(const std::string& name) {
    for (const EmbeddedFile& file : recordedGameFiles()) {
        if (name == file.name) return std::string(reinterpret_cast<const char*>(file.bytes), file.size);
    }
    return {};
}
