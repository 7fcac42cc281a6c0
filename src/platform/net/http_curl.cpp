// HTTP on a thread of its own, through libcurl: one connection kept alive, TLS verified, no redirects.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "platform/net/http_requests.h"

namespace {
// The connection must be made within 10 s, and the whole request must finish within 30 s.
constexpr long CONNECT_SECONDS = 10;
constexpr long REQUEST_SECONDS = 30;
constexpr const char* USER_AGENT = "plinx";

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

class CurlThread : public HttpRequests {
public:
    // The worker starts in the constructor's initialiser list; because worker is declared last,
    // every member it touches already exists.
    CurlThread() : worker([this] { serve(); }) {}

    // stopping is set under the lock and the worker is woken, then joined. A transfer under way
    // aborts at its next progress call, so the join does not wait out the 30 s timeout.
    ~CurlThread() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        woken.notify_one();
        worker.join();
    }

    void send(HttpRequest request) override {
        {
            std::lock_guard lock(mutex);
            waiting.push_back(std::move(request));
        }
        woken.notify_one();
    }

    // Swapping under the lock hands over every answer so far and leaves the list empty for the
    // next call, in arrival order.
    std::vector<HttpAnswer> answers() override {
        std::lock_guard lock(mutex);
        std::vector<HttpAnswer> taken;
        taken.swap(arrived);
        return taken;
    }

private:
    void serve() {
        // The easy handle is made on the worker thread and reused for every request, so one
        // connection can stay alive between them.
        CURL* curl = curl_easy_init();
        for (;;) {
            HttpRequest request;
            {
                std::unique_lock lock(mutex);
                // The predicate guards against spurious wake-ups. Because stopping is checked
                // before the queue, requests still waiting at shutdown are dropped unanswered.
                woken.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping) break;
                request = std::move(waiting.front());
                waiting.pop_front();
            }
            // The transfer runs without the lock, so send and answers never block while a request
            // is under way.
            HttpAnswer answer = perform(curl, request);
            std::lock_guard lock(mutex);
            arrived.push_back(std::move(answer));
        }
        if (curl) curl_easy_cleanup(curl);
    }

    // A transfer under way ends as soon as the program does.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* thread = static_cast<CurlThread*>(self);
        // progress runs inside curl_easy_perform, where serve holds no lock, so taking the mutex
        // here cannot deadlock.
        std::lock_guard lock(thread->mutex);
        return thread->stopping ? 1 : 0;
    }

    HttpAnswer perform(CURL* curl, const HttpRequest& request) {
        HttpAnswer answer;
        answer.tag = request.tag;
        if (!curl) {
            answer.failure = "libcurl could not start";
            return answer;
        }
        curl_easy_reset(curl);
        curl_slist* headers = nullptr;
        for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
        if (!request.body.empty()) headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, REQUEST_SECONDS);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        // this is passed so the static progress callback can reach the shared stopping flag.
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Only POST sends a body; any other method leaves libcurl's default GET.
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        } else {
            answer.failure = curl_easy_strerror(result);
            // A failed transfer gives status 0, libcurl's one-line error text and no body.
            answer.body.clear();
        }
        curl_slist_free_all(headers);
        return answer;
    }

    std::mutex mutex;
    std::condition_variable woken;
    std::deque<HttpRequest> waiting;
    std::vector<HttpAnswer> arrived;
    bool stopping = false;
    std::thread worker;  // last: it starts once everything it uses is made
};
}  // namespace

std::unique_ptr<HttpRequests> startHttpThread() {
    // libcurl's global set-up is made once, before any thread uses it.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!started) return nullptr;
    return std::make_unique<CurlThread>();
}
