#include "platform/core/Lifecycle.h"

namespace pelmo {

Lifecycle::Id Lifecycle::on(LifecycleEvent event, std::function<void()> fn) {
    Id id = next_++;
    listeners_.push_back({id, event, std::move(fn)});
    return id;
}

void Lifecycle::off(Id id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Lifecycle::emit(LifecycleEvent event) {
    // A snapshot: listeners may come and go while the event is delivered (rare, never per frame).
    std::vector<Listener> now = listeners_;
    for (const Listener& l : now)
        if (l.event == event && l.fn) l.fn();
}

void Lifecycle::requestExit(int code) {
    if (!exitCode_) exitCode_ = code;
}

}  // namespace pelmo
