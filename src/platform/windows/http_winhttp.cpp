// HTTP through WinHTTP, Windows' own client, on the requests' thread: TLS verified against the system's
// certificate store, no redirects, the connections kept alive by the session.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <mutex>

#include "platform/net/http_thread.h"
#include "platform/windows/wide_text.h"

namespace {
// To find the board and to connect, each; to send, to wait for each part of the answer, and for the answer
// whole.
constexpr DWORD CONNECT_MS = HTTP_CONNECT_SECONDS * 1000;
constexpr DWORD REQUEST_MS = HTTP_REQUEST_SECONDS * 1000;

// The failures a player meets most, for a system without words for them (Wine has none).
const char* commonFailure(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_TIMEOUT: return "the board did not answer in time";
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the board's name was not found";
        case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect to the board";
        case ERROR_WINHTTP_SECURE_FAILURE: return "the board's certificate was not accepted";
        default: return "WinHTTP error";
    }
}

// Why a call failed, in one line: the system's words for the error where it has them.
std::string failureLine(DWORD error) {
    char* text = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    const DWORD length = FormatMessageA(flags, GetModuleHandleW(L"winhttp.dll"), error, 0,
                                        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string line = length > 0 ? std::string(text, length) : "";
    LocalFree(text);
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    if (line.empty()) line = commonFailure(error);
    return line + " (" + std::to_string(error) + ")";
}

struct Address {
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with its query
};

// Only http: and https: addresses are asked.
bool readAddress(const std::string& url, Address& address) {
    const std::wstring wide = widened(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = DWORD(-1);
    parts.dwUrlPathLength = DWORD(-1);
    parts.dwExtraInfoLength = DWORD(-1);
    if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), DWORD(wide.size()), 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort;
    address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (address.path.empty()) address.path = L"/";
    return !address.host.empty();
}

std::wstring headerLines(const HttpRequest& request) {
    std::wstring lines;
    for (const std::string& header : request.headers) lines += widened(header) + L"\r\n";
    if (!request.body.empty()) lines += L"Content-Type: application/json\r\n";
    return lines;
}

class WinHttpConnection : public HttpConnection {
public:
    explicit WinHttpConnection(HINTERNET session) : session(session) {}
    ~WinHttpConnection() override { WinHttpCloseHandle(session); }

    // Closing the request's handle ends the calls under way on it on Windows; Wine lets them run on to
    // their timeouts.
    bool cutShort() override {
        std::lock_guard lock(mutex);
        cut = true;
        closeCurrent();
        return false;
    }

    HttpAnswer perform(const HttpRequest& request) override {
        HttpAnswer answer;
        answer.tag = request.tag;
        Address address;
        if (!readAddress(request.url, address)) {
            answer.failure = "not an http or https address";
            return answer;
        }
        const HINTERNET connection = WinHttpConnect(session, address.host.c_str(), address.port, 0);
        if (!connection) {
            answer.failure = failureLine(GetLastError());
            return answer;
        }
        if (const HINTERNET handle = open(connection, request, address)) {
            exchange(handle, request, answer);
        } else {
            answer.failure = cutShortAlready() ? "the request was cut short" : failureLine(GetLastError());
        }
        {
            std::lock_guard lock(mutex);
            closeCurrent();
        }
        WinHttpCloseHandle(connection);
        return answer;
    }

private:
    // The request's handle, made the current one; null when it cannot be made or the requests were cut
    // short meanwhile.
    HINTERNET open(HINTERNET connection, const HttpRequest& request, const Address& address) {
        const HINTERNET handle = WinHttpOpenRequest(connection, widened(request.method).c_str(), address.path.c_str(),
                                                    nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                    address.secure ? WINHTTP_FLAG_SECURE : 0);
        if (!handle) return nullptr;
        DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
        WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
        std::lock_guard lock(mutex);
        if (cut) {
            WinHttpCloseHandle(handle);
            return nullptr;
        }
        current = handle;
        return handle;
    }

    // Once cut short, the handle is closed under these calls: they fail, and the answer says why.
    void exchange(HINTERNET handle, const HttpRequest& request, HttpAnswer& answer) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(REQUEST_MS);
        const std::wstring headers = headerLines(request);
        const DWORD bodySize = DWORD(request.body.size());
        DWORD status = 0, statusSize = sizeof status;
        bool done = WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                       DWORD(-1), const_cast<char*>(request.body.data()), bodySize, bodySize, 0) &&
                    WinHttpReceiveResponse(handle, nullptr) &&
                    WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX);
        DWORD read = 0;
        char chunk[16384];
        while (done && std::chrono::steady_clock::now() < deadline) {
            done = WinHttpReadData(handle, chunk, sizeof chunk, &read);
            if (!done || read == 0) break;
            answer.body.append(chunk, read);
        }
        if (done && read == 0) {
            answer.status = long(status);
            return;
        }
        answer.body.clear();
        if (cutShortAlready()) {
            answer.failure = "the request was cut short";
        } else {
            answer.failure = done ? "the answer took longer than " + std::to_string(HTTP_REQUEST_SECONDS) + " seconds"
                                  : failureLine(GetLastError());
        }
    }

    bool cutShortAlready() {
        std::lock_guard lock(mutex);
        return cut;
    }

    void closeCurrent() {
        if (current) WinHttpCloseHandle(current);
        current = nullptr;
    }

    HINTERNET session;
    std::mutex mutex;
    HINTERNET current = nullptr;  // the request under way
    bool cut = false;
};
}  // namespace

std::unique_ptr<HttpRequests> startHttpThread() {
    const HINTERNET session =
        WinHttpOpen(widened(HTTP_USER_AGENT).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) return nullptr;
    WinHttpSetTimeouts(session, int(CONNECT_MS), int(CONNECT_MS), int(REQUEST_MS), int(REQUEST_MS));
    return startRequestThread(std::make_unique<WinHttpConnection>(session));
}
