#pragma once

#include <cstdint>

#include "platform/core/FieldList.h"
#include "platform/display/Clip.h"

namespace pelmo {

class Screen;
class Random;
class TextField;

// What the floor purchase popup and the shop's item popups share: a price text that shakes in red
// when a purchase is refused, a buy button dimmed while the price is out of reach, the buy and
// close buttons' listeners, and the opening, the frame and the closing around them. The popups
// call initPrice once filled from the library, then find their own children.
class PricePop : public Clip {
public:
    static constexpr std::int32_t FAIL_DISP_CNT_MAX = 12;
    static constexpr unsigned PRICE_COLOR = 0x663300;
    static constexpr unsigned PRICE_FAIL_COLOR = 0xFF0000;
    static constexpr double FAIL_SHAKE = 3;  // px of each diagonal jump

    bool stat = false;
    bool failFlg = false;
    std::int32_t failDispCnt = 0;
    std::int32_t PRICE_TEXT_STDX = 0;
    std::int32_t PRICE_TEXT_STDY = 0;
    std::int32_t preRndNum = 0;
    double shade = 0.4;
    Tint color_transform;   // dim: an unaffordable price
    Tint color_transform2;  // plain

    // Placed children every such popup has.
    TextField* price_text = nullptr;
    Clip* buy_btn = nullptr;
    Clip* close_btn = nullptr;

    virtual void _buy_btn() = 0;
    virtual void _close_btn() = 0;
    // Starts a price shake.
    void setFailDisp();
    // One frame while open: the buy button's tint and a step of any shake.
    void play_loop();
    void _close();
    void _remove() { _close(); }
    // These popups show no advertising.
    void setAd() {}
    void startAd() {}
    void stopAd() {}
    // What the scripted runner prints of an open or closed popup ("item_pop.stat").
    void printableFields(FieldList& fields) const { fields.add("stat", stat); }

protected:
    // The screen it opens on, whose pieces decide whether the price is affordable.
    explicit PricePop(Screen& screen) : screen_(screen) {}
    // Finds buy_btn, close_btn and price_text, records the price text's home and prepares both
    // tints; starts closed and hidden.
    void initPrice();
    // The price the popup now offers.
    virtual double shownPrice() const = 0;
    // The start of every opening: open, shown, the price at home in its colour, the buttons heard.
    void beginOpen();
    // A refused purchase: the beep, and the price shakes in red.
    void refuse();
    // The price at home in its normal colour, as an opening shows it.
    void resetPrice();
    // One frame: the button's tint for whether the price is affordable, and a step of any shake.
    void priceFrame(bool affordable, Random& random);
    // Closing: any shake ends with the price at home; hidden, the buttons no longer listened to.
    void closePrice();
    void setPriceColor(unsigned rgb);
    void listenButtons();
    void unlistenButtons();

private:
    Screen& screen_;
    ListenerId buyListener_ = 0;
    ListenerId closeListener_ = 0;
};

}  // namespace pelmo
