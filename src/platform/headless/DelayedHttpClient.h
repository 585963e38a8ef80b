#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace pelmo {

class Clock;

// Holds every answer of an inner client until a fixed latency of the clock has passed since its
// request, so that a script sees a slow network on the virtual clock, the same on every run. The
// headless backend drives it: it asks when the next answer falls due, waits for the answers due by
// now to arrive (within its bound) and has them delivered in the order of their requests.
class DelayedHttpClient : public HttpClient {
public:
    // `inner` may be null (offline: every request fails with "offline" when due); when given, it and
    // `clock` must outlive this client.
    DelayedHttpClient(HttpClient* inner, const Clock& clock, double latencyMs);
    ~DelayedHttpClient() override;

    Id get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options = {}) override;
    void cancel(Id id) override;

    // The earliest due time (process ms) of an answer still to deliver and not yet overdue; negative
    // when there is none.
    double nextDue() const;
    // Requests due by `nowMs` whose answer has not arrived yet.
    int waiting(double nowMs) const;
    // Delivers every arrived answer due by `nowMs`, oldest request first. An answer due by then that
    // has not arrived goes when it arrives.
    int deliverDue(double nowMs);

private:
    struct Entry {
        Id id = 0;
        double due = 0;
        bool arrived = false;
        bool ok = false;
        HttpResponse response;
        std::string message;
        OnComplete onComplete;
        OnError onError;
    };
    Entry* find(Id id);

    HttpClient* inner_;
    const Clock& clock_;
    const double latencyMs_;
    Id nextOfflineId_ = -1;  // offline ids count down, clear of the inner client's
    double deliveredUpTo_ = -1;
    // Shared with the inner client's callbacks, which may run after this client is gone.
    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
};

}  // namespace pelmo
