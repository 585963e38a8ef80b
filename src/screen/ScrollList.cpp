/*
 * Works out how far a list may scroll, builds its scroller and tells taps from drags; setBounds
 * comes before scroll, which hands the bounds over.
 */
#include "screen/ScrollList.h"

#include <utility>

#include "model/GamePro.h"

namespace pelmo {

void ScrollList::setBounds(double firstY, std::int32_t displayHeight, std::int32_t stdY) {
    MAX_Y = static_cast<std::int32_t>(firstY);
    const std::int32_t contentHeight =
        GamePro::CHARA_FIELD_HEIGHT + GamePro::FLOOR_HEIGHT * GamePro::FLOOR_NUM_MAX + GamePro::MENU_BAR_HEIGHT - stdY;
    // Content 1500 tall on a 960 display gives -540; shorter content gives 0.
    MIN_Y = contentHeight < displayHeight ? 0 : displayHeight - contentHeight;
}

void ScrollList::scroll(std::vector<DisplayObject*> objects, DisplayObject& parent) {
    yScroll = std::make_unique<YScroll>(std::move(objects), parent, MAX_Y, MIN_Y);
}

void ScrollList::press(double stageY) {
    floorTapFlg = true;
    floorTapY = static_cast<std::int32_t>(stageY);
}

bool ScrollList::acceptRelease(double stageY) {
    if (!floorTapFlg) return false;
    const double dy = floorTapY - stageY;
    // Squared, so both directions count: 10 pixels passes, 11 gives 121 > 100 and fails.
    if (dy * dy > TAP_DISTANCE_MAX * TAP_DISTANCE_MAX) {
        floorTapFlg = false;
        return false;
    }
    return true;
}

}  // namespace pelmo
