#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace pelmo {

enum class LifecycleEvent { Activate, Deactivate, Exiting };

// The app's lifecycle events, raised by the backend (window minimised, restored, closed) or by a
// script, and the game's request to end the process with an exit code.
class Lifecycle {
public:
    using Id = int;
    Id on(LifecycleEvent event, std::function<void()> fn);
    void off(Id id);
    void emit(LifecycleEvent event);

    // The game asks the process to end; the backend ends it after the current event.
    void requestExit(int code);
    std::optional<int> exitCode() const { return exitCode_; }

private:
    struct Listener {
        Id id;
        LifecycleEvent event;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    Id next_ = 1;
    std::optional<int> exitCode_;
};

}  // namespace pelmo
