// The HTTP/1.1 server's connection handling: buffered reads against a per-request deadline, an answer sent
// in one piece, a limit on the request line and headers, a bound on idle keep-alive, and one log line per
// request.
#include "scoreboard/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "scoreboard/api_error.h"
#include "scoreboard/board_time.h"
#include "scoreboard/service.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::size_t LONGEST_HEADER_NAME = 32;

thread_local Clock::time_point requestStarted;
// Set when the connection answered a request itself (431) and cpp-httplib's own answer is not sent.
thread_local bool connectionRefused = false;

std::int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool addressOf(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int status = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                      : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (status != 0) return false;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
    return true;
}

bool waitFor(int fd, short events, int timeoutMs) {
    pollfd ready{fd, events, 0};
    for (;;) {
        int status = ::poll(&ready, 1, std::max(0, timeoutMs));
        if (status < 0 && errno == EINTR) continue;
        return status > 0;
    }
}

// A path as the client sent it, decoded: its line in the log shows no control character and stays short.
std::string printable(const std::string& text) {
    constexpr std::size_t LONGEST = 200;
    std::string shown = text.substr(0, LONGEST);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    }
    return text.size() > LONGEST ? shown + "..." : shown;
}

// Sockets are tried first and waited on only when not ready: most reads find their bytes already there.
ssize_t receiveNow(int fd, char* bytes, std::size_t size) {
    ssize_t got;
    do {
        got = ::recv(fd, bytes, size, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got;
}

bool notReadyYet(ssize_t result) { return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK); }

// A connection's reads and writes for cpp-httplib: reads are buffered, and a request's bytes must all
// arrive before its deadline; an answer's head and body are gathered and sent together, as one packet
// where they fit.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, const ConnectionLimits& limits, RequestLog& log) : fd_(fd), limits_(limits), log_(log) {
        addressOf(fd_, true, remoteIp_, remotePort_);
        addressOf(fd_, false, localIp_, localPort_);
    }

    // Waits for the first byte of the next request.
    bool waitForRequest(int timeoutMs) { return begin_ < end_ || waitFor(fd_, POLLIN, timeoutMs); }

    void beginRequest() {
        requestStarted = Clock::now();
        connectionRefused = false;
        deadline_ = requestStarted + std::chrono::milliseconds(limits_.requestTimeoutMs);
        headerBytes_ = 0;
        line_.clear();
        headersDone_ = false;
        hasBody_ = false;
    }

    bool is_readable() const override { return begin_ < end_ || waitFor(fd_, POLLIN, readWaitMs()); }
    bool is_writable() const override { return !writeFailed_; }

    ssize_t read(char* bytes, size_t size) override {
        if (refused_) return -1;
        if (headersDone_ && !hasBody_) return 0;
        if (begin_ == end_ && !fill()) return -1;
        std::size_t count = std::min(size, end_ - begin_);
        if (!headersDone_ && !takeHeaderBytes(count)) return -1;
        std::copy(buffer_ + begin_, buffer_ + begin_ + count, bytes);
        begin_ += count;
        return ssize_t(count);
    }

    ssize_t write(const char* bytes, size_t size) override {
        if (refused_ || writeFailed_) return -1;
        unsent_.append(bytes, size);
        if (unsent_.size() >= SEND_AT_BYTES && !sendGathered()) return -1;
        return ssize_t(size);
    }

    // Sends what the answer wrote; false when the client took too long or went away.
    bool sendGathered() {
        std::size_t done = 0;
        while (done < unsent_.size() && !writeFailed_) {
            ssize_t sent = ::send(fd_, unsent_.data() + done, unsent_.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                done += std::size_t(sent);
            } else if (!(sent < 0 && errno == EINTR) &&
                       !(notReadyYet(sent) && waitFor(fd_, POLLOUT, limits_.readTimeoutMs))) {
                writeFailed_ = true;
            }
        }
        unsent_.clear();
        return !writeFailed_;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = remoteIp_;
        port = remotePort_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localIp_;
        port = localPort_;
    }
    socket_t socket() const override { return fd_; }

