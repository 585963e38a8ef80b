#pragma once

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/HttpClient.h"

namespace pelmo {

class TaskQueue;
struct CurlLibrary;

// HTTP GET on libcurl: one worker thread runs a curl multi handle; each finished request posts its
// callback to the task queue, so callbacks run on the game thread when the backend drains it.
// Only http and https, also for redirects. get() and cancel() may be called from any thread.
// The worker starts with the first request and loads libcurl itself (CurlLibrary), so that neither
// the program's start nor the game thread waits for it; without libcurl every request fails.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(TaskQueue& queue);
    // Stops the worker; no callback of this client runs afterwards, even one already queued.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    Id get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options = {}) override;
    void cancel(Id id) override;

private:
    struct Transfer;
    // The callbacks of requests still owed one. Queued tasks hold it by shared pointer, so a task
    // drained after the client is gone finds it empty instead of touching freed memory.
    struct Pending {
        struct Callbacks {
            OnComplete onComplete;
            OnError onError;
        };
        std::mutex mutex;
        std::unordered_map<Id, Callbacks> callbacks;
        bool take(Id id, Callbacks& out);
    };

    void postError(Id id, std::string message);
    void postComplete(Id id, HttpResponse response);
    void run();
    void serve();
    void failAll(const std::string& why);
    void start(std::unique_ptr<Transfer> transfer);
    void finish(Transfer& transfer, int curlCode);

    TaskQueue& queue_;
    std::shared_ptr<Pending> pending_;
    std::atomic<Id> nextId_{1};
    const CurlLibrary* curl_ = nullptr;  // the worker's, once it has loaded libcurl
    CURLM* multi_ = nullptr;            // the worker's; others only wake it, under inboxMutex_

    // Hand-off to the worker.
    std::mutex inboxMutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::vector<Id> cancelled_;
    bool stopping_ = false;
    bool unavailable_ = false;  // libcurl could not be loaded: every request fails at once
    std::string unavailableWhy_;

    // Worker-owned.
    std::unordered_map<Id, std::unique_ptr<Transfer>> active_;
    std::thread worker_;  // started by the first get(), under inboxMutex_
};

}  // namespace pelmo
