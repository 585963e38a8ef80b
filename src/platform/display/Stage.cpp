#include "platform/display/Stage.h"

#include <algorithm>

#include "platform/display/Clip.h"

namespace pelmo {

StageFit StageFit::compute(double windowWidth, double windowHeight, double stageWidth, double stageHeight) {
    StageFit f;
    if (windowWidth <= 0 || windowHeight <= 0) return f;
    f.scale = std::min(windowWidth / stageWidth, windowHeight / stageHeight);
    f.offsetX = (windowWidth - stageWidth * f.scale) / 2;
    f.offsetY = (windowHeight - stageHeight * f.scale) / 2;
    return f;
}

Rect StageFit::shownArea(double windowWidth, double windowHeight) const {
    Point a = windowToStage({0, 0});
    Point b = windowToStage({windowWidth, windowHeight});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Stage::Stage(double width, double height) : stageWidth(width), stageHeight(height), shown_{0, 0, width, height} {
    name = "stage";
}

Stage::~Stage() {
    // Children go first, while the stage they may look at still exists.
    removeAllChildren();
}

FrameHandlerId Stage::addFrameHandler(std::function<void()> fn) {
    FrameHandlerId id = nextHandler_++;
    handlers_.push_back(std::make_shared<Handler>(Handler{id, std::move(fn)}));
    return id;
}

void Stage::removeFrameHandler(FrameHandlerId id) {
    for (auto& h : handlers_) {
        if (h->id != id || h->removed) continue;
        h->removed = true;
        handlersDirty_ = true;
    }
    if (!ticking_ && handlersDirty_) {
        std::erase_if(handlers_, [](const auto& h) { return h->removed; });
        handlersDirty_ = false;
    }
}

bool Stage::hasFrameHandler(FrameHandlerId id) const {
    return std::any_of(handlers_.begin(), handlers_.end(), [id](const auto& h) { return h->id == id && !h->removed; });
}

void Stage::collectClips(Container& c) {
    for (const auto& child : c.children()) {
        Container* sub = child->asContainer();
        if (!sub) continue;  // a leaf is never a clip
        if (Clip* clip = sub->asClip()) clipScratch_.emplace_back(clip, clip->lifeToken());
        collectClips(*sub);
    }
}

void Stage::tick() {
    ++ticks_;
    ++ticking_;
    // The clips on the stage when the tick began; one removed by another's frame action is skipped.
    if (clipsCollectedAt_ != changes_) {
        clipScratch_.clear();
        collectClips(*this);
        clipsCollectedAt_ = changes_;
    }
    const std::uint64_t removalsAtStart = removals_;
    for (auto& [clip, life] : clipScratch_) {
        if (life.expired()) continue;
        if (removals_ != removalsAtStart && clip->stage() != this) continue;
        clip->advance(ticks_);
    }
    const std::size_t count = handlers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Handler> h = handlers_[i];
        if (!h->removed) h->fn();
    }
    if (--ticking_ == 0 && handlersDirty_) {
        std::erase_if(handlers_, [](const auto& h) { return h->removed; });
        handlersDirty_ = false;
    }
}

void Stage::Chain::build(DisplayObject* innermost, const DisplayObject* stop) {
    count = 0;
    for (DisplayObject* o = innermost; o && count < MAX_DEPTH; o = o->parent()) {
        if (o == stop) break;
        links[count++] = {o, o->lifeToken()};
    }
}

bool Stage::Chain::has(const DisplayObject* o) const {
    for (int i = 0; i < count; ++i)
        if (links[i].first == o && !links[i].second.expired()) return true;
    return false;
}

Point Stage::pressPoint(const Rect& bounds) const {
    const Rect on = bounds.intersected({0, 0, stageWidth, stageHeight});
    return on.empty() ? bounds.centre() : on.centre();
}

DisplayObject* Stage::targetAt(Point p) {
    // What nothing else takes, a bare picture on the stage included, the stage takes.
    DisplayObject* hit = hitTest(p);
    return hit ? hit : this;
}

DisplayObject* Stage::pointedAt(Point p) {
    return shown_.contains(p) ? targetAt(p) : this;
}

bool Stage::reaches(const DisplayObject& object, Point p) {
    DisplayObject* target = targetAt(p);
    for (const DisplayObject* o = target; o; o = o->parent())
        if (o == &object) return true;
    // A picture or a shape is never a target itself: its container takes the press where it lies.
    if (object.interactive() || !object.parent()) return false;
    const Container* holder = object.parent();
    bool held = false;
    for (const DisplayObject* o = target; o && !held; o = o->parent()) held = o == holder;
    return held && object.covers(holder->globalToLocal(p));
}

// The box of the samples of `area` at which a press reaches `object`, MOST_SAMPLES across each
// way (a pixel apart at the least); false when none does.
bool Stage::reachedBox(const DisplayObject& object, const Rect& area, Rect& box, double& stepX, double& stepY) {
    constexpr int MOST_SAMPLES = 40;
    stepX = std::max(1.0, area.width / MOST_SAMPLES);
    stepY = std::max(1.0, area.height / MOST_SAMPLES);
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (double y = area.y + stepY / 2; y < area.y + area.height; y += stepY) {
        for (double x = area.x + stepX / 2; x < area.x + area.width; x += stepX) {
            if (!reaches(object, {x, y})) continue;
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, x) : x;
            top = any ? std::min(top, y) : y;
            bottom = any ? std::max(bottom, y) : y;
            any = true;
        }
    }
    box = {left, top, right - left, bottom - top};
    return any;
}

