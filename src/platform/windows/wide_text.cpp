// UTF-8 to UTF-16 by the system's own converter.
#include "platform/windows/wide_text.h"

#include <windows.h>

// The first call only counts UTF-16 units; empty input or a failed count returns an empty string.
std::wstring widened(const std::string& utf8) {
    int length = utf8.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}
