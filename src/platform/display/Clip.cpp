/*
 * Moves a clip through its frames and poses its children by keyframes. Changes of frame by
 * playing, stepping or jumping go through moveTo(), which applies the tracks, then the frame's
 * data action, then its script. A jump sets each child from its last keyframe, while a step only
 * touches children on a keyframe or inside a tween. A keyframe can send a child clip to a frame,
 * so one move may run actions further down the tree.
 */
#include "platform/display/Clip.h"

#include <algorithm>

#include "platform/display/Stage.h"

namespace pelmo {

Clip::Clip(int totalFrames) : total_(std::max(1, totalFrames)) {
    actions_.resize(total_);
    scripts_.resize(total_);
}

void Clip::setTotalFrames(int n) {
    total_ = std::max(1, n);
    actions_.resize(total_);
    scripts_.resize(total_);
    // The current frame is pulled into range without moveTo(), so no track, action or script runs.
    current_ = std::min(current_, total_);
}

void Clip::gotoAndStop(int frame) {
    playing_ = false;
    frame = std::clamp(frame, 1, total_);
    // Going to the frame it is on only changes the playing state: gotoAndStop(9) on frame 5 of 5
    // clamps to 5 and runs nothing.
    if (frame != current_) moveTo(frame, true);
}

void Clip::gotoAndPlay(int frame) {
    playing_ = true;
    holdThisTick();
    frame = std::clamp(frame, 1, total_);
    if (frame != current_) moveTo(frame, true);
}

void Clip::play() {
    playing_ = true;
    holdThisTick();
}

void Clip::holdThisTick() {
    if (Stage* s = stage()) heldTick_ = s->tickCount();
}

void Clip::nextFrame() {
    playing_ = false;
    if (current_ < total_) moveTo(current_ + 1, false);
}

void Clip::addFrameScript(int frame, std::function<void()> fn) {
    if (frame < 1 || frame > total_) return;
    scripts_[frame - 1] = fn ? std::make_shared<std::function<void()>>(std::move(fn)) : nullptr;
}

void Clip::setFrameAction(int frame, FrameAction action) {
    if (frame < 1 || frame > total_) return;
    actions_[frame - 1] = action;
}

void Clip::setTracks(std::vector<ChildTrack> tracks) {
    tracks_ = std::move(tracks);
    // applyTracks() finds keyframes by binary search, so they must be in frame order.
    for (auto& t : tracks_) std::sort(t.keys.begin(), t.keys.end(), [](const ChildKey& a, const ChildKey& b) { return a.frame < b.frame; });
}

void Clip::advance() {
    const Stage* s = stage();
    advance(s ? s->tickCount() : 0);
}

void Clip::advance(std::uint64_t tick) {
    // A single-frame clip does not wrap onto itself, which would run its script every tick.
    if (!playing_ || total_ == 1) return;
    // Zero means no hold. A clip sent playing in tick 7 ignores advance(7) and moves on with
    // advance(8).
    if (heldTick_ != 0 && tick == heldTick_) return;
    if (current_ < total_)
        moveTo(current_ + 1, false);
    else
        moveTo(1, true);  // past the last frame: on at 1
}

void Clip::enterCurrentFrame() {
    moveTo(current_, true);
}

void Clip::moveTo(int frame, bool jumped) {
    // Set before anything runs, so a script sees the new frame and may itself jump on from it.
    current_ = frame;
    if (!tracks_.empty()) applyTracks(jumped);
    // The action stops the clip before the script runs, so a play() in the script still wins.
    if (const auto& action = actions_[frame - 1]) {
        playing_ = false;
        if (*action == FrameAction::HideAndStop) visible = false;
    }
    // The local pointer keeps the function alive if it replaces itself while running.
    if (std::shared_ptr<std::function<void()>> script = scripts_[frame - 1]) (*script)();
}

static double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

void Clip::applyTracks(bool jumped) {
    for (const ChildTrack& track : tracks_) {
        // The last keyframe at or before the current frame.
        auto it = std::upper_bound(track.keys.begin(), track.keys.end(), current_, [](int f, const ChildKey& k) { return f < k.frame; });
        // The track has no keyframe yet at this frame, so the child keeps what it has.
        if (it == track.keys.begin()) continue;
        const ChildKey& key = *std::prev(it);
        const bool onKey = key.frame == current_;
        const bool tweening = key.tween && it != track.keys.end() && !onKey;
        // Between keyframes and outside a tween the track leaves the child alone: no lookup.
        if (!onKey && !jumped && !tweening) continue;
        DisplayObject* child = getChildByName(track.child);
        if (!child) continue;
        // On a jump into a tween these values are set first, then the tween below overwrites the
        // numeric ones that both keyframes hold.
        if (onKey || jumped) {
            if (key.x) child->x = *key.x;
            if (key.y) child->y = *key.y;
            if (key.scaleX) child->scaleX = *key.scaleX;
            if (key.scaleY) child->scaleY = *key.scaleY;
            if (key.alpha) child->alpha = *key.alpha;
            if (key.visible) child->visible = *key.visible;
            if (key.childFrame) {
                if (Clip* clip = child->asClip()) {
                    if (key.childPlay)
                        clip->gotoAndPlay(*key.childFrame);
                    else
                        clip->gotoAndStop(*key.childFrame);
                }
            }
        }
        if (tweening) {
            const ChildKey& next = *it;
            // With keyframes at 1 and 5 and x from 0 to 100, frame 3 gives t = 2/4 and x = 50. The
            // divisor is above zero, since `next` lies after the current frame and `key` does not.
            double t = double(current_ - key.frame) / double(next.frame - key.frame);
            if (key.x && next.x) child->x = lerp(*key.x, *next.x, t);
            if (key.y && next.y) child->y = lerp(*key.y, *next.y, t);
            if (key.scaleX && next.scaleX) child->scaleX = lerp(*key.scaleX, *next.scaleX, t);
            if (key.scaleY && next.scaleY) child->scaleY = lerp(*key.scaleY, *next.scaleY, t);
            if (key.alpha && next.alpha) child->alpha = lerp(*key.alpha, *next.alpha, t);
        }
    }
}

}  // namespace pelmo
