#include "platform/headless/DelayedHttpClient.h"

#include <algorithm>

#include "platform/core/Clock.h"

namespace pelmo {

DelayedHttpClient::DelayedHttpClient(HttpClient* inner, const Clock& clock, double latencyMs)
    : inner_(inner), clock_(clock), latencyMs_(latencyMs) {}

DelayedHttpClient::~DelayedHttpClient() {
    if (inner_)
        for (const Entry& e : *entries_)
            if (e.id > 0) inner_->cancel(e.id);
    entries_->clear();
}

DelayedHttpClient::Entry* DelayedHttpClient::find(Id id) {
    for (Entry& e : *entries_)
        if (e.id == id) return &e;
    return nullptr;
}

HttpClient::Id DelayedHttpClient::get(const std::string& url, OnComplete onComplete, OnError onError, const HttpOptions& options) {
    Entry entry;
    entry.due = clock_.processMs() + latencyMs_;
    entry.onComplete = std::move(onComplete);
    entry.onError = std::move(onError);
    if (!inner_) {
        entry.id = nextOfflineId_--;
        entry.arrived = true;
        entry.message = "offline: " + url;
        entries_->push_back(std::move(entry));
        return entries_->back().id;
    }
    // The inner client answers on the game thread, after get() has given its id: the callbacks find
    // their entry by that id, and find nothing once it was cancelled or this client is gone.
    auto slot = std::make_shared<Id>(0);
    std::weak_ptr<std::vector<Entry>> list = entries_;
    auto arrive = [list, slot](bool ok, const HttpResponse* r, const std::string* m) {
        auto entries = list.lock();
        if (!entries) return;
        for (Entry& e : *entries) {
            if (e.id != *slot) continue;
            e.arrived = true;
            e.ok = ok;
            if (r) e.response = *r;
            if (m) e.message = *m;
        }
    };
    Id id = inner_->get(
        url, [arrive](const HttpResponse& r) { arrive(true, &r, nullptr); }, [arrive](const std::string& m) { arrive(false, nullptr, &m); },
        options);
    *slot = id;
    entry.id = id;
    entries_->push_back(std::move(entry));
    return id;
}

void DelayedHttpClient::cancel(Id id) {
    auto& list = *entries_;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; }), list.end());
    if (inner_ && id > 0) inner_->cancel(id);
}

double DelayedHttpClient::nextDue() const {
    double next = -1;
    for (const Entry& e : *entries_)
        if (e.due > deliveredUpTo_ && (next < 0 || e.due < next)) next = e.due;
    return next;
}

int DelayedHttpClient::waiting(double nowMs) const {
    int n = 0;
    for (const Entry& e : *entries_)
        if (!e.arrived && e.due <= nowMs && e.due > deliveredUpTo_) ++n;
    return n;
}

int DelayedHttpClient::deliverDue(double nowMs) {
    deliveredUpTo_ = std::max(deliveredUpTo_, nowMs);
    int n = 0;
    // One at a time, each taken out before its callback runs: a callback may make new requests or
    // cancel others, due ones among them.
    for (;;) {
        auto& list = *entries_;
        auto it = std::find_if(list.begin(), list.end(), [nowMs](const Entry& e) { return e.arrived && e.due <= nowMs; });
        if (it == list.end()) return n;
        Entry e = std::move(*it);
        list.erase(it);
        ++n;
        if (e.ok) {
            if (e.onComplete) e.onComplete(e.response);
        } else if (e.onError) {
            e.onError(e.message);
        }
    }
}

}  // namespace pelmo
