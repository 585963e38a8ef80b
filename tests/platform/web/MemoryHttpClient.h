#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/TaskQueue.h"
#include "platform/net/HttpClient.h"

namespace pelmo::test {

// An HTTP client that answers from a table of bodies by address, through the task queue (never
// inside get()), as a real client answers between frames; an address not in the table answers 404
// and a body over the request's limit fails as curl's does. Counts the requests for each address.
class MemoryHttpClient : public HttpClient {
public:
    explicit MemoryHttpClient(TaskQueue& queue) : queue_(queue) {}

    void serve(const std::string& url, std::string body, long status = 200) { answers_[url] = {status, std::move(body)}; }
    int requests(const std::string& url) const {
        auto it = asked_.find(url);
        return it == asked_.end() ? 0 : it->second;
    }
    int requests() const {
        int n = 0;
        for (const auto& [url, count] : asked_) n += count;
        return n;
    }

    Id get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options = {}) override {
        const Id id = next_++;
        ++asked_[url];
        live_->insert(id);
        auto it = answers_.find(url);
        HttpResponse r = it == answers_.end() ? HttpResponse{404, "<title>404 Not Found</title>"} : it->second;
        auto live = live_;
        if (r.body.size() > options.maxBodyBytes) {
            queue_.post([live, id, onError, url] {
                if (live->erase(id)) onError("the answer of " + url + " is larger than its limit");
            });
        } else {
            queue_.post([live, id, onComplete, r] {
                if (live->erase(id)) onComplete(r);
            });
        }
        return id;
    }
    void cancel(Id id) override { live_->erase(id); }

private:
    TaskQueue& queue_;
    std::map<std::string, HttpResponse> answers_;
    std::map<std::string, int> asked_;
    std::shared_ptr<std::set<Id>> live_ = std::make_shared<std::set<Id>>();
    Id next_ = 1;
};

}  // namespace pelmo::test
