#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/Clip.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

class GameScene;
class TextField;

// The popup where the player buys a floor's devices: the floor's icon and name, its device count,
// the next device's price and one device's production. A floor not open yet shows only the price of
// its first device; buying it opens the floor and closes the popup. The purchase itself is the game
// screen's; the popup shows, asks and reacts (a beep and a shaking red price when refused).
class FloorPop : public Clip {
public:
    static constexpr const char* LINKAGE = "FloorPop";
    static constexpr std::int32_t FAIL_DISP_CNT_MAX = 12;
    static constexpr unsigned PRICE_COLOR = 0x663300;
    static constexpr unsigned PRICE_FAIL_COLOR = 0xFF0000;
    static constexpr double FAIL_SHAKE = 3;  // px of each diagonal jump
    static constexpr const char* CLOSED_NAME = "?????????";

    // Call once filled from the library: finds the placed children, records the price text's home,
    // prepares the tints, and starts closed and hidden.
    void init();

    GameScene* parentMC = nullptr;
    std::int32_t stat = 0;
    std::int32_t floorNo = 0;
    double souchiPrice = 0;
    std::string floorName;
    // Main's arrays, shared through the game screen; null until _set.
    IntArray* souchiNumArray = nullptr;
    IntArray* floorOpenFlgArray = nullptr;
    std::vector<double>* floorMpsArray = nullptr;

    std::int32_t failFlg = 0;
    std::int32_t failDispCnt = 0;
    std::int32_t PRICE_TEXT_STDX = 0;
    std::int32_t PRICE_TEXT_STDY = 0;
    std::int32_t preRndNum = 0;
    double shade = 0.4;
    Tint color_transform;   // dim: an unaffordable price
    Tint color_transform2;  // plain

    // Placed children.
    Clip* buy_btn = nullptr;
    Clip* close_btn = nullptr;
    Clip* floor_icon = nullptr;
    DisplayObject* fuka_mark = nullptr;  // inside floor_icon
    TextField* name_text = nullptr;
    TextField* lv_label = nullptr;
    TextField* lv_text = nullptr;
    TextField* price_text = nullptr;
    TextField* seisan_label = nullptr;
    TextField* seisan_text = nullptr;
    Clip* up_eff = nullptr;

    void _set(GameScene& parentMC);
    // Shows the popup for one floor; a floor number outside 0 to 12 does nothing.
    void _open(std::int32_t floorNo);
    void _close();
    void _remove() { _close(); }
    void _reload();
    void play_loop();
    void _buy_btn();
    void _close_btn();
    void setFailDisp();
    // The popup shows no advertising.
    void setAd() {}
    void startAd() {}
    void stopAd() {}

private:
    void setPriceColor(unsigned rgb);
    void listenButtons();
    void unlistenButtons();

    ListenerId buyListener_ = 0;
    ListenerId closeListener_ = 0;
};

}  // namespace pelmo
