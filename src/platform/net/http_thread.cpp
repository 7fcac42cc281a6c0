// The requests' thread: a queue in, a list of answers out, shared with the thread so that it can outlive
// its owner when a system call will not be cut short.
#include "platform/net/http_thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
// How long the owner's end waits for a request cut short by a client that may not end it at once, before
// leaving the thread to end by itself, at the request's own timeout.
constexpr std::chrono::milliseconds LET_GO_WAIT{500};

struct Shared {
    std::unique_ptr<HttpConnection> connection;
    std::mutex mutex;
    std::condition_variable woken;
    std::deque<HttpRequest> waiting;
    std::vector<HttpAnswer> arrived;
    bool stopping = false;
    bool ended = false;
};

void serve(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        HttpRequest request;
        {
            std::unique_lock lock(shared->mutex);
            shared->woken.wait(lock, [&] { return shared->stopping || !shared->waiting.empty(); });
            if (shared->stopping) break;
            request = std::move(shared->waiting.front());
            shared->waiting.pop_front();
        }
        HttpAnswer answer = shared->connection->perform(request);
        std::lock_guard lock(shared->mutex);
        shared->arrived.push_back(std::move(answer));
    }
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
    shared->woken.notify_all();
}

class HttpThread : public HttpRequests {
public:
    explicit HttpThread(std::unique_ptr<HttpConnection> connection) : shared(std::make_shared<Shared>()) {
        shared->connection = std::move(connection);
        worker = std::thread([shared = shared] { serve(shared); });
    }

    ~HttpThread() override {
        {
            std::lock_guard lock(shared->mutex);
            shared->stopping = true;
        }
        shared->woken.notify_all();
        if (shared->connection->cutShort() || endsWithin(LET_GO_WAIT)) {
            worker.join();
        } else {
            worker.detach();
        }
    }

    void send(HttpRequest request) override {
        {
            std::lock_guard lock(shared->mutex);
            shared->waiting.push_back(std::move(request));
        }
        shared->woken.notify_all();
    }

    std::vector<HttpAnswer> answers() override {
        std::lock_guard lock(shared->mutex);
        std::vector<HttpAnswer> taken;
        taken.swap(shared->arrived);
        return taken;
    }

private:
    bool endsWithin(std::chrono::milliseconds wait) {
        std::unique_lock lock(shared->mutex);
        return shared->woken.wait_for(lock, wait, [&] { return shared->ended; });
    }

    std::shared_ptr<Shared> shared;
    std::thread worker;
};
}  // namespace

std::unique_ptr<HttpRequests> startRequestThread(std::unique_ptr<HttpConnection> connection) {
    if (!connection) return nullptr;
    return std::make_unique<HttpThread>(std::move(connection));
}
