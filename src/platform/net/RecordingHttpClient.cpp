#include "platform/net/RecordingHttpClient.h"

#include "platform/core/TaskQueue.h"

namespace pelmo {

RecordingHttpClient::RecordingHttpClient(TaskQueue& queue, HttpClient* inner)
    : queue_(queue), inner_(inner), owed_(std::make_shared<Owed>()) {}

RecordingHttpClient::~RecordingHttpClient() {
    std::lock_guard lock(owed_->mutex);
    owed_->ids.clear();
}

HttpClient::Id RecordingHttpClient::get(const std::string& url, OnComplete onComplete, OnError onError,
                                        const HttpOptions& options) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(url);
    }
    if (inner_) return inner_->get(url, std::move(onComplete), std::move(onError), options);

    Id id = nextId_++;
    {
        std::lock_guard lock(owed_->mutex);
        owed_->ids.insert(id);
    }
    queue_.post([owed = owed_, id, url, onError = std::move(onError)] {
        {
            std::lock_guard lock(owed->mutex);
            if (owed->ids.erase(id) == 0) return;
        }
        if (onError) onError("offline: " + url);
    });
    return id;
}

void RecordingHttpClient::cancel(Id id) {
    if (inner_) {
        inner_->cancel(id);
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

}  // namespace pelmo
