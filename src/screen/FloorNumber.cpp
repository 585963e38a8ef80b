/*
 * Checks a zero-based floor number on behalf of a named owner and turns it into the text the
 * player reads.
 */
#include "screen/FloorNumber.h"

#include <string>

#include "model/GamePro.h"
#include "platform/core/Check.h"

namespace pelmo {

void FloorNumber::require(const char* owner, std::int32_t no) {
    PELMO_CHECK(GamePro::isFloor(no), std::string(owner) + ": floor number " + std::to_string(no) + " is outside 0 to " +
                                          std::to_string(GamePro::FLOOR_NUM_MAX - 1));
}

std::string FloorNumber::label(std::int32_t no) {
    // Floor 0 becomes "1", then "B1", then "B1F".
    std::string label = std::to_string(no + 1);
    label.insert(label.begin(), 'B');
    label += 'F';
    return label;
}

}  // namespace pelmo
