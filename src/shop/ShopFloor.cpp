#include "shop/ShopFloor.h"

#include <string>

#include "screen/FloorNumber.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "shop/ShopMain.h"

namespace pelmo {

ShopFloor::ShopFloor(Library& lib, std::int32_t no, bool open) : floorNo(no) {
    FloorNumber::require("ShopFloor", no);
    lib.populate(*this, LINKAGE);
    // Named as the runner addresses the shop's rows: floor0 to floor12.
    name = "floor" + std::to_string(no);
    num_text = &require<TextField>("num_text");
    fuka_mark = &require<DisplayObject>("fuka_mark");
    // The row is scenery; only its icons take the pointer.
    mouseEnabled = false;
    num_text->mouseEnabled = false;
    fuka_mark->mouseEnabled = false;

    gotoAndStop(no + 1);
    fuka_mark->visible = !open;
    for (std::int32_t i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
        Clip& c = require<Clip>("item_icon" + std::to_string(i));
        c.gotoAndStop(no + 1);
        c.require<Clip>("_in").gotoAndStop(i + 1);
        ShopMain::hideMarks(c);
        item_icon[static_cast<std::size_t>(i)] = &c;
    }
    num_text->setText(FloorNumber::label(no));
}

}  // namespace pelmo
