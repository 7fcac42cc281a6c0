// The one thread that a system's HTTP client makes its requests on: requests wait in a queue, answers
// come back in order, and the object's end cuts a request under way short without waiting for it.
#pragma once

#include <memory>

#include "platform/net/http_requests.h"

// Every system's client: how long to find and connect to a board, how long a whole request may take,
// and who asks.
constexpr int HTTP_CONNECT_SECONDS = 10;
constexpr int HTTP_REQUEST_SECONDS = 30;
constexpr const char* HTTP_USER_AGENT = "plinx";

// What makes one request at a time, on the requests' thread, through the system's HTTP client.
class HttpConnection {
public:
    virtual ~HttpConnection() = default;
    // The request's answer, or status 0 and a one-line failure; runs on the requests' thread.
    virtual HttpAnswer perform(const HttpRequest& request) = 0;
    // Ends the request under way, and any perform begins later, as soon as the client lets it; called
    // once, from the owner's thread, while perform may be running. True when the client always ends it
    // at once; false when it may not, and the thread is then let go after a moment rather than awaited.
    virtual bool cutShort() = 0;
};

// Requests over connection on a thread of their own.
std::unique_ptr<HttpRequests> startRequestThread(std::unique_ptr<HttpConnection> connection);
