#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/NumberFormat.h"
#include "platform/display/Clip.h"

namespace pelmo {

class HouchiPop;
class Main;
class TextField;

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

    // Ads: the footer banner starts with the screen; removing it stops the banner and the rectangle;
    // pause and resume reach every ad that shows.
    void startAd();
    void stopAd();
    void chudanAd();
    void activeAd();

    // A field of the screen by its name, for the scripted runner; nullopt when it has none.
    virtual std::optional<std::string> fieldText(std::string_view name) const;

protected:
    // The first two working frames after a start or a return pay the offline earnings. True when
    // this frame may go on with the screen's normal work.
    bool culcStep();
    // Writes an amount as a grouped number and its unit, through a fixed buffer: the money texts
    // are rewritten every frame and must not allocate.
    void writeAmount(TextField& field, double amount, int decimals, std::string_view unit);

private:
    NumberFormat::Buffer numberBuf_{};
};

}  // namespace pelmo
