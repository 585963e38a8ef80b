#include "ads/PromoPanelClip.h"

#include <algorithm>

#include "platform/display/Container.h"
#include "platform/Platform.h"
#include "platform/core/FieldList.h"
#include "platform/display/Bitmap.h"
#include "platform/library/Library.h"

namespace pelmo {

PromoPanelClip& PromoPanelClip::create(WebAdOwner& oya, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t mode,
                           const std::string& haikeiPicture, const std::string& closePicture, const std::string& mojiPicture) {
    std::unique_ptr<PromoPanelClip> panel(new PromoPanelClip(oya, domain, appID, vNo, mode, haikeiPicture, closePicture, mojiPicture));
    PromoPanelClip& ref = *panel;
    // Closed, on the owner's display, with the page area taken from the marker.
    ref.x = PARK;
    ref.y = PARK;
    oya.adDisplay().addChild(std::move(panel));
    ref.adZengamen->_set(ref._in->x, ref._in->y + oya.adDisplay().y, ref._in->width(), ref._in->height());
    return ref;
}

void PromoPanelClip::dispose(PromoPanelClip& panel) {
    panel._remove();
    auto doomed = std::move(panel.held_);
}

PromoPanelClip::PromoPanelClip(WebAdOwner& m, const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t mode,
                   const std::string& haikeiPicture, const std::string& closePicture, const std::string& mojiPicture)
    : oya(m) {
    name = "ad_appJisha";
    Platform& p = oya.adPlatform();
    Library& lib = p.library();
    lib.populate(*this, "Appjisha");
    haikei = &require<Clip>("haikei");
    close_btn = &require<Clip>("close_btn");
    moji = &require<Clip>("moji");
    _in = &require<Clip>("_in");
    loading = &require<Clip>("loading");
    // The three pictures.
    haikei->add(std::make_unique<Bitmap>(lib.picture(haikeiPicture)));
    close_btn->add(std::make_unique<Bitmap>(lib.picture(closePicture)));
    close_btn->mouseChildren = false;
    moji->add(std::make_unique<Bitmap>(lib.picture(mojiPicture)));
    // The display size, capped as Main caps it, and the children fitted to it.
    AdPage::displaySize(p.device(), displayWidth, displaynHeight);
    displaynHeight = std::min(displaynHeight, DISPLAY_HEIGHT_MAX);
    fitToDisplay();
    // The page is told the area's size: 620 wide whatever the display, the shown height less the
    // caption and a margin. Both modes give the same address.
    (void)mode;
    adUrl = PromoPanel::pageUrl(domain, appID, vNo, 640 - 20, displaynHeight - 120, AdPage::runtimeVersion(p.descriptor()));
    // The controller creates its web view at once and keeps it.
    adZengamen = std::make_unique<PromoPanel>(p, *this, adUrl, oya.trackingHostPart());
    closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { call_stop(0); });
    loading->visible = false;
    loading->stop();
}

PromoPanelClip::~PromoPanelClip() {
    if (closeListener_) close_btn->off(closeListener_);
}

// On a taller display the panel reaches the top of the shown area; on a wider one the close button
// keeps to the right edge, the caption and the page area to the left.
void PromoPanelClip::fitToDisplay() {
    const double w = displayWidth, h = displaynHeight;
    const double up = (h - 960) / 2, side = (w - 640) / 2;
    close_btn->y -= up;
    close_btn->x += side;
    moji->y -= up;
    moji->x -= side;
    _in->y -= up;
    _in->x -= side;
    _in->setWidth(w - 20);
    const double ownHeight = _in->localBounds().height;
    if (ownHeight > 0) _in->scaleY = (h - 120) / ownHeight;
}

void PromoPanelClip::_start() {
    if (held_) oya.adDisplay().addChild(std::move(held_));
    oya.adDisplay().raise(*this);
    if (!adZengamen->webView) stat = Stat::New;
    x = 0;
    y = 0;
    if (stat != Stat::Shown) {
        loading->visible = true;
        loading->play();
    }
    adZengamen->_start();
}

void PromoPanelClip::_complete() {
    loading->visible = false;
    loading->stop();
    stat = Stat::Shown;
    x = 0;
    y = 0;
}

void PromoPanelClip::_error() {
    // The panel stays open with its loading indicator until the player closes it.
    stat = Stat::Failed;
}

void PromoPanelClip::call_stop(std::int32_t flag) {
    x = PARK;
    y = PARK;
    adZengamen->_stop();
    oya.call_appJisha_stop(flag);
}

void PromoPanelClip::_chudan() {
    adZengamen->_chudan();
}

void PromoPanelClip::_onActive() {
    adZengamen->_onActive();
}

void PromoPanelClip::_remove() {
    if (closeListener_) close_btn->off(closeListener_);
    closeListener_ = 0;
    if (!held_ && parent() == &oya.adDisplay()) held_ = oya.adDisplay().removeChild(*this);
    adZengamen->_stop();
}

void PromoPanelClip::printableFields(FieldList& fields) const {
    fields.add("stat", stat);
    fields.add("displayWidth", displayWidth);
    fields.add("displaynHeight", displaynHeight);
    fields.add("adUrl", adUrl);
    fields.nest("adZengamen", adZengamen.get());
}

}  // namespace pelmo
