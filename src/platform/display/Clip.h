#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace pelmo {

// What a frame does when it is reached, as data from the library.
enum class FrameAction { Stop, HideAndStop };

// One keyframe of a placed child's track: the properties set when the clip reaches `frame`.
// With `tween`, numeric properties move linearly towards the next keyframe.
struct ChildKey {
    int frame = 1;
    std::optional<double> x, y, scaleX, scaleY, alpha;
    std::optional<bool> visible;
    std::optional<int> childFrame;  // the child clip rests on this frame...
    bool childPlay = false;         // ...or plays on from it
    bool tween = false;
};

// The keyframes of one placed child, sorted by frame.
struct ChildTrack {
    std::string child;
    std::vector<ChildKey> keys;
};

// A container with numbered frames (1-based). A playing clip advances one frame a tick; past its last
// frame it continues at 1. A frame's actions (data, then code) run once each time the frame is reached,
// by advancing or by a jump to it from another frame.
class Clip : public Container {
public:
    explicit Clip(int totalFrames = 1);

    Clip* asClip() override { return this; }

    int currentFrame() const { return current_; }
    int totalFrames() const { return total_; }
    bool isPlaying() const { return playing_; }
    void setTotalFrames(int n);

    void gotoAndStop(int frame);
    void gotoAndPlay(int frame);
    void stop() { playing_ = false; }
    void play();
    void nextFrame();

    // Code attached to a frame; replaces earlier code on that frame; an empty function removes it.
    void addFrameScript(int frame, std::function<void()> fn);
    void setFrameAction(int frame, FrameAction action);
    void setTracks(std::vector<ChildTrack> tracks);

    // One tick: a playing clip moves to its next frame. The stage calls it with its tick number;
    // without one, the clip asks its stage (if any) for it.
    void advance();
    void advance(std::uint64_t tick);
    // Runs the current frame's actions again (the library calls it once a clip is built).
    void enterCurrentFrame();

private:
    void moveTo(int frame, bool jumped);
    void applyTracks(bool jumped);
    void holdThisTick();

    int total_;
    int current_ = 1;
    bool playing_ = true;
    // The stage tick in which a parent's keyframe or script sent it playing from a frame: it shows
    // that frame for this tick instead of advancing past it when its own turn comes.
    std::uint64_t heldTick_ = 0;
    std::vector<std::optional<FrameAction>> actions_;  // index frame - 1
    // index frame - 1; shared so a script can replace itself while it runs, without a copy per call
    std::vector<std::shared_ptr<std::function<void()>>> scripts_;
    std::vector<ChildTrack> tracks_;
};

}  // namespace pelmo
