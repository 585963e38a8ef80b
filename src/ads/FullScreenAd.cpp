/*
 * Controls the web view of the full-screen ad. _set() fixes the area and prepares a view out of
 * sight, _start() shows a loaded page or requests one, and _stop() releases the view. The base
 * class judges the page and calls show() or hide() here.
 */
#include "ads/FullScreenAd.h"

#include <cstdio>

#include "platform/Platform.h"
#include "platform/core/FieldList.h"
#include "platform/web/WebView.h"

namespace pelmo {

// The parts are joined as given, without escaping, so domain and vNo must already suit an address.
// With appID 12 and a 640 by 1137 display, the query begins app_id=12&d_h=1137&d_w=640.
std::string FullScreenAd::pageUrl(const std::string& domain, std::int32_t appID, std::int32_t width, std::int32_t height,
                                const std::string& vNo, std::int32_t airVer) {
    std::string url = "http://";
    url += domain;
    url += "/app_cm/300x250_disp_ver2.php?app_id=";
    url += std::to_string(appID);
    url += "&d_h=";
    url += std::to_string(height);
    url += "&d_w=";
    url += std::to_string(width);
    url += "&v_no=";
    url += vNo;
    url += "&airVer=";
    url += std::to_string(airVer);
    return url;
}

FullScreenAd::FullScreenAd(Platform& platform, AdPageOwner& owner, std::string url, std::string trackingHostPart)
    : AdWebView("FullScreenAd", platform, owner, std::move(url), std::move(trackingHostPart)) {}

FullScreenAd::~FullScreenAd() {
    _stop();
}

void FullScreenAd::show() {
    if (!webView) return;
    webView->attach(platform_.stage());
    webView->setArea(area());
}

void FullScreenAd::hide() {
    if (!webView) return;
    webView->detach();
    Rect out = area();
    // Only the copy is moved; adY keeps the real position, so show() can restore it.
    out.y = HIDDEN_Y;
    webView->setArea(out);
}

void FullScreenAd::_set(std::int32_t x, std::int32_t y) {
    setFlg = true;
    adX = x;
    adY = y;
    adW = static_cast<std::int32_t>(AD_W);
    adH = static_cast<std::int32_t>(AD_H);
    if (!webView) createWebView();
    if (webView) {
        Rect out = area();
        out.y = HIDDEN_Y;
        webView->setArea(out);
    }
}

void FullScreenAd::_start() {
    if (!webView) createWebView();
    // Set before the load, because completed() shows a page only for a started controller.
    StartFlg = true;
    // A newly created view has compFlg cleared by createWebView(), so this shortcut applies only
    // to a page already loaded in the current view.
    if (compFlg) {
        show();
        owner_._complete();
        return;
    }
    loadNew();
}

void FullScreenAd::_stop() {
    if (webView) {
        // Nothing of the page reaches the clip any more, even a load already answered.
        webView->onComplete = nullptr;
        webView->onError = nullptr;
        webView->onLocationChanging = nullptr;
        webView->stop();
        webView->release();
        webView.reset();
    }
    StartFlg = false;
}

// Unlike _stop(), this keeps the view, its handlers and StartFlg.
void FullScreenAd::_chudan() {
    if (!webView) return;
    webView->detach();
    webView->stop();
    Rect out = area();
    out.y = HIDDEN_Y;
    webView->setArea(out);
}

void FullScreenAd::_onActive() {
    if (!setFlg || ngFlg != PageStat::Failed) return;
    // The failure has to be cleared before the retry, or completed() would drop the new page as a
    // late completion.
    ngFlg = PageStat::Good;
    compFlg = false;
    // A started controller shows the page when it completes.
    loadNew();
}

}  // namespace pelmo
