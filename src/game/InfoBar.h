#pragma once

#include "platform/display/Clip.h"

namespace pelmo {

class TextField;

// The bar at the top of the game screen: pieces held, the rate, the sound switch and the
// promotion icon. It rests on frame 1; frames 2 to 25 are its fever look, the frames after lead back.
class InfoBar : public Clip {
public:
    // Finds the placed children once built; the bar, its inner clip and the texts ignore the pointer.
    void init();

    Clip* _in = nullptr;
    TextField* money_text = nullptr;
    TextField* mps_text = nullptr;
    Clip* sound_btn = nullptr;
    Clip* jisha_icon = nullptr;
};

}  // namespace pelmo
