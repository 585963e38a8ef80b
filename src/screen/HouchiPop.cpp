/*
 * Opening shows the popup, listens to its close button and fits the screen's rectangle ad into the
 * box; closing takes all three back. A press on the button goes through the screen, which parks
 * the popup and then calls _close.
 */
#include "screen/HouchiPop.h"

#include "ads/Ad.h"
#include "screen/Screen.h"

namespace pelmo {

void HouchiPop::init() {
    close_btn = &require<Clip>("close_btn");
    ad_dummy = &require<DisplayObject>("ad_dummy");
    waku6 = find<DisplayObject>("waku6");
    stat = false;
    visible = false;
}

void HouchiPop::_open() {
    stat = true;
    visible = true;
    if (!closeListener_ && close_btn) closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
    // The rectangle in the ad box, without becoming the place a resume brings it back to.
    Ad& rectan = parentMC.ads.rectangle();
    rectan._set(ad_dummy->x, ad_dummy->y, ad_dummy->width(), ad_dummy->height(), AD_RELOAD_SECONDS);
    rectan._start_inter();
}

void HouchiPop::_close() {
    stat = false;
    visible = false;
    // An id of 0 means no listener, so closing a popup that never opened is harmless here.
    if (closeListener_ && close_btn) close_btn->off(closeListener_);
    closeListener_ = 0;
    parentMC.ads.rectangle()._stop();
}

void HouchiPop::_close_btn() {
    parentMC.click();
    parentMC.closeHouchiPop();
}

}  // namespace pelmo
