#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/PricePop.h"
#include "platform/store/KeyValueStore.h"

namespace pelmo {

class FloorOwner;
class TextField;

// The popup where the player buys a floor's devices: the floor's icon and name, its device count,
// the next device's price and one device's production. A floor not open yet shows only the price of
// its first device; buying it opens the floor and closes the popup. The purchase itself is the game
// screen's; the popup shows, asks and reacts (a beep and a shaking red price when refused).
class FloorPop : public PricePop {
public:
    static constexpr const char* LINKAGE = "FloorPop";
    static constexpr const char* CLOSED_NAME = "?????????";

    // Built by the library for the screen of the floors.
    explicit FloorPop(FloorOwner& parentMC);
    // Call once filled from the library: finds the placed children, records the price text's home,
    // prepares the tints, and starts closed and hidden.
    void init();

    FloorOwner& parentMC;
    std::int32_t floorNo = 0;
    double souchiPrice = 0;
    std::string floorName;
    // Main's arrays, shared through the screen.
    IntArray& souchiNumArray;
    IntArray& floorOpenFlgArray;
    std::vector<double>& floorMpsArray;

    // Placed children.
    Clip* floor_icon = nullptr;
    // Shown instead of the count and the rate while the floor is closed: its number and what opens it.
    TextField* closed_no = nullptr;
    TextField* closed_text = nullptr;
    DisplayObject* fuka_mark = nullptr;  // inside floor_icon
    TextField* name_text = nullptr;
    TextField* lv_label = nullptr;
    TextField* lv_text = nullptr;
    TextField* seisan_label = nullptr;
    TextField* seisan_text = nullptr;
    Clip* up_eff = nullptr;

    // Held down, the buy button buys again and again: HOLD_DELAY_FRAMES after the press one more
    // device, then one every HOLD_FIRST_INTERVAL frames, the wait one frame shorter after every
    // HOLD_SPEEDUP_REPEATS repeats, down to HOLD_FASTEST_INTERVAL. A refusal, the release, the
    // pointer leaving the button or the popup closing ends it.
    static constexpr std::int32_t HOLD_DELAY_FRAMES = 12;  // half a second
    static constexpr std::int32_t HOLD_FIRST_INTERVAL = 6;
    static constexpr std::int32_t HOLD_FASTEST_INTERVAL = 2;
    static constexpr std::int32_t HOLD_SPEEDUP_REPEATS = 4;
    bool holdFlg = false;          // while the buy button is held after a purchase
    std::int32_t holdCnt = 0;      // frames since the press
    std::int32_t holdRepeats = 0;  // purchases since the press's own
    std::int32_t holdNext = 0;     // the frame of the next one

    // Shows the popup for one floor; a floor number outside 0 to 12 does nothing.
    void _open(std::int32_t floorNo);
    void _reload();
    // A press on the buy button: one purchase, and if it went through with the popup still open,
    // the hold that repeats it.
    void _buy_btn() override;
    void _close_btn() override;
    // One frame while open: the button's tint, a step of any price shake and of the hold.
    void play_loop();

protected:
    double shownPrice() const override { return souchiPrice; }

private:
    // One device bought as a press buys it, with its sound or its refusal; true when it went
    // through and the popup stays open for more.
    bool buyOne();
    void endHold();
};

}  // namespace pelmo
