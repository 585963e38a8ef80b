#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdControl.h"
#include "sound/GameSound.h"
#include "screen/Music.h"
#include "screen/ScreenSwitch.h"
#include "screen/Sharing.h"
#include "model/FeverTime.h"
#include "model/MainState.h"
#include "model/MsgPro.h"

namespace pelmo {

class Platform;

// What the screens, and everything they own, use of Main: the state, the sounds and their levels,
// the shown area, the platform's services, and Main's roles: the screen switch, sharing, the music
// switches and the ad control. Main implements it; the screens see only this, so they build
// without the app above them, and Screen hands each of its parts only the roles it uses.
// A screen that needs more of Main adds it here or to its role: a member for a value, a pure
// virtual for an act.
class MainServices : public ScreenSwitch, public Sharing, public Music {
public:
    MainServices(KeyValueStore& so, Platform& platform);
    ~MainServices() override;

    MainState state;      // the save record and the economy; a screen holds it as its parentMC
    Platform& platform;
    FeverTime fever;      // a due fever outlives the screen that noticed it
    const MsgPro msgPro;  // the news panel's headlines, as the library held them at start-up
    const GameSounds sounds;
    SoundLevels levels;

    // The stage and the part of it the device shows, in stage units (set by Main's display fitting).
    std::int32_t stageWidth = 640;
    std::int32_t stageHeight = 960;
    std::int32_t displayWidth = 640;
    std::int32_t displaynHeight = 960;
    std::int32_t stdX = 0;
    std::int32_t stdY = 0;

    // The ad control: the ads, which Main holds.
    virtual AdControl& adControl() = 0;

    // A short message for the player on the notice line, over whatever screen shows, for a few
    // seconds; it changes nothing of the game.
    virtual void showNotice(std::string_view text) = 0;
};

}  // namespace pelmo
