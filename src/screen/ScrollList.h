#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screen/YScroll.h"

namespace pelmo {

class DisplayObject;

// The scrolling list of a screen that has one: its bounds, its scroller, and the press record of
// the buttons on it, which tells a tap from a drag of the list. The screen owns it and hands it to
// Screen, whose start, frame and removal drive the scroller; a screen without a list has none.
class ScrollList {
public:
    // A release this many pixels or less above or below its press is a tap of a list button.
    static constexpr double TAP_DISTANCE_MAX = 10;

    // The scroll bounds, as positions of the list's first object.
    std::int32_t MAX_Y = 0;
    std::int32_t MIN_Y = 0;
    // 1 once a list button is pressed, and the pointer's y then.
    bool floorTapFlg = false;
    std::int32_t floorTapY = 0;
    std::unique_ptr<YScroll> yScroll;

    // MAX_Y at the list's first object as placed; MIN_Y so that the list's end can reach the view's
    // bottom on a display `displayHeight` tall, `stdY` short of the stage.
    void setBounds(double firstY, std::int32_t displayHeight, std::int32_t stdY);
    // The scroller over `objects` (the first is the anchor), driven by the pointer on `parent`.
    void scroll(std::vector<DisplayObject*> objects, DisplayObject& parent);

    void start() { yScroll->_start(); }
    void step() { yScroll->play_loop(); }
    void remove() { yScroll->_remove(); }

    // The press on a list button, and whether a release is a tap: a release more than 10 px above
    // or below its press ends a drag of the list and clears the record; an accepted tap leaves it set.
    void press(double stageY);
    bool acceptRelease(double stageY);
    // The popups' buttons act on the press, so the release of the press that closed a popup lands
    // on whatever lies beneath. Kept, the record of the tap that opened the popup would take that
    // release over a list button for a new tap and open a popup again at once; closing spends it.
    void forgetPress() { floorTapFlg = false; }
};

}  // namespace pelmo
