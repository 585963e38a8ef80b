#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/GameSound.h"
#include "model/FeverTime.h"
#include "model/MainState.h"
#include "model/MsgPro.h"

namespace pelmo {

class Ad;
class KoreaAD;
class Platform;

// What the screens, and everything they own, use of Main: the state, the sounds and their levels,
// the shown area, the platform's services, the screen switch, the music switches and the ad glue.
// Main implements it; the screens see only this, so they build without the app above them.
// A screen that needs more of Main adds it here: a member for a value, a pure virtual for an act.
class MainServices : public MainState {
public:
    MainServices(KeyValueStore& so, Platform& platform);
    ~MainServices() override;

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

    std::int32_t soundNg = 0;  // 1 while the player has muted the game (saved)
    // The ad bridge and its two slots, made by Main at start-up and kept: slot 0 the footer
    // banner, slot 1 the middle rectangle.
    std::unique_ptr<KoreaAD> koreaAD;
    std::unique_ptr<Ad> ad_fotter;
    std::unique_ptr<Ad> ad_rectan;

    // The screen switch.
    virtual void toGame() = 0;
    virtual void toShop() = 0;
    virtual void toData() = 0;
    // Sharing: the tweet of the share text, the Kakao and Facebook pages, the store review page.
    // Each answers whether its share or page could be opened; when not, the player has been told.
    virtual bool _tw(const std::string& msg) = 0;
    virtual bool _line(const std::string& msg) = 0;
    virtual bool _fb(const std::string& msg) = 0;
    virtual bool _review() = 0;
    // The privacy page in the browser; the player is told when it cannot be opened.
    virtual void openPrivacyPage() = 0;
    // The maker's privacy page (a setting).
    virtual const std::string& privacyUrl() const = 0;
    // Sound: the levels from soundNg (saved) or off and on without saving; the background track.
    virtual void soundSet(std::int32_t chudan = 0) = 0;
    virtual void soundOffNoSave() = 0;
    virtual void soundOnNoSave() = 0;
    virtual void setMainSound(std::int32_t flag) = 0;
    // Advertising glue: pause every ad that shows, resume them unless something covers the
    // screen, and the promotion panel's opening (the ads step aside for it).
    virtual void ad_chudan_all() = 0;
    virtual void ad_active_all() = 0;
    // The promotion panel: the ads paused for it, then the panel opened (its `_start`).
    virtual void call_appJisha_start() = 0;
    virtual void openAppJisha() = 0;
    // A short message for the player on the notice line, over whatever screen shows, for a few
    // seconds; it changes nothing of the game.
    virtual void showNotice(std::string_view text) = 0;
    // The full-screen ad or the promotion panel is up, covering every screen.
    virtual bool webPageStarted() const = 0;
};

}  // namespace pelmo
