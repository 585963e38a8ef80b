#include "platform/core/Timers.h"

#include <algorithm>

#include "platform/core/Clock.h"

namespace pelmo {

Timers::Id Timers::add(double ms, bool repeat, std::function<void()> fn) {
    Id id = nextId_++;
    // A repeating timer of period 0 would fire forever within one poll.
    double period = repeat ? std::max(ms, 1.0) : std::max(ms, 0.0);
    entries_.push_back({id, clock_.processMs() + period, period, repeat, std::move(fn)});
    return id;
}

void Timers::stop(Id id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

bool Timers::running(Id id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

double Timers::nextDue() const {
    double best = -1;
    for (const Entry& e : entries_)
        if (best < 0 || e.due < best) best = e.due;
    return best;
}

int Timers::poll() {
    int fired = 0;
    const double now = clock_.processMs();
    for (;;) {
        // The earliest due entry first, so timers that fall due on the way fire in order.
        auto it = std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.due < b.due || (a.due == b.due && a.id < b.id); });
        if (it == entries_.end() || it->due > now) break;
        std::function<void()> fn;
        if (it->repeat) {
            it->due += it->period;
            fn = it->fn;  // copied: the handler may stop its own timer
        } else {
            fn = std::move(it->fn);
            entries_.erase(it);
        }
        ++fired;
        fn();
    }
    return fired;
}

}  // namespace pelmo
