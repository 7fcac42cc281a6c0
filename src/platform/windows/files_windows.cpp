// Reading and replacing files on Windows, through the wide-character calls that take any path.
#define _CRT_RAND_S  // rand_s: the system's cryptographic random numbers
#include "engine/files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
std::wstring widePath(const std::string& utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    bool close() {
        bool closed = !valid() || CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle;
};

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A name no other program can guess, from the system's cryptographic random source.
bool unguessableSuffix(std::wstring& suffix) {
    wchar_t digits[33];
    for (int part = 0; part < 4; ++part) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        std::swprintf(digits + 8 * part, 9, L"%08x", value);
    }
    suffix = digits;
    return true;
}

bool writeAll(HANDLE file, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - written, 1 << 20));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
        written += done;
    }
    return true;
}

// A new file of ours next to path: CREATE_NEW refuses any name that is taken, and with
// FILE_FLAG_OPEN_REPARSE_POINT a link there is the name itself, never followed.
HANDLE createTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::wstring suffix;
        if (!unguessableSuffix(suffix)) break;
        temporary = path + L"." + suffix + L".tmp";
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    temporary.clear();
    return INVALID_HANDLE_VALUE;
}
}  // namespace

FileReadResult readRegularFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    // Backup semantics let a folder open too, so that it is told apart from a file that cannot be read;
    // a pipe or a device is not a disk file.
    Handle file(CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return isMissing(GetLastError()) ? FileReadResult::Missing : FileReadResult::Failed;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileReadResult::NotRegular;
    if (!GetFileInformationByHandle(file.get(), &information)) return FileReadResult::Failed;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileReadResult::NotRegular;
    bytes.assign(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < maxBytes) {
        DWORD chunk = DWORD(std::min<std::size_t>(maxBytes - filled, 1 << 20));
        DWORD done = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, chunk, &done, nullptr)) {
            bytes.clear();
            return FileReadResult::Failed;
        }
        if (done == 0) break;
        filled += done;
    }
    bytes.resize(filled);
    return FileReadResult::Read;
}

// The rename is written through to the disk before it returns: the folder needs no flush of its own.
bool replaceFileAtomically(const std::string& path, const std::string& bytes) {
    const std::wstring target = widePath(path);
    std::wstring temporary;
    Handle file(createTemporaryBeside(target, temporary));
    if (!file.valid()) return false;
    // The bytes must be on the disk before the old file is replaced, or a power cut could leave neither.
    bool written = writeAll(file.get(), bytes) && FlushFileBuffers(file.get());
    written = file.close() && written;
    if (written && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(temporary.c_str());
    return false;
}

bool makeFolder(const std::string& path) {
    const std::wstring folder = widePath(path);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool removeFile(const std::string& path) { return DeleteFileW(widePath(path).c_str()) != 0; }
