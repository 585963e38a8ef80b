/*
 * Builds the panel page's address and drives the web view that shows it. A start shows a page that
 * already loaded well, or else loads it. Hiding moves only the view's area, so the page survives
 * closing.
 */
#include "ads/PromoPanel.h"

#include <cstdio>

#include "platform/Platform.h"
#include "platform/core/FieldList.h"
#include "platform/web/WebView.h"

namespace pelmo {

// `PromoPanelClip` passes the page area, not the display: 620 × 840 for a height of 960.
std::string PromoPanel::pageUrl(const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t width,
                                std::int32_t height, std::int32_t airVer) {
    std::string url = "http://";
    url += domain;
    url += "/prof/index_ver3.php?app_id=";
    url += std::to_string(appID);
    url += "&v_no=";
    url += vNo;
    url += "&width=";
    url += std::to_string(width);
    url += "&height=";
    url += std::to_string(height);
    url += "&airVer=";
    url += std::to_string(airVer);
    return url;
}

PromoPanel::PromoPanel(Platform& platform, AdPageOwner& owner, std::string url, std::string trackingHostPart)
    : AdWebView("PromoPanel", platform, owner, std::move(url), std::move(trackingHostPart)) {
    createWebView();
}

PromoPanel::~PromoPanel() {
    if (!webView) return;
    // The callbacks are cleared before the release so that no late event reaches a destroyed
    // controller.
    webView->onComplete = nullptr;
    webView->onError = nullptr;
    webView->onLocationChanging = nullptr;
    webView->release();
}

void PromoPanel::show() {
    if (webView) webView->setArea(area());
}

void PromoPanel::hide() {
    if (!webView) return;
    Rect out = area();
    out.y = HIDDEN_Y;
    webView->setArea(out);
}

void PromoPanel::_set(double x, double y, double width, double height) {
    setFlg = true;
    adX = static_cast<std::int32_t>(x);
    adY = static_cast<std::int32_t>(y);
    adW = static_cast<std::int32_t>(width);
    adH = static_cast<std::int32_t>(height);
    // Applies the new size at once, but out of sight.
    hide();
}

void PromoPanel::_start() {
    StartFlg = true;
    if (!webView) createWebView();
    if (ngFlg == PageStat::Good) {
        show();
        // Here the owner hears of completion before `_start` returns.
        owner_._complete();
        return;
    }
    loadNew();
}

void PromoPanel::_stop() {
    StartFlg = false;
    hide();
}

// Unlike `_stop`, this leaves `StartFlg` set.
void PromoPanel::_chudan() {
    hide();
}

void PromoPanel::_onActive() {
    // Only a failed page is loaded again, and only once an area has been set.
    if (!setFlg || ngFlg != PageStat::Failed) return;
    ngFlg = PageStat::Good;
    compFlg = false;
    // A started controller shows the page when it completes.
    loadNew();
}

}  // namespace pelmo
