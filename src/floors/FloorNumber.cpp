/*
 * Checks zero-based floor numbers, ending the program with a message on stderr when one is out of
 * range, and spells them as labels: 0 gives "B1F".
 */
#include "floors/FloorNumber.h"

#include <cstdio>
#include <cstdlib>

#include "model/GamePro.h"

namespace pelmo {

void FloorNumber::require(const char* owner, std::int32_t no) {
    if (GamePro::isFloor(no)) return;
    std::fprintf(stderr, "%s: floor number %d is outside 0 to %d\n", owner, no, GamePro::FLOOR_NUM_MAX - 1);
    std::abort();
}

std::string FloorNumber::label(std::int32_t no) {
    std::string label = std::to_string(no + 1);
    label.insert(label.begin(), 'B');
    label += 'F';
    return label;
}

}  // namespace pelmo
