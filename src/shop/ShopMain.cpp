#include "shop/ShopMain.h"

#include <string>

namespace pelmo {

void ShopMain::init() {
    icon = &require<DisplayObject>("icon");
    main_line = &require<DisplayObject>("main_line");
    shop_logo = &require<DisplayObject>("shop_logo");
    // The area is scenery; only its icons take the pointer.
    mouseEnabled = false;
    for (DisplayObject* art : {icon, main_line, shop_logo}) art->mouseEnabled = false;
    for (std::int32_t i = 0; i < GamePro::MAIN_ITEM_MAX; ++i) {
        Clip& c = require<Clip>("item_icon" + std::to_string(i));
        c.gotoAndStop(i + 1);
        hideMarks(c);
        item_icon[static_cast<std::size_t>(i)] = &c;
    }
}

void ShopMain::hideMarks(Clip& c) {
    for (const char* mark : {"fuka_mark", "lock_mark", "zumi_mark"}) c.require<DisplayObject>(mark).visible = false;
    // The new mark rests hidden on frame 1 until it is played from frame 2.
    Clip& newMark = c.require<Clip>("new_mark");
    newMark.gotoAndStop(1);
    newMark.visible = false;
}

}  // namespace pelmo
