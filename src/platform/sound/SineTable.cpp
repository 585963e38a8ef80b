/*
 * Fills the shared sine table once at start-up, closing entry included, for interpolated lookups.
 */
#include "platform/sound/SineTable.h"

#include <cmath>
#include <numbers>

namespace pelmo {

SineTable::SineTable() {
    for (int i = 0; i <= STEPS; ++i) values_[i] = std::sin(2.0 * std::numbers::pi * i / STEPS);
}

const SineTable SINE_TABLE;

}  // namespace pelmo
