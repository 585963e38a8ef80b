#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/DrawList.h"

namespace pelmo {

class Clip;

// How the 640 × 960 stage sits in a window or screen: uniform scale, centred. Area outside the
// stage stays visible (shownArea), so screens can draw beyond the stage's edges.
struct StageFit {
    double scale = 1;
    double offsetX = 0;  // window pixels from the window's left to the stage's x = 0
    double offsetY = 0;

    static StageFit compute(double windowWidth, double windowHeight, double stageWidth = 640, double stageHeight = 960);
    Point windowToStage(Point w) const { return {(w.x - offsetX) / scale, (w.y - offsetY) / scale}; }
    Point stageToWindow(Point s) const { return {s.x * scale + offsetX, s.y * scale + offsetY}; }
    // The part of stage space the window shows.
    Rect shownArea(double windowWidth, double windowHeight) const;
};

using FrameHandlerId = int;

// The root of the display tree. Ticks clips and per-frame handlers, dispatches pointer input and
// builds the frame's draw list.
class Stage : public Container {
public:
    Stage(double width = 640, double height = 960);
    ~Stage() override;

    const double stageWidth;
    const double stageHeight;

    Stage* stage() const override { return const_cast<Stage*>(this); }

    // Frames a second; 0 means the stage does not tick.
    double frameRate() const { return frameRate_; }
    void setFrameRate(double fps) { frameRate_ = fps < 0 ? 0 : fps; }

    // Per-frame handlers run after the clips advance, in registration order. A handler added
    // during a tick first runs on the next one; one removed during a tick does not run again.
    FrameHandlerId addFrameHandler(std::function<void()> fn);
    void removeFrameHandler(FrameHandlerId id);
    bool hasFrameHandler(FrameHandlerId id) const;

    // One frame: every playing clip on the stage advances, then the per-frame handlers run.
    void tick();
    std::uint64_t tickCount() const { return ticks_; }

    // Pointer input in stage coordinates. An event outside the shown area reaches the stage alone:
    // the pointer has left the stage, and whatever it was over hears out, as pointerLeave tells.
    void pointerPress(Point p);
    void pointerMove(Point p);
    void pointerRelease(Point p);
    // The pointer left the window (or the screen): everything it was over hears out. A press held
    // meanwhile stays held until its release.
    void pointerLeave();
    // The back key (Esc on a desktop). The handler answers whether the game used it, so that the
    // backend can give an unused one a meaning of its own (leaving full screen); none: unused.
    void setBackHandler(std::function<bool()> handler) { back_ = std::move(handler); }
    bool back() { return back_ && back_(); }
    // The part of stage space the window or screen shows (the stage itself until a backend says).
    void setShownArea(const Rect& area) { shown_ = area; }
    const Rect& shownArea() const { return shown_; }
    // A turn of the wheel (or a two-finger scroll) with the pointer at p, dy as in PointerEvent::wheelY.
    void pointerWheel(Point p, double dy);
    Point pointerPosition() const { return pointer_; }
    bool pointerDown() const { return pointerDown_; }
    // Where a player would press an object with these bounds (stage coordinates): the centre of
    // the part that lies on the stage, or of the whole bounds when none of it does.
    Point pressPoint(const Rect& bounds) const;
    // Where a player would press this object: the centre of the part of it on the stage that a
    // press actually reaches (the object itself or something inside it), or the nearest point
    // that does; where no press reaches it (hidden, covered, off the stage), pressPoint of its bounds.
    Point pressPoint(const DisplayObject& object);
    // The object a press at p would reach (the stage itself when nothing else takes it).
    DisplayObject* targetAt(Point p);

    // Walks the tree into `list`, leaving out what lies outside `cull` (stage coordinates).
    void buildDrawList(DrawList& list, const Rect& cull) const;

private:
    void dispatch(PointerType type, Point p, double wheelY = 0);
    // Sends out and over for a pointer now over `target`; whether any listener ran.
    bool updateHover(DisplayObject* target, Point p);
    // What a press at p reaches: the target of a hit test, the stage outside the shown area.
    DisplayObject* pointedAt(Point p);
    // Whether a press at p reaches `object` (it, or an object inside it, is the target).
    bool reaches(const DisplayObject& object, Point p);
    bool reachedBox(const DisplayObject& object, const Rect& area, Rect& box, double& stepX, double& stepY);
    void collectClips(Container& c);
    friend class Container;  // counts changes to the tree, see removals_ and changes_

    struct Handler {
        FrameHandlerId id;
        std::function<void()> fn;
        bool removed = false;
    };
    using Link = std::pair<DisplayObject*, std::weak_ptr<int>>;
    static constexpr int MAX_DEPTH = 64;
    // An object and its ancestors, innermost first, held weakly; fixed size so events never allocate.
    struct Chain {
        std::array<Link, MAX_DEPTH> links;
        int count = 0;
        void build(DisplayObject* innermost, const DisplayObject* stop);
        bool has(const DisplayObject* o) const;
    };
    double frameRate_ = 24;
    // Shared so that a handler keeps existing while it runs, even if handlers are added meanwhile.
    std::vector<std::shared_ptr<Handler>> handlers_;
    FrameHandlerId nextHandler_ = 1;
    int ticking_ = 0;
    bool handlersDirty_ = false;
    std::uint64_t ticks_ = 0;
    // Bumped whenever an object leaves the tree: while it stands still during a tick, every clip
    // collected at the tick's start is still on the stage, and none needs to climb to it to check.
    std::uint64_t removals_ = 0;
    // Bumped whenever the tree on the stage gains, loses or reorders an object: while it stands
    // still, the clips a tick advances, and their order, are the ones the last tick collected.
    std::uint64_t changes_ = 0;
    std::uint64_t clipsCollectedAt_ = ~std::uint64_t{0};

    Point pointer_;
    bool pointerDown_ = false;
    Rect shown_;
    std::function<bool()> back_;
    // Objects under the pointer last time, for over and out.
    Chain hovered_;
    // Reused every tick, so a warm tick allocates nothing.
    std::vector<std::pair<Clip*, std::weak_ptr<int>>> clipScratch_;
};

}  // namespace pelmo
