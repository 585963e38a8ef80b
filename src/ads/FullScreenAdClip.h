#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads/WebAdOwner.h"
#include "ads/FullScreenAd.h"
#include "platform/core/Timers.h"
#include "platform/display/Clip.h"

namespace pelmo {

class FieldList;

// The full-screen web ad: a background, a loading animation and the ad frame with its close button,
// around the web view of its controller. A page that does not load within three seconds is given
// up quietly; a shown one stays until the player closes it. While it is off its owner's display the clip
// holds itself, so that it can be taken off and put back; `dispose` ends it.
class FullScreenAdClip : public Clip, public AdPageOwner {
public:
    static constexpr double PARK = -3000;  // x and y of the clip while off the stage
    static constexpr double LOAD_LIMIT_MS = 3000;
    static constexpr std::int32_t AD_X = 80;
    static constexpr std::int32_t AD_Y = 283;

    // Builds a clip that holds itself (off its owner's display); `type` 0 or 1 shows frame 1 of the frame.
    static FullScreenAdClip& create(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t type = 0);
    // Takes the clip away (`_remove`) and destroys it.
    static void dispose(FullScreenAdClip& clip);
    ~FullScreenAdClip() override;

    Clip* ad_waku = nullptr;
    Clip* close_btn = nullptr;
    DisplayObject* haikei = nullptr;
    Clip* loading = nullptr;
    std::unique_ptr<FullScreenAd> adZengamen;
    WebAdOwner& oya;
    // New, its page shown, or failed (a failed clip stays off the stage).
    enum class Stat : std::int32_t { New = 0, Shown = 2, Failed = 9 };
    Stat stat = Stat::New;
    std::optional<Timers::Id> timer;
    bool timerFlg = false;
    std::int32_t displayWidth = 640;
    std::int32_t displaynHeight = 960;
    const std::string domain;
    const std::int32_t appID;
    const std::string vNo;

    void _start();
    void _complete() override;
    void _error() override;
    void call_zengamen_stop(std::int32_t flag);
    void _remove();
    void set_alpha(double alpha = 0.6);
    void _chudan();
    void _onActive();

    void printableFields(FieldList& fields) const;

private:
    FullScreenAdClip(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t type);
    void timeLimit();
    void stopTimer();
    void takeOff();

    ListenerId closeListener_ = 0;
    std::unique_ptr<DisplayObject> held_;  // this clip, while it is off its owner's display
};

}  // namespace pelmo
