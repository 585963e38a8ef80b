#include "game/InfoBar.h"

#include "platform/display/TextField.h"

namespace pelmo {

void InfoBar::init() {
    _in = &require<Clip>("_in");
    money_text = &_in->require<TextField>("money_text");
    mps_text = &_in->require<TextField>("mps_text");
    sound_btn = &_in->require<Clip>("sound_btn");
    jisha_icon = &_in->require<Clip>("jisha_icon");
    // Only the two buttons inside take the pointer.
    mouseEnabled = false;
    _in->mouseEnabled = false;
    money_text->mouseEnabled = false;
    mps_text->mouseEnabled = false;
}

}  // namespace pelmo
