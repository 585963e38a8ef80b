/*
 * Shows one tutorial page at a time and passes its close press to the game screen instead of
 * closing itself. The listener lasts from `_open` to `_close`, and the id check keeps it single.
 */
#include "game/TutoPop.h"

#include "game/GameScene.h"

namespace pelmo {

void TutoPop::init() {
    close_btn = &require<Clip>("close_btn");
    stat = false;
    gotoAndStop(1);
    visible = false;
}

void TutoPop::_open(TutoStep step) {
    stat = true;
    visible = true;
    gotoAndStop(static_cast<std::int32_t>(step) + 1);
    if (!closeListener_) closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
}

void TutoPop::_close() {
    stat = false;
    visible = false;
    if (closeListener_) close_btn->off(closeListener_);
    closeListener_ = 0;
}

void TutoPop::_close_btn() {
    parentMC.click();
    parentMC.closeTutoPop();
}

}  // namespace pelmo
