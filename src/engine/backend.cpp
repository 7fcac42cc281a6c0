// The installed backend and the calls the platform makes through it.
#include "engine/backend.h"

#include <cstdio>

#include "engine/clock.h"
#include "engine/storage.h"

namespace {
Backend* installed = nullptr;
}

void Backend::writeLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Backend* useBackend(Backend* backend) {
    Backend* before = installed;
    installed = backend;
    return before;
}
Backend& backend() { return *installed; }
void pumpEvents() { installed->pumpEvents(); }

int millisecs() { return int(installed->milliseconds()); }

int nonNegativeRemainder(int value, int divisor) {
    int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

void printLine(const std::string& line) { installed->writeLine(line); }

// Without a backend (tests of the table file alone) the files are simply on the disk.
void persistFiles() {
    if (installed) installed->filesChanged();
}
