/*
 * Records the address first, then takes one of two paths. With an inner client it wraps the
 * callbacks and keeps the id in passedOn_ until an answer or a cancel; without one it makes its
 * own id, notes it in owed_ and queues a failure that runs only while the id is still there.
 */
#include "platform/net/RecordingHttpClient.h"

#include "platform/core/TaskQueue.h"

namespace pelmo {

RecordingHttpClient::RecordingHttpClient(TaskQueue& queue, HttpClient* inner)
    : queue_(queue), inner_(inner), owed_(std::make_shared<Owed>()) {}

// Emptying the set is enough: a queued task that finds its id gone returns without calling
// onError.
RecordingHttpClient::~RecordingHttpClient() {
    std::lock_guard lock(owed_->mutex);
    owed_->ids.clear();
}

HttpClient::Id RecordingHttpClient::get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(url);
    }
    if (inner_) {
        // The id is known only once get() answers, so the callbacks look it up through a shared slot.
        auto slot = std::make_shared<std::atomic<Id>>(0);
        // Captures the shared set instead of `this`, and runs before the caller's callback, so
        // inFlight() has already dropped the request when that callback runs.
        auto settle = [passed = passedOn_, slot] {
            std::lock_guard lock(passed->mutex);
            passed->ids.erase(slot->load());
        };
        Id id = inner_->get(
            url,
            [settle, onComplete = std::move(onComplete)](const HttpResponse& r) {
                settle();
                if (onComplete) onComplete(r);
            },
            [settle, onError = std::move(onError)](const std::string& m) {
                settle();
                if (onError) onError(m);
            },
            options);
        slot->store(id);
        std::lock_guard lock(passedOn_->mutex);
        passedOn_->ids.insert(id);
        return id;
    }

    Id id = nextId_++;
    {
        std::lock_guard lock(owed_->mutex);
        // Inserted before the post, so the task finds the id even if the queue is drained at once.
        owed_->ids.insert(id);
    }
    queue_.post([owed = owed_, id, url, onError = std::move(onError)] {
        {
            std::lock_guard lock(owed->mutex);
            // The erase is test and claim in one step. The lock ends before onError runs, because
            // a callback that calls get() or cancel() here would lock the same mutex again.
            if (owed->ids.erase(id) == 0) return;
        }
        if (onError) onError("offline: " + url);
    });
    return id;
}

void RecordingHttpClient::cancel(Id id) {
    if (inner_) {
        inner_->cancel(id);
        std::lock_guard lock(passedOn_->mutex);
        passedOn_->ids.erase(id);
        return;
    }
    std::lock_guard lock(owed_->mutex);
    owed_->ids.erase(id);
}

std::vector<std::string> RecordingHttpClient::takeRequests() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(requests_);
    return out;
}

int RecordingHttpClient::inFlight() const {
    std::lock_guard lock(passedOn_->mutex);
    return static_cast<int>(passedOn_->ids.size());
}

}  // namespace pelmo
