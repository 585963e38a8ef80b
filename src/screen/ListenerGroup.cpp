/*
 * Remembers each target with its listener id, so that clear can undo every listen and start empty.
 */
#include "screen/ListenerGroup.h"

namespace pelmo {

void ListenerGroup::listen(DisplayObject& target, PointerType type, PointerListener fn) {
    entries_.emplace_back(&target, target.on(type, std::move(fn)));
}

void ListenerGroup::clear() {
    for (auto& [target, id] : entries_) target->off(id);
    entries_.clear();
}

}  // namespace pelmo
