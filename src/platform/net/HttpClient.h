#pragma once

#include <functional>
#include <string>

namespace pelmo {

struct HttpResponse {
    long status = 0;  // the HTTP status code; any answer from the server completes the request
    std::string body;
};

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
};

// HTTP GET that never blocks the caller. Exactly one of the two callbacks runs, on the game thread,
// between frames (when the backend drains its task queue).
class HttpClient {
public:
    using Id = int;
    using OnComplete = std::function<void(const HttpResponse&)>;
    using OnError = std::function<void(const std::string& message)>;

    virtual ~HttpClient() = default;
    virtual Id get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options = {}) = 0;
    // Forgets a request: neither callback will run.
    virtual void cancel(Id id) = 0;
};

}  // namespace pelmo
