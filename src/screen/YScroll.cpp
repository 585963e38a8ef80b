#include "screen/YScroll.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/Check.h"

namespace pelmo {

namespace {

// A movement of this many pixels or less since the press is still a tap.
constexpr double TAP_MAX = 10;
// Speed kept from one glide frame to the next.
constexpr double GLIDE_DECAY = 0.95;
// A glide slower than this stops.
constexpr double GLIDE_STOP = 0.1;
// A return covers this fraction of the overshoot each frame.
constexpr double RETURN_DIVISOR = 8;
// A return lands on the bound once the anchor is this close to it.
constexpr double RETURN_SNAP = 5;
// The glide a wheel step leaves behind, as a share of the step: with GLIDE_DECAY it carries the
// list on by about as far again, so a wheel eases to a stop as a short throw would.
constexpr double WHEEL_GLIDE = 0.05;
// isScrolling compares the squared speed, so either direction counts.
constexpr double SCROLLING_SPEED_SQ = 4;

std::string describe(const DisplayObject& o, std::size_t index) {
    return "object " + std::to_string(index) + " ('" + o.name + "')";
}

// A standard position is kept as a whole number; a fraction is cut towards zero.
std::int32_t truncatedY(const DisplayObject& o, std::size_t index) {
    const double y = o.y;
    PELMO_CHECK(std::isfinite(y), "YScroll: " + describe(o, index) + ": vertical position is not a finite number");
    const double t = std::trunc(y);
    PELMO_CHECK(t >= std::numeric_limits<std::int32_t>::min() && t <= std::numeric_limits<std::int32_t>::max(),
                "YScroll: " + describe(o, index) + ": vertical position " + std::to_string(y) + " lies outside the 32-bit integer range");
    return static_cast<std::int32_t>(t);
}

}  // namespace

YScroll::YScroll(std::vector<DisplayObject*> objects, DisplayObject& parent, std::int32_t maxY, std::int32_t minY)
    : objList(std::move(objects)), parentMC(&parent), MAX_Y(maxY), MIN_Y(minY), parentLife_(parent.lifeToken()) {
    // Building a scroller over a bad list is a programming error of its owner.
    PELMO_CHECK(!objList.empty(), "YScroll: needs at least one object to move (the first is the anchor)");
    PELMO_CHECK(MIN_Y <= MAX_Y, "YScroll: MIN_Y (" + std::to_string(MIN_Y) + ") is greater than MAX_Y (" + std::to_string(MAX_Y) +
                                    "); the list's end must not lie below its start");
    objStdYArray.reserve(objList.size());
    for (std::size_t i = 0; i < objList.size(); ++i) {
        PELMO_CHECK(objList[i], "YScroll: object " + std::to_string(i) + " of the list is null");
        objStdYArray.push_back(truncatedY(*objList[i], i));
    }
}

YScroll::~YScroll() {
    // The listeners hold this object; drop them unless the parent has already gone with them.
    _remove();
}

void YScroll::_start() {
    if (downId_) return;  // already listening
    downId_ = parentMC->on(PointerType::Press, [this](PointerEvent& e) { _mouse_down(e.stage.y); });
    moveId_ = parentMC->on(PointerType::Move, [this](PointerEvent& e) { _mouse_move(e.stage.y); });
    // Out reaches the parent only when the pointer leaves it and everything inside it: a roll-out.
    outId_ = parentMC->on(PointerType::Out, [this](PointerEvent& e) { _roll_out(e.stage.y); });
    upId_ = parentMC->on(PointerType::Release, [this](PointerEvent&) { _mouse_up(); });
    wheelId_ = parentMC->on(PointerType::Wheel, [this](PointerEvent& e) { _wheel(e.wheelY); });
}

void YScroll::_remove() {
    if (!downId_) return;
    if (!parentLife_.expired()) {
        parentMC->off(downId_);
        parentMC->off(moveId_);
        parentMC->off(outId_);
        parentMC->off(upId_);
        parentMC->off(wheelId_);
    }
    downId_ = moveId_ = outId_ = upId_ = wheelId_ = 0;
}

void YScroll::_mouse_down(double stageY) {
    if (lockFlg || mouseDownFlg == Press::Pressed || zeroFlg != Return::Free) return;
    movementY = 0;
    click_Y = def_click_Y = stageY;
    mouseDownFlg = Press::Pressed;
}

void YScroll::_mouse_move(double stageY) {
    if (lockFlg) return;
    move_Y = stageY;
    if (mouseDownFlg == Press::Pressed) {
        // Whole pixels only: 10.9 pixels is still a tap.
        const double d = std::trunc(def_click_Y - stageY);
        if (std::abs(d) <= TAP_MAX) return;
        mouseDownFlg = Press::Dragging;
    }
    if (mouseDownFlg == Press::Dragging) {
        // The first step covers the whole distance since the press. No bounds while the finger holds the list.
        dragStep(stageY);
        def_click_Y = stageY;
    }
}

void YScroll::_roll_out(double stageY) {
    if (lockFlg) return;
    if (mouseDownFlg != Press::Pressed && mouseDownFlg != Press::Dragging) return;
    // Even a press that was still a tap makes its last step here, so the list lets go where the finger left.
    mouseDownFlg = Press::Up;
    dragStep(stageY);
}

void YScroll::_mouse_up() {
    mouseDownFlg = Press::Up;
}

void YScroll::_wheel(double dy) {
    if (lockFlg || mouseDownFlg != Press::Up || zeroFlg != Return::Free || !std::isfinite(dy) || dy == 0) return;
    DisplayObject& anchor = *objList[0];
    const double from = anchor.y;
    // Within the bounds, or no further out than the anchor already is.
    const double low = std::min<double>(from, MIN_Y), high = std::max<double>(from, MAX_Y);
    const double to = std::clamp(from - dy, low, high);
    if (to == from) return;
    anchor.y = to;
    relocate();
    movementY = from - to;
    loopMovementY = movementY * WHEEL_GLIDE;
}

void YScroll::dragStep(double stageY) {
    movementY = click_Y - stageY;
    objList[0]->y -= movementY;
    relocate();
    click_Y = stageY;
    if (zeroFlg == Return::Free) loopMovementY = movementY;
}

void YScroll::play_loop() {
    if (lockFlg) return;
    DisplayObject& anchor = *objList[0];
    const double p = anchor.y;
    if (mouseDownFlg == Press::Up && zeroFlg == Return::Free) {
        if (p > MAX_Y) {
            loopMovementY = (p - MAX_Y) / RETURN_DIVISOR;
            zeroFlg = Return::ToMax;
        }
        if (p < MIN_Y) {
            loopMovementY = (p - MIN_Y) / RETURN_DIVISOR;
            zeroFlg = Return::ToMin;
        }
    }
    if (loopMovementY == 0 || mouseDownFlg != Press::Up) return;
    if (zeroFlg == Return::Free) {
        loopMovementY *= GLIDE_DECAY;
        // A finger that stood (nearly) still at release throws nothing.
        if (std::trunc(movementY) == 0) {
            movementY = 0;
            return;
        }
        if (std::abs(loopMovementY) < GLIDE_STOP) loopMovementY = 0;
    }
    if (zeroFlg == Return::ToMax && p < MAX_Y + RETURN_SNAP) {
        zeroFlg = Return::Ending;
        loopMovementY = p - MAX_Y;
    }
    // Coming back up to MIN_Y the landing test looks past the bound, so the anchor crosses MIN_Y by up
    // to one step before it is set onto it; kept as the game has always moved.
    if (zeroFlg == Return::ToMin && p > MIN_Y + RETURN_SNAP) {
        zeroFlg = Return::Ending;
        loopMovementY = p - MIN_Y;
    }
    anchor.y -= loopMovementY;
    if (zeroFlg == Return::Ending) {
        loopMovementY = 0;
        zeroFlg = Return::Free;
    }
    relocate();
}

void YScroll::relocate() {
    const double offset = objStdYArray[0] - objList[0]->y;
    for (std::size_t i = 1; i < objList.size(); ++i) objList[i]->y = objStdYArray[i] - offset;
}

bool YScroll::isScrolling() const {
    return loopMovementY * loopMovementY >= SCROLLING_SPEED_SQ;
}

void YScroll::setStdPosition() {
    loopMovementY = 0;
    zeroFlg = Return::Free;
    objList[0]->y = objStdYArray[0];
    relocate();
}

void YScroll::_lock() {
    lockFlg = true;
}

void YScroll::_unlock() {
    lockFlg = false;
    mouseDownFlg = Press::Up;
    loopMovementY = 0;
    zeroFlg = Return::Free;
}

}  // namespace pelmo
