// A disk that fills up part-way through a save, made with the process's file size limit (POSIX only).
#pragma once

#include <signal.h>
#include <sys/resource.h>

// While it lives, no file of this process grows beyond 600 bytes: a 650-byte table fails part-way, as on
// a disk that fills up, while a line or two of standard error still fits its capture file.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit full = saved_;
        full.rlim_cur = 600;
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};
