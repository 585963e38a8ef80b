/*
 * Ties the native ad bridge to two web pages, so that the native ads pause while a page shows and
 * come back once nothing covers the game. start() must run first, because the accessors and the
 * pause and resume calls dereference what it creates. The pages report back through the call_
 * methods, which end in ad_chudan_all() or ad_active_all(). Resuming is guarded by the StartFlg of
 * both page controllers and by the idle popup callback, so a page has to clear its StartFlg before
 * it reports its end.
 */
#include "ads/AdCoordinator.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "ads/Ad.h"
#include "ads/FullScreenAdClip.h"
#include "ads/KoreaAD.h"
#include "ads/PromoPanelClip.h"
#include "platform/Platform.h"

namespace pelmo {

AdCoordinator::AdCoordinator(Container& display, Platform& platform, std::string domain, std::int32_t appID, std::string vNo,
                             std::string trackingHostPart, std::function<bool()> idlePopupOpen)
    : display_(display),
      platform_(platform),
      domain_(std::move(domain)),
      appID_(appID),
      vNo_(std::move(vNo)),
      trackingHostPart_(std::move(trackingHostPart)),
      idlePopupOpen_(std::move(idlePopupOpen)) {}

AdCoordinator::~AdCoordinator() {
    // Runs in the destructor body, while the members still exist: the full-screen clip needs its
    // owner's display and timers to take itself down.
    dispose();
}

void AdCoordinator::start(Lifecycle& life, const DeviceInfo& device, std::int32_t stageWidth, std::int32_t stageHeight,
                          const std::string& bannerUnitId, const std::string& rectangleUnitId) {
    // Created outside the guard, because the slots and the pause and resume calls dereference it
    // even when the configuration fails.
    koreaAD = std::make_unique<KoreaAD>(display_, life, device, platform_.native(), stageWidth, stageHeight);
    try {
        koreaAD->admob_use_banner(bannerUnitId, "bottom");
        koreaAD->admob_use_rectangle(rectangleUnitId);
        koreaAD->admob_build();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmo: the ads are off: %s\n", e.what());
        koreaAD->dropConfiguration();
    }
    ad_appJisha = &PromoPanelClip::create(*this, domain_, appID_, vNo_, 1, "JishaH", "JishaC", "JishaM");
    // Only built here: the clip stays off the stage and requests no page until its _start() runs.
    ad_zengamen = &FullScreenAdClip::create(*this, domain_, appID_, vNo_);
    ad_fotter = std::make_unique<Ad>(*koreaAD, Ad::FOOTER);
    ad_rectan = std::make_unique<Ad>(*koreaAD, Ad::RECTANGLE);
}

void AdCoordinator::dispose() {
    // Each pointer is cleared once its clip is gone, so a second dispose(), such as the
    // destructor's after an explicit call, does nothing.
    if (ad_zengamen) FullScreenAdClip::dispose(*ad_zengamen);
    ad_zengamen = nullptr;
    if (ad_appJisha) PromoPanelClip::dispose(*ad_appJisha);
    ad_appJisha = nullptr;
}

KoreaAD& AdCoordinator::bridge() {
    return *koreaAD;
}

Ad& AdCoordinator::footer() {
    return *ad_fotter;
}

Ad& AdCoordinator::rectangle() {
    return *ad_rectan;
}

void AdCoordinator::ad_chudan_all() {
    koreaAD->ad_chudan_all();
}

void AdCoordinator::ad_active_all() {
    // Nothing resumes the ads under a web page or the idle popup; they resume when it goes.
    if (webPageStarted() || idlePopupOpen_()) return;
    koreaAD->ad_active_all();
}

void AdCoordinator::call_zengamen_ok() {
    ad_chudan_all();
}

void AdCoordinator::call_zengamen_ng() {
    ad_active_all();
}

void AdCoordinator::call_zengamen_stop(std::int32_t) {
    ad_active_all();
}

void AdCoordinator::call_appJisha_start() {
    ad_chudan_all();
}

void AdCoordinator::call_appJisha_stop(std::int32_t) {
    ad_active_all();
}

void AdCoordinator::openAppJisha() {
    if (ad_appJisha) ad_appJisha->_start();
}

bool AdCoordinator::webPageStarted() const {
    return (ad_zengamen && ad_zengamen->adZengamen->StartFlg) || (ad_appJisha && ad_appJisha->adZengamen->StartFlg);
}

void AdCoordinator::openReturnAd() {
    if (ad_appJisha && ad_appJisha->adZengamen->StartFlg) {
        ad_appJisha->adZengamen->_stop();
        ad_appJisha->x = PromoPanelClip::PARK;
    }
    if (ad_zengamen) {
        if (ad_zengamen->adZengamen->StartFlg) ad_zengamen->_remove();
        // A clip whose page failed loads nothing when started again, so each opening replaces it
        // with a new one.
        FullScreenAdClip::dispose(*ad_zengamen);
    }
    ad_zengamen = &FullScreenAdClip::create(*this, domain_, appID_, vNo_);
    ad_zengamen->_start();
}

// The order of the tests decides: longAway counts only when no interstitial was closed and no
// fever runs. With feverRuns and longAway both true, the ads just resume and no page opens.
void AdCoordinator::resumeOnReturn(bool feverRuns, bool longAway) {
    if (koreaAD->chartDispFlg == KoreaAD::Interstitial::Closed) {
        ad_active_all();
        return;
    }
    if (feverRuns) {
        ad_active_all();
        return;
    }
    if (longAway)
        openReturnAd();
    else
        ad_active_all();
}

void AdCoordinator::parkStartedPages() {
    if (ad_zengamen && ad_zengamen->adZengamen->StartFlg) {
        // Only the controller is stopped and the owner callback is skipped, so the native ads are
        // not resumed from here. The clip stays on the display, moved out of sight.
        ad_zengamen->adZengamen->_stop();
        ad_zengamen->x = FullScreenAdClip::PARK;
    }
    if (ad_appJisha && ad_appJisha->adZengamen->StartFlg) {
        ad_appJisha->adZengamen->_stop();
        ad_appJisha->x = PromoPanelClip::PARK;
    }
}

// True means the key was used up, even when a loading page ignored it, so the caller must not
// treat the key as unhandled.
bool AdCoordinator::closeStartedPage(const DisplayObject* o) {
    if (ad_zengamen && o == ad_zengamen && ad_zengamen->adZengamen->StartFlg) {
        // Its close button shows with the page; while the page loads there is nothing to press.
        if (ad_zengamen->ad_waku->visible && ad_zengamen->close_btn->visible) ad_zengamen->call_zengamen_stop(0);
        return true;
    }
    if (ad_appJisha && o == ad_appJisha && ad_appJisha->adZengamen->StartFlg) {
        ad_appJisha->call_stop(0);
        return true;
    }
    return false;
}

}  // namespace pelmo
