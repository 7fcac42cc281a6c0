// Reading and replacing a file on POSIX systems (Linux, and the browser build's C library).
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {
constexpr int TEMPORARY_NAME_TRIES = 32;
constexpr mode_t TABLE_MODE = 0644;  // what the umask allows of it, as for any new file

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; false when the close reported a failed write.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Twelve letters and digits from the system's entropy source: about 62 bits nobody can predict.
std::string unguessableSuffix() {
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<int> pick(0, int(sizeof ALPHABET) - 2);
    std::string suffix;
    for (int n = 0; n < 12; ++n) suffix.push_back(ALPHABET[pick(entropy)]);
    return suffix;
}

// A new file of ours next to path: O_EXCL refuses any name that is taken, a link included.
int createTemporaryNextTo(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        temporary = path + "." + unguessableSuffix() + ".tmp";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, TABLE_MODE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += std::size_t(count);
    }
    return true;
}

// Makes a rename inside the folder survive a power cut; some file systems cannot, which is no failure.
void syncFolder(const std::string& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}
}  // namespace

FileReadResult readRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    // O_NONBLOCK: opening a pipe with no writer, or a device, must not wait.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? FileReadResult::Missing : FileReadResult::Failed;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return FileReadResult::Failed;
    if (!S_ISREG(status.st_mode)) return FileReadResult::NotRegular;

    bytes.resize(maxBytes);
    std::size_t filled = 0;
    while (filled < maxBytes) {
        ssize_t count = ::read(fd.get(), bytes.data() + filled, maxBytes - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            bytes.clear();
            return FileReadResult::Failed;
        }
        if (count == 0) break;
        filled += std::size_t(count);
    }
    bytes.resize(filled);
    return FileReadResult::Read;
}

bool replaceFileAtomically(const std::string& path, const std::string& bytes) {
    std::string temporary;
    Descriptor fd(createTemporaryNextTo(path, temporary));
    if (!fd.valid()) return false;
    // The bytes must be on the disk before the old file is replaced, or a power cut could leave neither.
    bool ready = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ready = fd.close() && ready;
    if (!ready || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

bool makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
