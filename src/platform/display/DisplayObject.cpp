/*
 * Places a display-tree node in its parent and on the stage, and runs its pointer listeners.
 * Positions are found by climbing the parent chain, and bounds in another object's space go
 * through stage coordinates. A listener may add or remove listeners or destroy the node while
 * notify runs, so removal is put off until the outermost notify ends, and a life token is checked
 * after each call.
 */
#include "platform/display/DisplayObject.h"

#include <algorithm>

#include "platform/display/Container.h"
#include "platform/display/DrawList.h"
#include "platform/display/Stage.h"

namespace pelmo {

DisplayObject::DisplayObject() : life_(std::make_shared<int>(0)) {}

DisplayObject::~DisplayObject() = default;

Stage* DisplayObject::stage() const {
    return parent_ ? parent_->stage() : nullptr;
}

Transform DisplayObject::globalTransform() const {
    Transform t = localTransform();
    // Each ancestor's transform goes outside what is gathered so far: x = 10 under a parent at 5
    // with scale 2 lands at 25.
    for (const Container* p = parent_; p; p = p->parent()) t = p->localTransform().then(t);
    return t;
}

Rect DisplayObject::boundsIn(const DisplayObject* space) const {
    Rect local = localBounds();
    if (local.empty()) return {};
    Rect onStage = globalTransform().apply(local);
    return space ? space->globalTransform().invert(onStage) : onStage;
}

double DisplayObject::width() const {
    return localTransform().apply(localBounds()).width;
}

double DisplayObject::height() const {
    return localTransform().apply(localBounds()).height;
}

void DisplayObject::setWidth(double w) {
    double own = localBounds().width;
    // Measured against the unscaled width, so the present scaleX does not matter: 100 over 50
    // gives 2 however often it is called. With no width, scaleX stays as it is.
    if (own > 0) scaleX = w / own;
}

DisplayObject* DisplayObject::hitTest(Point p) {
    if (!visible) return nullptr;
    Point local = localTransform().invert(p);
    if (!hitContent(local)) return nullptr;
    return mouseEnabled ? this : nullptr;
}

ListenerId DisplayObject::on(PointerType type, PointerListener fn) {
    ListenerId id = nextListener_++;
    listeners_.push_back(std::make_shared<Listener>(Listener{id, type, std::move(fn)}));
    return id;
}

void DisplayObject::off(ListenerId id) {
    for (auto& l : listeners_) {
        if (l->id != id) continue;
        // Erasing here would shift the entries that notify is stepping through by index.
        if (notifying_) {
            l->removed = true;
            listenersDirty_ = true;
        } else {
            std::erase_if(listeners_, [id](const auto& x) { return x->id == id; });
        }
        return;
    }
}

bool DisplayObject::hasListeners(PointerType type) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [type](const auto& l) { return l->type == type && !l->removed; });
}

bool DisplayObject::notify(PointerEvent& e) {
    if (listeners_.empty()) return false;
    bool ran = false;
    std::weak_ptr<int> alive = life_;
    ++notifying_;
    // Listeners added meanwhile wait for the next event; removed ones are blanked, not erased.
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Listener> l = listeners_[i];
        if (l->type != e.type || l->removed || !l->fn) continue;
        e.currentTarget = this;
        // Worked out afresh for each listener, since the one before may have moved this object.
        e.local = globalToLocal(e.stage);
        ran = true;
        l->fn(e);
        if (alive.expired()) return true;  // the listener destroyed this object
    }
    if (--notifying_ == 0 && listenersDirty_) {
        std::erase_if(listeners_, [](const auto& l) { return l->removed; });
        listenersDirty_ = false;
    }
    return ran;
}

void DisplayObject::collectDraw(DrawList&, const DrawState&) const {}

}  // namespace pelmo