private:
    int readWaitMs() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return int(std::min<std::int64_t>(limits_.readTimeoutMs, left));
    }

    bool fill() {
        // A client waiting for an answer before it sends more (100 Continue) has it first.
        if (!unsent_.empty() && !sendGathered()) return false;
        ssize_t got = receiveNow(fd_, buffer_, sizeof buffer_);
        if (notReadyYet(got)) {
            if (readWaitMs() <= 0 || !waitFor(fd_, POLLIN, readWaitMs())) return false;
            got = receiveNow(fd_, buffer_, sizeof buffer_);
        }
        if (got <= 0) return false;
        begin_ = 0;
        end_ = std::size_t(got);
        return true;
    }

    // Follows the request line and headers up to the blank line that ends them; count is cut there. Past
    // the limit, answers 431 and stops. A request that announces no body has none (cpp-httplib would
    // otherwise wait for the connection to close).
    bool takeHeaderBytes(std::size_t& count) {
        for (std::size_t n = 0; n < count; ++n) {
            char c = buffer_[begin_ + n];
            headerBytes_++;
            if (c == '\n') {
                std::string name = line_.substr(0, line_.find(':'));
                hasBody_ = hasBody_ || name == "content-length" || name == "transfer-encoding";
                headersDone_ = line_.empty();
                line_.clear();
                if (headersDone_) {
                    count = n + 1;
                    return true;
                }
            } else if (c != '\r' && line_.size() < LONGEST_HEADER_NAME) {
                line_.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
            }
        }
        if (headerBytes_ <= limits_.headerBytes) return true;
        refuseHeaders();
        return false;
    }

    void refuseHeaders() {
        refused_ = true;
        connectionRefused = true;
        std::string body = errorBody(ApiError{431, "headers-too-large", "The request line and headers are too long."});
        std::string answer = "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: application/json\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(fd_, answer.data(), answer.size(), MSG_NOSIGNAL);
        log_.add(isoTime(systemNowMs()) + " " + remoteIp_ + " - - 431 " + std::to_string(body.size()) + "B " +
                 std::to_string(msSince(requestStarted)) + "ms\n");
    }

    static constexpr std::size_t SEND_AT_BYTES = 64 * 1024;

    int fd_;
    const ConnectionLimits& limits_;
    RequestLog& log_;
    std::string remoteIp_;
    int remotePort_ = -1;
    std::string localIp_;
    int localPort_ = -1;
    std::string unsent_;       // the answer so far
    bool writeFailed_ = false;
    Clock::time_point deadline_;
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t headerBytes_ = 0;
    std::string line_;  // the start of the current header line, in lower case
    bool headersDone_ = false;
    bool hasBody_ = false;
    bool refused_ = false;  // answered already: the connection is done
};
}  // namespace

HttpServer::HttpServer(ConnectionLimits limits, int logFd) : limits_(limits), log_(logFd) {
    set_payload_max_length(limits_.bodyBytes);
    set_read_timeout(limits_.readTimeoutMs / 1000, (limits_.readTimeoutMs % 1000) * 1000);
    set_write_timeout(limits_.readTimeoutMs / 1000, (limits_.readTimeoutMs % 1000) * 1000);
    set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        logRequest(request, response);
    });
    int threads = limits_.connectionThreads;
    new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    // The address may be taken again at once after a restart, but never shared with a second server.
    set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

int HttpServer::bindTo(const std::string& host, int port) {
    int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return -1;
    // cpp-httplib listens with a backlog of 5; a burst of new connections needs a longer one.
    ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    bool served = false;
    {
        ConnectionStream stream(sock, limits_, log_);
        for (int count = 0; count < limits_.requestsPerConnection; ++count) {
            if (!stream.waitForRequest(count == 0 ? limits_.readTimeoutMs : limits_.idleTimeoutMs)) break;
            stream.beginRequest();
            bool closeConnection = count + 1 == limits_.requestsPerConnection || !is_running();
            bool connectionClosed = false;
            served = process_request(stream, closeConnection, connectionClosed, [&](httplib::Request& request) {
                stream.get_remote_ip_and_port(request.remote_addr, request.remote_port);
                stream.get_local_ip_and_port(request.local_addr, request.local_port);
            });
            if (!stream.sendGathered()) served = false;
            if (!served || connectionClosed || connectionRefused) break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

void HttpServer::logRequest(const httplib::Request& request, const httplib::Response& response) {
    std::string note = takeLogNote();
    if (connectionRefused) return;  // logged when it was refused
    log_.add(isoTime(systemNowMs()) + " " + request.remote_addr + " " + printable(request.method) + " " +
             printable(request.path) + " " + std::to_string(response.status) + " " +
             std::to_string(response.body.size()) + "B " + std::to_string(msSince(requestStarted)) + "ms" +
             (note.empty() ? "" : " " + note) + "\n");
}
