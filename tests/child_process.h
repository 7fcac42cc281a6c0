// This test program started again as a child process that runs one test, and killed at once: the way a
// save is cut off by a crash or a power cut.
#pragma once

#include <cstdint>
#include <string>

class ChildProcess {
public:
    // Starts this program running only the test named (Suite.Name), with the environment variable
    // `variable` set to `value` in the child alone.
    ChildProcess(const std::string& testName, const std::string& variable, const std::string& value);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return id != 0; }
    // Ends the child at once, with no chance to finish what it is doing, and waits until it is gone.
    void kill();

private:
    std::intptr_t id = 0;  // the process id, or the process handle on Windows
};
