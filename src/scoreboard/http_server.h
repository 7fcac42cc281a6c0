// The HTTP/1.1 server under the API: cpp-httplib's parser and routing, with this server's own connection
// handling, so a slow or idle client cannot hold a connection thread for long.
#pragma once

#include <httplib.h>

#include "scoreboard/request_log.h"

#include <cstddef>
#include <string>

struct ConnectionLimits {
    int readTimeoutMs = 5000;       // no byte for this long ends the connection
    int requestTimeoutMs = 10000;   // a whole request (line, headers, body) must arrive within this
    int idleTimeoutMs = 5000;       // a kept-alive connection waits this long for its next request
    int requestsPerConnection = 1000;
    std::size_t headerBytes = 16 * 1024;  // request line and headers together
    std::size_t bodyBytes = 1024 * 1024;
    int connectionThreads = 256;    // connections served at once; more wait for a thread
};

class HttpServer : public httplib::Server {
public:
    // Logs one line per request to logFd: time, address, method, path, status, bytes, milliseconds, and any
    // note the handler added. Never a query string, a body or a header (the player key is one).
    explicit HttpServer(ConnectionLimits limits, int logFd = 2 /* standard error */);
    // Binds and listens on host:port (0: any free port, returned); -1 when it cannot.
    int bindTo(const std::string& host, int port);

private:
    bool process_and_close_socket(socket_t sock) override;
    void logRequest(const httplib::Request& request, const httplib::Response& response);
    ConnectionLimits limits_;
    RequestLog log_;
};
