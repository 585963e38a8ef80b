/*
 * Runs the part that purchase popups share. Once initPrice has recorded where the price text
 * stands, beginOpen shows the popup, and play_loop, called each frame, tints the buy button by
 * whether the screen's pieces cover the price and moves any shake on. A refusal only sets the
 * shake's flag and count; the frames after it do the moving and end it. What the buttons do is
 * left to the derived popups.
 */
#include "screen/PricePop.h"

#include "screen/Screen.h"
#include "platform/core/Random.h"
#include "platform/display/TextField.h"
#include "platform/Platform.h"

namespace pelmo {

namespace {

// The four diagonal jumps of the price shake, by direction 0 to 3.
constexpr double SHAKE_DX[4] = {1, -1, 1, -1};
constexpr double SHAKE_DY[4] = {1, -1, -1, 1};

}  // namespace

void PricePop::initPrice() {
    buy_btn = &require<Clip>("buy_btn");
    close_btn = &require<Clip>("close_btn");
    price_text = &require<TextField>("price_text");
    // The home is cut to whole units: a text placed at 100.7 goes back to 100 on every reset.
    PRICE_TEXT_STDX = static_cast<std::int32_t>(price_text->x);
    PRICE_TEXT_STDY = static_cast<std::int32_t>(price_text->y);
    // With shade at 0.4 each channel is 0.6, against 1 for the plain tint.
    color_transform = {1 - shade, 1 - shade, 1 - shade};
    color_transform2 = {1, 1, 1};
    stat = false;
    visible = false;
}

void PricePop::resetPrice() {
    setPriceColor(PRICE_COLOR);
    price_text->x = PRICE_TEXT_STDX;
    price_text->y = PRICE_TEXT_STDY;
}

void PricePop::beginOpen() {
    stat = true;
    visible = true;
    resetPrice();
    listenButtons();
}

void PricePop::play_loop() {
    if (!stat) return;
    // Dim whenever the pieces fall short, whatever the state: the player sees how far off it is.
    priceFrame(screen_.parentMC.checkBuy(shownPrice()), screen_.platform.random());
}

void PricePop::refuse() {
    screen_.sounds().beepSound.play(0, 0, &screen_.levels().soundTransform100);
    setFailDisp();
}

void PricePop::_close() {
    stopAd();
    closePrice();
}

void PricePop::setFailDisp() {
    failFlg = true;
    // A second refusal during a shake starts the count over, so the shake runs its full length
    // again.
    failDispCnt = 0;
    setPriceColor(PRICE_FAIL_COLOR);
}

void PricePop::priceFrame(bool affordable, Random& random) {
    // The button stays pressable when dim; it brightens as soon as the pieces suffice.
    buy_btn->tint = affordable ? color_transform2 : color_transform;
    if (!failFlg) return;
    // Counts 0 to 11 give twelve frames of jumps; the next frame finds 12 and puts the text home
    // in its normal colour.
    if (failDispCnt < FAIL_DISP_CNT_MAX) {
        ++failDispCnt;
        // Never the same corner twice running, so the text visibly jumps every frame.
        std::int32_t dir = preRndNum;
        while (dir == preRndNum) dir = random.between(0, 3);
        preRndNum = dir;
        // Each jump is measured from home, not from the last place, so the text cannot wander:
        // direction 1 puts it 3 left of and 3 above home.
        price_text->x = PRICE_TEXT_STDX + FAIL_SHAKE * SHAKE_DX[dir];
        price_text->y = PRICE_TEXT_STDY + FAIL_SHAKE * SHAKE_DY[dir];
    } else {
        failFlg = false;
        price_text->x = PRICE_TEXT_STDX;
        price_text->y = PRICE_TEXT_STDY;
        setPriceColor(PRICE_COLOR);
    }
}

void PricePop::closePrice() {
    failFlg = false;
    failDispCnt = 0;
    // Null until initPrice has run, so a popup closed before that has no text to move. The colour
    // is left as it is; the next beginOpen restores it.
    if (price_text) {
        price_text->x = PRICE_TEXT_STDX;
        price_text->y = PRICE_TEXT_STDY;
    }
    stat = false;
    visible = false;
    unlistenButtons();
}

void PricePop::setPriceColor(unsigned rgb) {
    TextStyle style = price_text->textStyle();
    if (style.color == rgb) return;
    style.color = rgb;
    price_text->setStyle(style);
}

void PricePop::listenButtons() {
    if (!buyListener_) buyListener_ = buy_btn->on(PointerType::Press, [this](PointerEvent&) { _buy_btn(); });
    if (!closeListener_) closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
}

void PricePop::unlistenButtons() {
    if (buyListener_) buy_btn->off(buyListener_);
    if (closeListener_) close_btn->off(closeListener_);
    buyListener_ = 0;
    closeListener_ = 0;
}

}  // namespace pelmo
