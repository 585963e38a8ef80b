#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace pelmo {

// A display object with ordered children; the last child is drawn on top and hit first.
class Container : public DisplayObject {
public:
    bool mouseChildren = true;

    // Adds on top.
    DisplayObject& addChild(std::unique_ptr<DisplayObject> child);
    template <typename T>
    T& add(std::unique_ptr<T> child) {
        T& ref = *child;
        addChild(std::move(child));
        return ref;
    }
    // Moves an existing child to the top (raise to the top of the layers).
    void raise(DisplayObject& child);
    DisplayObject& addChildAt(std::unique_ptr<DisplayObject> child, int index);
    // Takes a child out and hands it back (destroy it by dropping the result). Null if not a child.
    std::unique_ptr<DisplayObject> removeChild(DisplayObject& child);
    void removeAllChildren();
    bool contains(const DisplayObject& child) const;

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject* childAt(int index) const;
    int childIndex(const DisplayObject& child) const;
    DisplayObject* getChildByName(std::string_view name) const;

    // Lookup by a '/'-separated path of names below this container; null when any step is missing.
    DisplayObject* findPath(std::string_view path) const;
    template <typename T>
    T* find(std::string_view path) const {
        return dynamic_cast<T*>(findPath(path));
    }
    // Like find, but a missing object or the wrong type is a programming error: stops with the path.
    template <typename T>
    T& require(std::string_view path) const {
        T* p = find<T>(path);
        if (!p) requireFailed(path, typeid(T));
        return *p;
    }

    Container* asContainer() override { return this; }
    Rect localBounds() const override;
    DisplayObject* hitTest(Point p) override;
    bool covers(Point p) const override;
    void collectDraw(DrawList& list, const DrawState& state) const override;

    const std::vector<std::unique_ptr<DisplayObject>>& children() const { return children_; }

private:
    [[noreturn]] void requireFailed(std::string_view path, const std::type_info& type) const;
    // Tells the stage this container is on that something left the tree, or that its children
    // were added to or reordered.
    void noteRemoval();
    void noteChange();
    std::vector<std::unique_ptr<DisplayObject>> children_;
};

}  // namespace pelmo
