#pragma once

#include <array>
#include <cstdint>

#include "model/GamePro.h"
#include "platform/display/Clip.h"

namespace pelmo {

// The main-item area at the top of the shop's list: the logo, the line and the four main-item
// icons, each showing its item's picture. Only the icons take the pointer.
class ShopMain : public Clip {
public:
    static constexpr const char* LINKAGE = "ShopMain";

    // Call once filled from the library: finds the placed children, puts icon i on frame i + 1 and
    // hides every mark.
    void init();

    DisplayObject* icon = nullptr;
    DisplayObject* main_line = nullptr;
    DisplayObject* shop_logo = nullptr;
    std::array<Clip*, GamePro::MAIN_ITEM_MAX> item_icon{};

    // Hides the four marks of an item icon (fuka_mark, lock_mark, zumi_mark, new_mark).
    static void hideMarks(Clip& icon);
};

}  // namespace pelmo
