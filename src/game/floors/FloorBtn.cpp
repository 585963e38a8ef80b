#include "game/floors/FloorBtn.h"

#include "platform/library/Library.h"

namespace pelmo {

FloorBtn::FloorBtn(std::int32_t myNumber) : myNumber(myNumber) {
    // Named as the runner addresses the game screen's buttons: floorBtn0 to floorBtn12.
    name = "floorBtn" + std::to_string(myNumber);
    // A press anywhere on its look is a press on the button itself.
    mouseChildren = false;
}

FloorBtn::FloorBtn(Library& lib, std::int32_t myNumber) : FloorBtn(myNumber) {
    lib.populate(*this, LINKAGE);
}

}  // namespace pelmo
