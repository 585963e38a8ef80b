#pragma once

#include <cstdint>

#include "screen/Screen.h"

namespace pelmo {

// The screen that shows the floors: what a floor panel and the floor popup ask of it beyond any
// screen's sounds, arrays and Main. The game screen implements it, from the folder above this one.
class FloorOwner : public Screen {
public:
    using Screen::Screen;

    // Buys the next device of a floor (the first one opens it); false when the pieces fall short.
    virtual bool lvUpFloor(std::int32_t floor) = 0;
    virtual void closeFloorPop() = 0;
};

}  // namespace pelmo
