/*
 * Edits an ordered list of owned children and answers questions about the tree below it. List
 * order is stacking order: drawing walks it forward, pointer hits walk it backward. A point
 * arrives in the parent's coordinates and is inverted once per level, while draw state is composed
 * with each child's transform, opacity and tint on the way down. Edits keep parent_ in step with
 * the list and bump the stage's counters, from which Stage::tick decides whether to gather its
 * clips again.
 */
#include "platform/display/Container.h"

#include <string>

#include "platform/core/Check.h"
#include "platform/display/DrawList.h"
#include "platform/display/Stage.h"

namespace pelmo {

DisplayObject& Container::addChild(std::unique_ptr<DisplayObject> child) {
    return addChildAt(std::move(child), numChildren());
}

DisplayObject& Container::addChildAt(std::unique_ptr<DisplayObject> child, int index) {
    PELMO_CHECK(child, "Container '" + name + "': addChild of a null object");
    DisplayObject& ref = *child;
    child->parent_ = this;
    // With 3 children, index 9 becomes 3 (on top) and -1 becomes 0 (at the bottom).
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, std::move(child));
    noteChange();
    return ref;
}

void Container::raise(DisplayObject& child) {
    int i = childIndex(child);
    if (i < 0 || i == numChildren() - 1) return;
    // Raising a in [a, b, c] gives [b, c, a]. The child stays in the tree, so parent_ is kept and
    // no removal is counted.
    auto owned = std::move(children_[i]);
    children_.erase(children_.begin() + i);
    children_.push_back(std::move(owned));
    noteChange();
}

std::unique_ptr<DisplayObject> Container::removeChild(DisplayObject& child) {
    int i = childIndex(child);
    if (i < 0) return nullptr;
    auto owned = std::move(children_[i]);
    children_.erase(children_.begin() + i);
    // The caller may keep the object longer than this container lives, so it must not hold on to
    // the pointer.
    owned->parent_ = nullptr;
    noteRemoval();
    return owned;
}

void Container::removeAllChildren() {
    // Taken out first, so a destructor that looks at this container sees a consistent list.
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) c->parent_ = nullptr;
    // One count covers the whole batch; the children still owned by `old` die when it goes out of
    // scope.
    if (!old.empty()) noteRemoval();
}

void Container::noteRemoval() {
    if (Stage* s = stage()) {
        // A tick already running sees this counter move and then checks that each remaining clip
        // is still on the stage.
        ++s->removals_;
        ++s->changes_;
    }
}

void Container::noteChange() {
    if (Stage* s = stage()) ++s->changes_;
}

bool Container::contains(const DisplayObject& child) const {
    for (const DisplayObject* p = &child; p; p = p->parent())
        if (p == this) return true;
    return false;
}

DisplayObject* Container::childAt(int index) const {
    if (index < 0 || index >= numChildren()) return nullptr;
    return children_[index].get();
}

int Container::childIndex(const DisplayObject& child) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == &child) return i;
    return -1;
}

DisplayObject* Container::getChildByName(std::string_view n) const {
    for (const auto& c : children_)
        if (c->name == n) return c.get();
    return nullptr;
}

DisplayObject* Container::findPath(std::string_view path) const {
    const Container* at = this;
    DisplayObject* found = nullptr;
    while (!path.empty()) {
        if (!at) return nullptr;
        std::size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // "a//b/" finds the same as "a/b"; an empty path or "/" finds nothing.
        if (step.empty()) continue;
        found = at->getChildByName(step);
        if (!found) return nullptr;
        // Null for a leaf: it may end the path, but a further step fails.
        at = dynamic_cast<const Container*>(found);
    }
    return found;
}

void Container::requireFailed(std::string_view path, const std::type_info& type) const {
    checkFailed(__FILE__, __LINE__, "'" + name + "' has no child '" + std::string(path) + "' of type " + typeName(type));
}

Rect Container::localBounds() const {
    Rect r;
    for (const auto& c : children_) {
        // Opacity is not asked about: a fully transparent child still adds its bounds.
        if (!c->visible) continue;
        Rect b = c->localBounds();
        if (b.empty()) continue;
        r = r.united(c->localTransform().apply(b));
    }
    return r;
}

bool Container::covers(Point p) const {
    if (!visible) return false;
    Point local = localTransform().invert(p);
    for (const auto& c : children_)
        if (c->covers(local)) return true;
    return false;
}

DisplayObject* Container::hitTest(Point p) {
    if (!visible) return nullptr;
    // A container that keeps its children from the pointer is hit as one whole.
    if (!mouseChildren) return mouseEnabled && covers(p) ? this : nullptr;
    Point local = localTransform().invert(p);
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject& c = *children_[i];
        if (!c.visible) continue;
        if (c.interactive()) {
            if (DisplayObject* hit = c.hitTest(local)) return hit;
        } else if (mouseEnabled && c.covers(local)) {
            return this;  // a picture or shape takes the pointer for its container
        }
    }
    return nullptr;
}

void Container::collectDraw(DrawList& list, const DrawState& state) const {
    for (const auto& c : children_) {
        if (!c->visible || c->alpha <= 0) continue;
        // Opacities multiply: 0.5 under 0.5 draws at 0.25. `state` already includes this
        // container's own.
        DrawState s{state.transform.then(c->localTransform()), state.alpha * c->alpha, state.tint * c->tint};
        c->collectDraw(list, s);
    }
}

}  // namespace pelmo
