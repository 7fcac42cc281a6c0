// The child test process on Unix systems: posix_spawn of /proc/self/exe, SIGKILL.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Builds argv and envp by hand so that the variable is set only in the child, which runs this same
// binary filtered to the one test.
ChildProcess::ChildProcess(const std::string& testName, const std::string& variable, const std::string& value) {
    std::string filter = "--gtest_filter=" + testName;
    std::string setting = variable + "=" + value;
    // On Linux, /proc/self/exe names the running program; it serves as both the spawn path and
    // argv[0].
    char self[] = "/proc/self/exe";
    std::vector<char*> arguments = {self, filter.data(), nullptr};
    // The setting goes first, and the parent's environment is copied in after it.
    std::vector<char*> environment = {setting.data()};
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(nullptr);
    // The child's own report would only clutter the parent's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only stdout is silenced; the child's stderr still reaches the parent's.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // If the spawn fails, id stays 0, so started() reports false and kill() does nothing.
    if (posix_spawn(&child, self, &quiet, nullptr, arguments.data(), environment.data()) == 0) id = child;
    posix_spawn_file_actions_destroy(&quiet);
}

ChildProcess::~ChildProcess() { kill(); }

void ChildProcess::kill() {
    if (!started()) return;
    ::kill(pid_t(id), SIGKILL);
    // waitpid reaps the killed child so it leaves no zombie. Resetting id then makes the
    // destructor's kill() a no-op after an explicit one.
    waitpid(pid_t(id), nullptr, 0);
    id = 0;
}