Point Stage::pressPoint(const DisplayObject& object) {
    const Rect bounds = object.boundsIn(nullptr);
    const Rect stageArea{0, 0, stageWidth, stageHeight};
    const Rect on = bounds.intersected(stageArea);
    if (on.empty()) return pressPoint(bounds);
    // Found coarsely across the part on the stage, then again finely around what was found: the
    // box of the places a press reaches is the part a player sees of it and can press.
    Rect box;
    double stepX = 0, stepY = 0;
    if (!reachedBox(object, on, box, stepX, stepY)) return pressPoint(bounds);
    const Rect around = Rect{box.x - stepX, box.y - stepY, box.width + 2 * stepX, box.height + 2 * stepY}.intersected(stageArea);
    if (!reachedBox(object, around, box, stepX, stepY)) return pressPoint(bounds);
    const Point centre = box.centre();
    if (reaches(object, centre)) return centre;
    // A part in pieces, its middle in a hole: the place reached nearest that middle.
    Point best = centre;
    double bestDistance = -1;
    for (double y = box.y; y <= box.y + box.height; y += stepY) {
        for (double x = box.x; x <= box.x + box.width; x += stepX) {
            const double d = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
            if ((bestDistance < 0 || d < bestDistance) && reaches(object, {x, y})) {
                best = {x, y};
                bestDistance = d;
            }
        }
    }
    return best;
}

bool Stage::updateHover(DisplayObject* target, Point p) {
    Chain now;
    now.build(target, this);
    PointerEvent e;
    e.stage = p;
    e.target = target;
    bool ran = false;
    // A listener may destroy the target: the others then see no target rather than a freed one.
    auto heard = [&](DisplayObject& o) {
        ran |= o.notify(e);
        if (now.count > 0 && now.links[0].second.expired()) e.target = nullptr;
    };
    // Left objects hear out, innermost first; entered ones hear over, outermost first.
    e.type = PointerType::Out;
    for (int i = 0; i < hovered_.count; ++i) {
        auto& [o, life] = hovered_.links[i];
        if (life.expired() || now.has(o)) continue;
        e.stopped = false;
        heard(*o);
    }
    e.type = PointerType::Over;
    for (int i = now.count - 1; i >= 0; --i) {
        auto& [o, life] = now.links[i];
        if (life.expired() || hovered_.has(o)) continue;
        e.stopped = false;
        heard(*o);
    }
    hovered_ = now;
    return ran;
}

void Stage::dispatch(PointerType type, Point p, double wheelY) {
    pointer_ = p;
    DisplayObject* target = pointedAt(p);
    // Only a listener can change the tree: without one, the target found stands.
    if (updateHover(target == this ? nullptr : target, p)) target = pointedAt(p);
    Chain chain;
    chain.build(target, nullptr);
    PointerEvent e;
    e.type = type;
    e.stage = p;
    e.target = target;
    e.wheelY = wheelY;
    for (int i = 0; i < chain.count && !e.stopped; ++i) {
        auto& [o, life] = chain.links[i];
        if (life.expired()) continue;
        o->notify(e);
        // The target destroyed by a listener: its ancestors hear the event with no target.
        if (chain.links[0].second.expired()) e.target = nullptr;
    }
}

void Stage::pointerPress(Point p) {
    pointerDown_ = true;
    dispatch(PointerType::Press, p);
}

void Stage::pointerMove(Point p) {
    dispatch(PointerType::Move, p);
}

void Stage::pointerRelease(Point p) {
    pointerDown_ = false;
    dispatch(PointerType::Release, p);
}

void Stage::pointerLeave() {
    updateHover(nullptr, pointer_);
}

void Stage::pointerWheel(Point p, double dy) {
    dispatch(PointerType::Wheel, p, dy);
}

void Stage::buildDrawList(DrawList& list, const Rect& cull) const {
    list.reset(cull);
    DrawState root{localTransform(), alpha, tint};
    if (visible) collectDraw(list, root);
}

}  // namespace pelmo
