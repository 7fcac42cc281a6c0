// HTTP through libcurl, on the requests' thread: one connection kept alive, TLS verified, no redirects.
#include <atomic>

#include <curl/curl.h>

#include "platform/net/http_thread.h"

namespace {
// Returning the full byte count tells libcurl every byte was taken; any smaller number would make
// it stop the transfer with an error.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

class CurlConnection : public HttpConnection {
public:
    // curl_easy_init may give null; perform then answers every request with a failure instead of
    // crashing.
    CurlConnection() : curl(curl_easy_init()) {}
    ~CurlConnection() override {
        if (curl) curl_easy_cleanup(curl);
    }

    // The transfer ends at its next progress call, within a second.
    bool cutShort() override {
        // The flag is set on the owner's thread and read by progress on the requests' thread, so
        // it is atomic. Returning true makes the owner join the thread rather than let it go.
        cut = true;
        return true;
    }

    HttpAnswer perform(const HttpRequest& request) override {
        HttpAnswer answer;
        answer.tag = request.tag;
        if (!curl) {
            answer.failure = "libcurl could not start";
            return answer;
        }
        // Reset drops the previous request's options, such as POST fields and headers, but keeps
        // the live connection for reuse.
        curl_easy_reset(curl);
        // The header list must outlive curl_easy_perform, so it is freed only after the transfer.
        curl_slist* headers = nullptr;
        for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
        if (!request.body.empty()) headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without NOSIGNAL, libcurl may use signals for its timeouts, which is not allowed in a
        // program with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(HTTP_CONNECT_SECONDS));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(HTTP_REQUEST_SECONDS));
        curl_easy_setopt(curl, CURLOPT_USERAGENT, HTTP_USER_AGENT);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
        // The progress callback only runs when NOPROGRESS is off; it is the point where a
        // cut-short request is noticed.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
        const CURLcode result = curl_easy_perform(curl);
        if (result == CURLE_OK) {
            // A status is read only after a complete transfer; on failure, any partial body is
            // cleared and status stays 0.
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
        } else {
            answer.failure = curl_easy_strerror(result);
            answer.body.clear();
        }
        curl_slist_free_all(headers);
        return answer;
    }

private:
    // A transfer under way ends as soon as it is cut short.
    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlConnection*>(self)->cut ? 1 : 0;
    }

    CURL* curl;
    std::atomic<bool> cut = false;
};
}  // namespace

std::unique_ptr<HttpRequests> startHttpThread() {
    // libcurl's global set-up is made once, before any thread uses it.
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // Once global set-up has failed, every later call gives null.
    if (!started) return nullptr;
    return startRequestThread(std::make_unique<CurlConnection>());
}
