#pragma once

#include <cstdint>
#include <string>

namespace pelmo {

// What the game screen's floor panels and the shop's floor rows share about their floor number:
// it must name one of the thirteen floors, and it is shown as "B<n>F", n counted from 1.
struct FloorNumber {
    // Stops the program with a message naming `owner` when `no` is not a floor: a panel built for
    // no floor would index past every per-floor table.
    static void require(const char* owner, std::int32_t no);
    static std::string label(std::int32_t no);
};

}  // namespace pelmo
