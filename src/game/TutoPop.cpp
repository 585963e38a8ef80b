/*
 * Switches the tutorial popup between hidden and resting on one page, and passes presses of its
 * close button to the game scene.
 */
#include "game/TutoPop.h"

#include "game/GameScene.h"

namespace pelmo {

void TutoPop::init() {
    close_btn = &require<Clip>("close_btn");
    stat = 0;
    gotoAndStop(1);
    visible = false;
}

void TutoPop::_open(std::int32_t k) {
    stat = 1;
    visible = true;
    gotoAndStop(k + 1);
    // Opening another page without closing keeps the one listener, so a press is handled once.
    if (!closeListener_) closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
}

void TutoPop::_close() {
    stat = 0;
    visible = false;
    if (closeListener_) close_btn->off(closeListener_);
    closeListener_ = 0;
}

void TutoPop::_close_btn() {
    parentMC.click();
    parentMC.closeTutoPop();
}

}  // namespace pelmo
