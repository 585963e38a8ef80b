#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/net/HttpClient.h"

namespace pelmo {

class TaskQueue;

// Records every address asked for, in order, and passes the request on to an inner client; with
// no inner client every request fails with "offline" through the task queue. The headless backend
// uses it so that tests and the scripted runner can see what the game sent.
class RecordingHttpClient : public HttpClient {
public:
    // `inner` may be null (offline); when given it must outlive this client.
    RecordingHttpClient(TaskQueue& queue, HttpClient* inner = nullptr);
    // No offline failure runs after this, even one already queued.
    ~RecordingHttpClient() override;

    Id get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options = {}) override;
    void cancel(Id id) override;

    // The addresses requested since the last call, oldest first; forgets them.
    std::vector<std::string> takeRequests();
    // Requests passed on whose answer has not been delivered yet (and not cancelled), so the
    // headless backend can wait for them and keep a script's order the same on every run.
    int inFlight() const;

private:
    // Offline requests whose failure is still owed; shared with the queued tasks.
    struct Owed {
        std::mutex mutex;
        std::unordered_set<Id> ids;
    };

    TaskQueue& queue_;
    HttpClient* inner_;
    std::shared_ptr<Owed> owed_;
    std::atomic<Id> nextId_{1};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    // Shared with the wrapped callbacks, which may outlive this client in the queue.
    std::shared_ptr<Owed> passedOn_ = std::make_shared<Owed>();
};

}  // namespace pelmo
