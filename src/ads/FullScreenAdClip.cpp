/*
 * Presents the full-screen web ad as a clip with a loading animation, a frame with a close button,
 * and a time limit on the load. _start() puts the clip on the owner's display and starts the
 * controller, which answers through _complete() or _error(); the close button and the time limit
 * both end in call_zengamen_stop(). While off the display the clip owns itself through held_, and
 * while on it the display owns it. The controller is stopped before the owner hears of a failure
 * or a close, since the owner resumes its ads only when StartFlg is false.
 */
#include "ads/FullScreenAdClip.h"

#include "platform/display/Container.h"
#include "platform/Platform.h"
#include "platform/core/FieldList.h"
#include "platform/library/Library.h"

namespace pelmo {

// The new clip holds its own owning pointer, so the reference stays valid until dispose() is
// called.
FullScreenAdClip& FullScreenAdClip::create(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t type) {
    std::unique_ptr<FullScreenAdClip> clip(new FullScreenAdClip(oya, domain, appID, vNo, type));
    FullScreenAdClip& ref = *clip;
    ref.held_ = std::move(clip);
    return ref;
}

void FullScreenAdClip::dispose(FullScreenAdClip& clip) {
    clip._remove();
    // Moves ownership into a local, so the clip is destroyed as this function returns and not
    // while one of its own methods runs.
    auto doomed = std::move(clip.held_);
}

FullScreenAdClip::FullScreenAdClip(WebAdOwner& m, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t type)
    : oya(m), domain(domain), appID(appID), vNo(vNo) {
    name = "ad_zengamen";
    Platform& p = oya.adPlatform();
    p.library().populate(*this, "Zengamen");
    ad_waku = &require<Clip>("ad_waku");
    close_btn = &ad_waku->require<Clip>("close_btn");
    haikei = &require<DisplayObject>("haikei");
    loading = &require<Clip>("loading");
    // The display size the server is told (not capped).
    AdPage::displaySize(p.device(), displayWidth, displaynHeight);
    // The frame: the game asks for none but the first.
    ad_waku->gotoAndStop(type == 0 || type == 1 ? 1 : 2);
    // Closed until started: the frame hidden, the clip off the stage.
    closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { call_zengamen_stop(0); });
    ad_waku->visible = false;
    x = PARK;
    y = PARK;
    // The controller with its address; no web view yet.
    const std::string url = FullScreenAd::pageUrl(domain, appID, displayWidth, displaynHeight, vNo, AdPage::runtimeVersion(p.descriptor()));
    adZengamen = std::make_unique<FullScreenAd>(p, *this, url, oya.trackingHostPart());
    loading->stop();
}

FullScreenAdClip::~FullScreenAdClip() {
    stopTimer();
    if (closeListener_) close_btn->off(closeListener_);
}

void FullScreenAdClip::stopTimer() {
    if (timer) oya.adPlatform().timers().stop(*timer);
    timer.reset();
    timerFlg = false;
}

// Does nothing when the clip already holds itself or is not a child of the owner's display, so
// closing and removing can both call it.
void FullScreenAdClip::takeOff() {
    if (held_ || parent() != &oya.adDisplay()) return;
    held_ = oya.adDisplay().removeChild(*this);
}

void FullScreenAdClip::_start() {
    adZengamen->_set(AD_X, AD_Y);
    visible = true;
    ad_waku->visible = false;
    loading->visible = true;
    loading->play();
    // Ownership passes to the display here, leaving held_ empty until takeOff() fetches it back.
    if (held_) oya.adDisplay().addChild(std::move(held_));
    oya.adDisplay().raise(*this);
    if (stat == Stat::Failed) return;  // a failed clip stays off the stage and loads nothing
    x = 0;
    y = 0;
    // This call can complete or fail before it returns, with a page already loaded or no view to
    // load into. The timer below is then started all the same, and timeLimit() ignores both
    // outcomes.
    adZengamen->_start();
    stopTimer();
    timer = oya.adPlatform().timers().startOnce(LOAD_LIMIT_MS, [this] { timeLimit(); });
    timerFlg = true;
}

void FullScreenAdClip::_complete() {
    ad_waku->visible = true;
    // Stopped so that the time limit cannot act on a page that is already shown.
    stopTimer();
    loading->visible = false;
    loading->stop();
    stat = Stat::Shown;
    x = 0;
    y = 0;
    oya.call_zengamen_ok();
}

void FullScreenAdClip::_error() {
    stat = Stat::Failed;
    stopTimer();
    x = PARK;
    y = PARK;
    adZengamen->_stop();
    oya.call_zengamen_ng();
}

void FullScreenAdClip::timeLimit() {
    // The one-shot timer has already fired, so its handle is dropped first and stopTimer() finds
    // nothing to stop.
    timer.reset();
    timerFlg = false;
    if (stat == Stat::Shown || stat == Stat::Failed) return;
    // Closing cannot fail here: nothing in it throws.
    call_zengamen_stop(0);
}

void FullScreenAdClip::call_zengamen_stop(std::int32_t flag) {
    stopTimer();
    // Moves the clip into held_ without destroying it, so the lines below may still use its
    // members.
    takeOff();
    visible = false;
    x = PARK;
    y = PARK;
    loading->stop();
    adZengamen->_stop();
    // Makes the next start request a fresh page instead of showing the old one.
    adZengamen->compFlg = false;
    oya.call_zengamen_stop(flag);
}

// Takes the clip down without telling the owner, so no ads are resumed. It may run twice, as when
// openReturnAd() calls it before dispose(): each step first checks whether there is anything left
// to undo.
void FullScreenAdClip::_remove() {
    if (closeListener_) close_btn->off(closeListener_);
    closeListener_ = 0;
    stopTimer();
    takeOff();
    adZengamen->_stop();
}

void FullScreenAdClip::set_alpha(double alpha) {
    haikei->alpha = alpha;
}

void FullScreenAdClip::_chudan() {
    adZengamen->_chudan();
}

void FullScreenAdClip::_onActive() {
    adZengamen->_onActive();
}

void FullScreenAdClip::printableFields(FieldList& fields) const {
    fields.add("stat", stat);
    fields.add("timerFlg", timerFlg);
    fields.add("timer", timer ? "running" : "none");
    fields.add("displayWidth", displayWidth);
    fields.add("displaynHeight", displaynHeight);
    fields.add("domain", domain);
    fields.add("appID", appID);
    fields.add("vNo", vNo);
    fields.nest("adZengamen", adZengamen.get());
}

}  // namespace pelmo
