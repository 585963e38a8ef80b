#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace pelmo {

// Work posted from worker threads and run on the game thread between frames.
// The game thread drains it; nothing the game owns is touched off that thread.
class TaskQueue {
public:
    void post(std::function<void()> task);
    // Runs every task posted so far (tasks posted while draining wait for the next call). Returns how many ran.
    int drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace pelmo
