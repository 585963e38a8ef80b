#pragma once

#include <cstdint>

#include "model/TutoStep.h"
#include "platform/display/Clip.h"

namespace pelmo {

class GameScene;

// The tutorial popup: a clip whose frames are the tutorial's pages (1, 3 and 7), shown one at a
// time with a close button that moves the tutorial on. Placed on the game screen as `tuto_pop`.
class TutoPop : public Clip {
public:
    // Built by the library for the game screen.
    explicit TutoPop(GameScene& parentMC) : parentMC(parentMC) {}
    // Call once built from the library: finds the close button, rests on frame 1 and starts hidden.
    void init();

    bool stat = false;  // while open
    GameScene& parentMC;
    Clip* close_btn = nullptr;

    // Shows the page of a step (frame step + 1) and rests there.
    void _open(TutoStep step);
    void _close();
    void _remove() { _close(); }
    void _close_btn();

private:
    ListenerId closeListener_ = 0;
};

}  // namespace pelmo
