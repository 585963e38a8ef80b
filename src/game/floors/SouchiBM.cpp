/*
 * Steps a row through its pictures in a ring, 0, 1, 2, 0, restarting at 0 on _set.
 */
#include "game/floors/SouchiBM.h"

#include "platform/core/Check.h"

namespace pelmo {

// The base takes pictures[0] first; the move that empties the array comes after it.
SouchiBM::SouchiBM(Pictures pictures, bool smoothing) : Bitmap(pictures[0], smoothing), bitmapArray(std::move(pictures)) {
    for (const auto& p : bitmapArray) PELMO_CHECK(p, "SouchiBM needs all three phase pictures");
    visible = false;
}

void SouchiBM::_set() {
    stat = true;
    visible = true;
    frameNo = 0;
    picture = bitmapArray[0];
}

void SouchiBM::_del() {
    stat = false;
    visible = false;
}

void SouchiBM::gotoNextFrame() {
    frameNo = (frameNo + 1) % FRAME_NUM;
    picture = bitmapArray[static_cast<std::size_t>(frameNo)];
}

}  // namespace pelmo
