#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"

namespace pelmo {

class Clip;
class Container;
class DisplayObject;
class DrawList;
class Stage;
struct DrawState;

enum class PointerType { Press, Release, Move, Over, Out, Wheel };

// A pointer event as a listener sees it. Press, release, move and wheel bubble from the target to
// the stage; over and out go to each object the pointer entered or left and do not bubble.
struct PointerEvent {
    PointerType type = PointerType::Press;
    Point stage;                      // position on the stage
    Point local;                      // position in currentTarget's own coordinates
    DisplayObject* target = nullptr;  // topmost object that took the pointer
    DisplayObject* currentTarget = nullptr;
    // Wheel only: how far the wheel or a two-finger scroll asks to move on, in stage pixels;
    // positive towards the end of a list (as a finger moving up would).
    double wheelY = 0;
    bool stopped = false;
    void stopPropagation() { stopped = true; }
};

using ListenerId = int;
using PointerListener = std::function<void(PointerEvent&)>;

// A node of the display tree: position, scale, opacity, tint, visibility, pointer flags and listeners.
class DisplayObject {
public:
    DisplayObject();
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    std::string name;
    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    double alpha = 1;
    bool visible = true;
    bool mouseEnabled = true;
    Tint tint;

    Container* parent() const { return parent_; }
    // The stage this object is on, or null when it is not on one.
    virtual Stage* stage() const;

    Transform localTransform() const { return {scaleX, scaleY, x, y}; }
    // From this object's coordinates to the stage's.
    Transform globalTransform() const;
    Point localToGlobal(Point p) const { return globalTransform().apply(p); }
    Point globalToLocal(Point p) const { return globalTransform().invert(p); }

    // Bounds of what it draws, in its own coordinates (before its own transform).
    virtual Rect localBounds() const { return {}; }
    // Bounds in the coordinates of `space` (null: the stage).
    Rect boundsIn(const DisplayObject* space) const;
    // Width and height of the bounds in the parent's coordinates.
    double width() const;
    double height() const;
    void setWidth(double w);

    // Cheap kind tests for the per-tick walk (a dynamic_cast per object per tick costs too much).
    virtual Container* asContainer() { return nullptr; }
    virtual Clip* asClip() { return nullptr; }

    // Whether this object can be an event's target (pictures and shapes cannot: their container is).
    virtual bool interactive() const { return true; }
    // The target under `p` (given in this object's parent's coordinates), honouring visibility and
    // the pointer flags; null when the pointer passes through.
    virtual DisplayObject* hitTest(Point p);
    // Whether the object's own content (not its children) covers local point p.
    virtual bool hitContent(Point) const { return false; }
    // Whether anything visible of it lies under p (parent's coordinates), whatever the pointer flags.
    virtual bool covers(Point p) const { return visible && hitContent(localTransform().invert(p)); }

    ListenerId on(PointerType type, PointerListener fn);
    void off(ListenerId id);
    bool hasListeners(PointerType type) const;
    // Calls this object's listeners of the event's type (in registration order); whether any ran.
    bool notify(PointerEvent& e);

    // Appends what this object draws to the list.
    virtual void collectDraw(DrawList& list, const DrawState& state) const;

    // Becomes expired when the object is destroyed; lets dispatch and ticking skip dead objects.
    std::weak_ptr<int> lifeToken() const { return life_; }

private:
    friend class Container;
    struct Listener {
        ListenerId id;
        PointerType type;
        PointerListener fn;
        bool removed = false;  // set when removed during a dispatch; erased afterwards
    };
    Container* parent_ = nullptr;
    // Shared so that a listener running while another is added (and the vector grows) stays alive.
    std::vector<std::shared_ptr<Listener>> listeners_;
    int notifying_ = 0;
    bool listenersDirty_ = false;
    ListenerId nextListener_ = 1;
    std::shared_ptr<int> life_;
};

}  // namespace pelmo
