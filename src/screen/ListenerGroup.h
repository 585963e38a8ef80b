#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace pelmo {

// The pointer listeners one owner put on its children, so that they can all be taken off at once:
// a removed screen or field must not hear presses meant for whatever comes next.
class ListenerGroup {
public:
    ListenerGroup() = default;
    ListenerGroup(const ListenerGroup&) = delete;
    ListenerGroup& operator=(const ListenerGroup&) = delete;

    void listen(DisplayObject& target, PointerType type, PointerListener fn);
    // Takes every listener off its target. The targets must still live.
    void clear();
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<std::pair<DisplayObject*, ListenerId>> entries_;
};

}  // namespace pelmo
