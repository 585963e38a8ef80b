#pragma once

#include <cstdint>

namespace pelmo {

// The tutorial's steps, as Main's tutoFlg counts them. The record stores the step as an integer and
// the tutorial moves on by adding one, so the names are plain integers of their own scope.
struct TutoStep {
    enum : std::int32_t {
        FirstPop = 0,      // the first tutorial popup
        OpeningStory = 1,  // the opening story
        SecondPop = 2,     // the second tutorial popup
        TapChocolate = 3,  // the pointer at the chocolate, until 15 pieces are held; production has started
        BuyDevice = 4,     // the pointer at the first floor's button, until a device is bought
        Pause = 5,         // TUTO_DISP_CNT_MAX frames with nothing shown; the shop and data buttons refused
        LastPop = 6,       // the last tutorial popup
        Finished = 7,
    };
};

}  // namespace pelmo
