#pragma once

#include <array>
#include <cstdint>

#include "model/GamePro.h"
#include "platform/display/Clip.h"

namespace pelmo {

class Library;
class TextField;

// One floor's row in the shop: the floor's look, its "B<n>F" label, the not-available cover while
// the floor is closed, and its three item icons. The row itself takes no touches; its icons do.
class ShopFloor : public Clip {
public:
    static constexpr const char* LINKAGE = "ShopFloor";

    // Builds the row of floor `floorNo` (0 to 12; another number stops with a message) from the
    // library; a floor not open shows the not-available cover.
    ShopFloor(Library& lib, std::int32_t floorNo, bool open);

    const std::int32_t floorNo;
    TextField* num_text = nullptr;
    DisplayObject* fuka_mark = nullptr;
    std::array<Clip*, GamePro::FLOOR_ITEM_MAX> item_icon{};
};

}  // namespace pelmo
