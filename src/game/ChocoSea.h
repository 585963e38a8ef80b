#pragma once

#include "platform/display/Clip.h"

namespace pelmo {

// The chocolate sea at the bottom of the tap field, rising as the factory grows. Its waves roll on
// their own; it never takes the pointer, so taps reach the bar through it.
class ChocoSea : public Clip {
public:
    ChocoSea();

    // Stretches the body so the sea ends exactly at `bottom` (field coordinates) wherever its surface
    // lies: the field is drawn over the floor below it, so nothing may hang past its edge.
    void fitBottom(double bottom);
};

}  // namespace pelmo
