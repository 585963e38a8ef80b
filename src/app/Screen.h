#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/display/Clip.h"

namespace pelmo {

class HouchiPop;
class Main;

// What Main expects of every screen: built with a screen number and Main, started once the
// frame-rate gate passes, one frame of work per tick, removed before it is dropped; and the parts
// every screen shares: the idle popup and its wrappers, and the offline-earnings step.
class Screen : public Clip {
public:
    Screen(int sceneNo, Main& main) : sceneNo(sceneNo), parentMC(main) {}

    const int sceneNo;
    Main& parentMC;
    HouchiPop* houchi_pop = nullptr;  // placed child
    Clip* culc_mc = nullptr;          // placed child: the cover while the offline earnings are computed
    Clip* loading = nullptr;          // placed child: the cover until the screen starts

    virtual void _start() = 0;
    virtual void _remove() = 0;
    virtual void play_loop() = 0;

    void openHouchiPop();
    void closeHouchiPop();

    // A field of the screen by its name, for the scripted runner; nullopt when it has none.
    virtual std::optional<std::string> fieldText(std::string_view name) const;

protected:
    // The first two working frames after a start or a return pay the offline earnings. True when
    // this frame may go on with the screen's normal work.
    bool culcStep();
};

}  // namespace pelmo
