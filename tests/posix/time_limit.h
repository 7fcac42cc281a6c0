// A time limit for a test that opens a pipe or a device, which could make it wait forever: past the limit
// the test program says so and ends, failing that test at once instead of holding the whole run (POSIX).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

class TimeLimit {
public:
    explicit TimeLimit(unsigned seconds) {
        signal(SIGALRM, [](int) {
            static const char message[] = "\nFAILED: the test ran past its time limit, waiting on what it opened\n";
            // On standard output too: the test may be capturing standard error.
            for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
                ssize_t written = write(fd, message, sizeof message - 1);
                static_cast<void>(written);
            }
            _exit(3);
        });
        alarm(seconds);
    }
    ~TimeLimit() {
        alarm(0);
        signal(SIGALRM, SIG_DFL);
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
};
