/*
 * Shows and hides the popup, keeping stat and visible in step and logging the rectangle ad's start
 * and stop. init comes first, as it finds the button that _open listens to.
 */
#include "common/HouchiPop.h"

#include "common/MainServices.h"
#include "common/Screen.h"

namespace pelmo {

void HouchiPop::init() {
    close_btn = &require<Clip>("close_btn");
    ad_dummy = &require<DisplayObject>("ad_dummy");
    waku6 = find<DisplayObject>("waku6");
    stat = 0;
    visible = false;
}

void HouchiPop::_open() {
    stat = 1;
    visible = true;
    // A kept listener id stops a repeated _open from adding a second handler; _close zeroes it.
    if (!closeListener_ && close_btn) closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
    // The rectangle ad goes in the ad_dummy box (reload every 40 s) once the ad slots exist.
    parentMC.parentMC.adLog.push_back("ad_rectan._start_inter");
}

void HouchiPop::_close() {
    stat = 0;
    visible = false;
    if (closeListener_ && close_btn) close_btn->off(closeListener_);
    closeListener_ = 0;
    parentMC.parentMC.adLog.push_back("ad_rectan._stop");
}

void HouchiPop::_close_btn() {
    MainServices& m = parentMC.parentMC;
    m.sounds.clickSound.play(0, 0, &m.levels.clickSoundTransform);
    // Closing goes through the screen, not straight to _close.
    parentMC.closeHouchiPop();
}

}  // namespace pelmo
