#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace pelmo {

// Moves a list of display objects up and down together under the finger: they follow a drag,
// glide on with decaying speed after it and return smoothly into bounds when drawn too far.
// A movement of 10 pixels or less is a tap and moves nothing. Not displayed itself.
class YScroll {
public:
    // objects[0] is the anchor whose vertical position MAX_Y and MIN_Y limit; parent is the clip
    // whose pointer events drive the scroller. The objects must outlive the scroller.
    YScroll(std::vector<DisplayObject*> objects, DisplayObject& parent, std::int32_t maxY, std::int32_t minY);
    ~YScroll();
    YScroll(const YScroll&) = delete;
    YScroll& operator=(const YScroll&) = delete;

    std::vector<DisplayObject*> objList;
    DisplayObject* parentMC;
    const std::int32_t MAX_Y;                // anchor's position at the list's start (coordinates grow downwards)
    const std::int32_t MIN_Y;                // anchor's position at the list's end, MIN_Y <= MAX_Y
    std::vector<std::int32_t> objStdYArray;  // positions at construction, truncated: the standard position

    // The finger on the list: none, down and still a tap, or dragging it.
    enum class Press : std::int32_t { Up = 0, Pressed = 1, Dragging = 3 };
    // The return into bounds after the list was drawn past one: none, up to MAX_Y, down to MIN_Y,
    // or ending with this frame.
    enum class Return : std::int32_t { Free = 0, ToMax = 1, ToMin = 2, Ending = 3 };

    Press mouseDownFlg = Press::Up;
    Return zeroFlg = Return::Free;
    double loopMovementY = 0;       // glide speed in pixels a frame; positive moves the objects up
    double movementY = 0;           // last drag step: previous pointer y minus current
    double click_Y = 0;             // pointer's stage y at the last drag step
    double def_click_Y = 0;         // pointer's stage y the tap threshold is measured from
    double move_Y = 0;              // pointer's stage y at the last move heard
    bool lockFlg = false;

    void _start();
    void _remove();
    void play_loop();
    void relocate();
    // True while the glide speed is 2 pixels a frame or more either way; the owner skips costly
    // per-frame work of the moving objects meanwhile.
    bool isScrolling() const;
    void setStdPosition();
    void _lock();
    void _unlock();

    // Pointer handlers, called by the listeners on parentMC with the pointer's stage y.
    void _mouse_down(double stageY);
    void _mouse_move(double stageY);
    void _roll_out(double stageY);
    void _mouse_up();
    // A turn of the wheel or a two-finger scroll of dy stage pixels (positive towards the list's
    // end). It moves the list as a short drag would, then lets it glide on a little; the wheel
    // alone never carries the anchor past a bound, a glide may, and the return then brings it back.
    // Ignored while locked, while the finger holds the list and while the list returns into bounds.
    void _wheel(double dy);

private:
    // Moves the anchor by one drag step to stageY and remembers it as the glide speed.
    void dragStep(double stageY);

    std::weak_ptr<int> parentLife_;  // the listeners are only dropped while the parent still exists
    ListenerId downId_ = 0;
    ListenerId moveId_ = 0;
    ListenerId outId_ = 0;
    ListenerId upId_ = 0;
    ListenerId wheelId_ = 0;
};

}  // namespace pelmo
