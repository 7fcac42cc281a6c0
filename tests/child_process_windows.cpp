// The child test process on Windows: CreateProcess of the program's own file, TerminateProcess.
#include "child_process.h"

#include <windows.h>

#include <vector>

namespace {
// Copies each char into one wchar_t with no decoding of multibyte text.
std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

ChildProcess::ChildProcess(const std::string& testName, const std::string& variable, const std::string& value) {
    // 32768 wide characters is the longest path Windows allows; on failure the constructor returns
    // early and starts nothing.
    std::vector<wchar_t> self(32768);
    if (GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())) == 0) return;
    // The quotes keep a path with spaces as one argument, and the filter makes the child run only
    // the named test.
    std::wstring commandLine = L"\"" + std::wstring(self.data()) + L"\" --gtest_filter=" + widened(testName);
    // The child inherits the environment as it is while it starts.
    SetEnvironmentVariableW(widened(variable).c_str(), widened(value).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    bool created = CreateProcessW(self.data(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    // Cleared at once after CreateProcess, so the variable lives on only in the child's copy of
    // the environment.
    SetEnvironmentVariableW(widened(variable).c_str(), nullptr);
    if (!created) return;
    // Only the process handle is needed; it is kept in id as an integer.
    CloseHandle(process.hThread);
    id = reinterpret_cast<std::intptr_t>(process.hProcess);
}

ChildProcess::~ChildProcess() { kill(); }

void ChildProcess::kill() {
    if (!started()) return;
    HANDLE process = reinterpret_cast<HANDLE>(id);
    TerminateProcess(process, 9);
    // Waits until the process is fully gone, so files it had open are closed before the caller
    // reads them.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    // Zeroing id makes a second kill() and the destructor do nothing.
    id = 0;
}
