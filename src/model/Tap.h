#pragma once

#include <cstdint>

namespace pelmo {

// What one tap on the chocolate did, as the model carried it out.
struct Tap {
    double pieces = 0;               // added to the pieces held
    std::int32_t unlockedItem = -1;  // the main item the tap count unlocked for the shop, -1 none
};

}  // namespace pelmo
