#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace pelmo {

// Work posted from worker threads and run on the game thread between frames.
// The game thread drains it; nothing the game owns is touched off that thread.
class TaskQueue {
public:
    void post(std::function<void()> task);
    // Runs every task posted so far (tasks posted while draining wait for the next call). Returns how many ran.
    // An empty queue, drained every frame, costs a lock and no allocation.
    int drain();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<std::function<void()>> batch_;  // the tasks being run; kept for its room
    bool draining_ = false;
};

}  // namespace pelmo
