#pragma once

#include "platform/core/FieldList.h"
#include "platform/display/Clip.h"

namespace pelmo {

class Screen;

// The idle popup: after a minute without a touch it covers the screen, with an ad box, until its
// close button is pressed. One is placed on each screen as `houchi_pop`.
class HouchiPop : public Clip {
public:
    // Built by the library for the screen it is placed in.
    explicit HouchiPop(Screen& parentMC) : parentMC(parentMC) {}
    // Call once built from the library: finds the placed children and starts closed.
    void init();

    static constexpr double AD_RELOAD_SECONDS = 40;  // the rectangle's, while the popup shows it

    bool stat = false;  // open, else closed
    Screen& parentMC;
    Clip* close_btn = nullptr;
    DisplayObject* ad_dummy = nullptr;
    DisplayObject* waku6 = nullptr;

    void _open();
    void _close();
    void _remove() { _close(); }
    void _close_btn();
    void printableFields(FieldList& fields) const { fields.add("stat", stat); }

private:
    ListenerId closeListener_ = 0;
};

}  // namespace pelmo
