#pragma once

#include <cstdint>

namespace pelmo {

// The tutorial's steps, as Main's tutoFlg holds them; the record stores the step's number.
enum class TutoStep : std::int32_t {
    FirstPop = 0,      // the first tutorial popup
    OpeningStory = 1,  // the opening story
    SecondPop = 2,     // the second tutorial popup
    TapChocolate = 3,  // the pointer at the chocolate, until 15 pieces are held; production has started
    BuyDevice = 4,     // the pointer at the first floor's button, until a device is bought
    Pause = 5,         // TUTO_DISP_CNT_MAX frames with nothing shown; the shop and data buttons refused
    LastPop = 6,       // the last tutorial popup
    Finished = 7,
};

// The tutorial moves on one step at a time.
constexpr TutoStep nextStep(TutoStep step) {
    return static_cast<TutoStep>(static_cast<std::int32_t>(step) + 1);
}

}  // namespace pelmo
