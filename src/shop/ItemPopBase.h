#pragma once

#include <span>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/PricePop.h"
#include "model/GamePro.h"

namespace pelmo {

class ShopScene;
class TextField;

// The shop's purchase popup for one item: its icon, name, price and one of three states (locked
// with the unlock condition, buyable with the description and the buy button, bought with the
// bought text). The floor-item and main-item popups differ only in the data of their Kind; the
// purchase itself is the shop's, the popup shows, asks and reacts (a beep and a shaking red price).
class ItemPopBase : public PricePop {
public:
    // What tells the two popups apart: where the texts come from and how they read.
    struct Kind {
        bool perFloor;             // a floor item: the floor's name leads its texts
        std::string_view subject;  // the texts' subject when not per floor
        // The items' factors and unlock thresholds, by item, in the game's tables.
        std::span<const std::int32_t> (*magni)(const GamePro& tables);
        std::span<const std::int32_t> (*unlockNum)(const GamePro& tables);
        std::string_view effectUnit;  // after the factor in the effect line
        std::string_view unlockUnit;  // after the threshold in the unlock condition
        bool grouped;                 // factor and threshold written with commas
    };

    // Built by the library for the shop screen.
    ItemPopBase(const Kind& kind, ShopScene& parentMC);

    // Call once filled from the library: finds the placed children, records the price text's home,
    // prepares the tints, and starts closed and hidden.
    void init();

    const Kind& kind;
    ShopScene& parentMC;
    std::int32_t floorNo = -1;  // the floor of a floor item; -1 for a main item
    std::int32_t itemNo = 0;
    bool unlockFlg = false;
    bool buyFlg = false;
    double itemPrice = 0;
    std::string itemName;
    std::string floorName;

    // Placed children.
    Clip* item_icon = nullptr;
    TextField* name_text = nullptr;
    TextField* info_text = nullptr;
    DisplayObject* lock_mark = nullptr;
    DisplayObject* zumi_text = nullptr;

    void _reload();
    void _buy_btn() override;
    void _close_btn() override;

    // The texts of the item now open, as _reload writes them.
    std::string effectLine() const;
    std::string unlockText() const;

protected:
    double shownPrice() const override { return itemPrice; }
    // Opens for floor item (floor, item), or main item `item` when floor is -1. Bad numbers or a
    // popup never _set do nothing.
    void openItem(std::int32_t floor, std::int32_t item, bool unlock, bool buy);

private:
    std::string number(std::int32_t v) const;
    std::string_view subject() const;
};

}  // namespace pelmo
