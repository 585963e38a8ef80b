#include "platform/core/TaskQueue.h"

namespace pelmo {

void TaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

int TaskQueue::drain() {
    // A task that drains again gets a batch of its own; the outer one is still running.
    std::vector<std::function<void()>> nested;
    std::vector<std::function<void()>>& batch = draining_ ? nested : batch_;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    struct Running {
        bool& flag;
        const bool outer = !flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() {
            if (outer) flag = false;
        }
    } running(draining_);
    for (auto& task : batch) task();
    const int ran = static_cast<int>(batch.size());
    batch.clear();
    return ran;
}

bool TaskQueue::empty() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty();
}

}  // namespace pelmo
