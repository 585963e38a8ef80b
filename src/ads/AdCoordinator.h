#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdControl.h"
#include "ads/WebAdOwner.h"

namespace pelmo {

class Ad;
class Container;
class DeviceInfo;
class DisplayObject;
class FullScreenAdClip;
class KoreaAD;
class Lifecycle;
class Platform;
class PromoPanelClip;

// Every ad of the game under one owner: the native bridge and its two slots, the full-screen web
// ad (a new one on each return that shows one) and the promotion panel, pausing all of them and
// resuming them unless a web page or the idle popup covers the screen. Main holds one and hands
// it to the screens as their ad control; the web pages see it as their owner.
class AdCoordinator final : public AdControl, public WebAdOwner {
public:
    // `display` is where the web pages show; `idlePopupOpen` tells whether the idle popup covers
    // the screen, which keeps the ads paused.
    AdCoordinator(Container& display, Platform& platform, std::string domain, std::int32_t appID, std::string vNo,
                  std::string trackingHostPart, std::function<bool()> idlePopupOpen);
    ~AdCoordinator() override;
    AdCoordinator(const AdCoordinator&) = delete;
    AdCoordinator& operator=(const AdCoordinator&) = delete;

    // The bridge, configured inside a guard: whatever fails there leaves the game running without
    // native ads. Then the promotion panel, the full-screen web ad and the slots. The bridge
    // listens for activate and deactivate from here on, after whoever listened before.
    void start(Lifecycle& life, const DeviceInfo& device, std::int32_t stageWidth, std::int32_t stageHeight,
               const std::string& bannerUnitId, const std::string& rectangleUnitId);
    // The web pages end, before the owner's members they call back into.
    void dispose();

    // The ad bridge and its two slots, kept from the start: slot 0 the footer banner, slot 1 the
    // middle rectangle.
    std::unique_ptr<KoreaAD> koreaAD;
    std::unique_ptr<Ad> ad_fotter;
    std::unique_ptr<Ad> ad_rectan;
    // The full-screen web ad and the promotion panel.
    FullScreenAdClip* ad_zengamen = nullptr;
    PromoPanelClip* ad_appJisha = nullptr;

    KoreaAD& bridge() override;
    Ad& footer() override;
    Ad& rectangle() override;
    void ad_chudan_all() override;
    void ad_active_all() override;
    void call_zengamen_ok() override;
    void call_zengamen_ng() override;
    void call_zengamen_stop(std::int32_t flag = 0) override;
    void call_appJisha_start() override;
    void call_appJisha_stop(std::int32_t flag = 0) override;
    void openAppJisha() override;
    // The full-screen web ad or the promotion panel is started (the StartFlg of its controller):
    // it covers the game, so the guarded resume and the idle counter wait.
    bool webPageStarted() const override;
    Container& adDisplay() override { return display_; }
    Platform& adPlatform() override { return platform_; }
    const std::string& trackingHostPart() const override { return trackingHostPart_; }

    // A return after long enough away shows a new full-screen ad: a started panel is closed first,
    // without resuming the ads, and a started ad is taken away.
    void openReturnAd();
    // Advertising on return: after an interstitial the player closed, or while a fever time runs,
    // the ads come back as they were; after long enough away a new full-screen ad opens.
    void resumeOnReturn(bool feverRuns, bool longAway);
    // A started full-screen web ad or promotion panel does not outlive the screen it covered; a
    // loading ad's time limit still runs and closes it.
    void parkStartedPages();
    // The back key on `shown`, one of the owner's display children: when it is a started web page,
    // what its close button does (the full-screen ad's only once its button shows), and true.
    bool closeStartedPage(const DisplayObject* shown);

private:
    Container& display_;
    Platform& platform_;
    const std::string domain_;
    const std::int32_t appID_;
    const std::string vNo_;
    const std::string trackingHostPart_;
    std::function<bool()> idlePopupOpen_;
};

}  // namespace pelmo
