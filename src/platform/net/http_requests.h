// HTTP requests made on a thread of their own: the game hands a request over and later picks up the answer,
// never waiting for either.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct HttpRequest {
    int tag = 0;  // the caller's own number, given back with the answer
    std::string method;  // GET, POST
    std::string url;
    std::string body;    // sent as JSON when not empty
    std::vector<std::string> headers;  // "Name: value"
};

struct HttpAnswer {
    int tag = 0;
    long status = 0;      // 0 when no answer came (no connection, a timeout, a certificate refused)
    std::string body;
    std::string failure;  // why no answer came, in one line
};

class HttpRequests {
public:
    virtual ~HttpRequests() = default;
    // Queues a request; returns at once.
    virtual void send(HttpRequest request) = 0;
    // The answers that came since the last call, in their order; returns at once.
    virtual std::vector<HttpAnswer> answers() = 0;
};

// Requests through the system's HTTP client (libcurl on Linux, WinHTTP on Windows) on one thread,
// certificates verified; ended (a request under way cut short) when the object goes. Null when the client
// cannot start.
std::unique_ptr<HttpRequests> startHttpThread();
