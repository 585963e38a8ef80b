/*
 * Runs one web view through loading, judging, showing and hiding a page, and reports the outcome
 * to its owner. _set gives the area, _start shows a good page at once or loads one, and the view's
 * callbacks end in completed or failed. ngFlg remembers the verdict between openings, while
 * StartFlg decides whether a page that finishes loading may appear.
 */
#include "common/AdAppJisha.h"

#include <cstdio>

#include "common/MyUtil.h"
#include "platform/Platform.h"
#include "platform/core/FieldList.h"
#include "platform/web/WebView.h"

namespace pelmo {

std::string AdAppJisha::pageUrl(const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t width,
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

AdAppJisha::AdAppJisha(Platform& platform, AdPageOwner& owner, std::string url, std::string trackingHostPart)
    : adUrl(std::move(url)), platform_(platform), owner_(owner), trackingHostPart_(std::move(trackingHostPart)) {
    createWebView();
}

AdAppJisha::~AdAppJisha() {
    // The handlers capture this, so they are cleared before the release to keep a late event from
    // reaching a destroyed controller.
    if (!webView) return;
    webView->onComplete = nullptr;
    webView->onError = nullptr;
    webView->onLocationChanging = nullptr;
    webView->release();
}

Rect AdAppJisha::area() const {
    return {double(adX), double(adY), double(adW), double(adH)};
}

void AdAppJisha::show() {
    if (webView) webView->setArea(area());
}

void AdAppJisha::hide() {
    if (!webView) return;
    Rect out = area();
    out.y = HIDDEN_Y;
    webView->setArea(out);
}

void AdAppJisha::createWebView() {
    webView = platform_.createWebView();
    if (!webView) return;
    webView->attach(platform_.stage());
    webView->onError = [this](const std::string& message) {
        std::fprintf(stderr, "AdAppJisha: load error: %s\n", message.c_str());
        failed();
    };
    webView->onLocationChanging = [this](LocationChange& change) { locationChanging(change); };
    webView->onComplete = [this](const std::string& title) { completed(title); };
    // 99 makes the next _start load a page, as a new view has none to show.
    ngFlg = 99;
    compFlg = 0;
}

// Fractions are cut toward zero, so 12.9 becomes 12. It ends hidden, so a call while the page
// shows takes it out of sight until it is shown again.
void AdAppJisha::_set(double x, double y, double width, double height) {
    setFlg = 1;
    adX = static_cast<std::int32_t>(x);
    adY = static_cast<std::int32_t>(y);
    adW = static_cast<std::int32_t>(width);
    adH = static_cast<std::int32_t>(height);
    hide();
}

void AdAppJisha::loadNew() {
    adUrl_ram = AdPage::withXram(adUrl, MyUtil::xGetRandom(platform_.random(), 1, 1000));
    // Cleared before the load so that redirects on the way to the page count as loading, not as
    // taps.
    compFlg = 0;
    // With no view no callback would ever come, so the failure is reported here, before _start
    // returns.
    if (!webView) {
        ngFlg = 1;
        owner_._error();
        return;
    }
    webView->load(adUrl_ram);
}

void AdAppJisha::_start() {
    StartFlg = 1;
    // Tries again when the platform gave no view earlier.
    if (!webView) createWebView();
    if (ngFlg == 0) {
        show();
        owner_._complete();
        return;
    }
    loadNew();
}

void AdAppJisha::completed(const std::string& title) {
    std::fprintf(stderr, "AdAppJisha: loaded \"%s\"\n", title.c_str());
    if (AdPage::isBadTitle(title)) {
        ngFlg = 1;
        hide();
        owner_._error();
        return;
    }
    ngFlg = 0;
    compFlg = 1;
    // A page that finishes while stopped stays hidden; ngFlg is 0 by then, so the next _start
    // shows it without loading.
    if (StartFlg == 1) {
        show();
        owner_._complete();
    }
}

void AdAppJisha::failed() {
    ngFlg = 1;
    hide();
    owner_._error();
}

void AdAppJisha::locationChanging(LocationChange& change) {
    if (!webView) return;
    if (!AdPage::sendsToBrowser(webView->location(), change.url, adUrl, adUrl_ram, compFlg, trackingHostPart_)) return;
    // The view keeps its page while the browser opens the link.
    change.preventDefault();
    MyUtil::webOpen(platform_.browser(), change.url);
}

void AdAppJisha::_stop() {
    StartFlg = 0;
    hide();
}

void AdAppJisha::_chudan() {
    // StartFlg stays as it was, unlike in _stop.
    hide();
}

void AdAppJisha::_onActive() {
    // Only a failed load is retried, and only once an area was set.
    if (setFlg != 1 || ngFlg != 1) return;
    ngFlg = 0;
    compFlg = 0;
    // A started controller shows the page when it completes.
    loadNew();
}

void AdAppJisha::printableFields(FieldList& fields) const {
    fields.add("adUrl", adUrl);
    fields.add("adUrl_ram", adUrl_ram);
    fields.add("ngFlg", ngFlg);
    fields.add("compFlg", compFlg);
    fields.add("StartFlg", StartFlg);
    fields.add("setFlg", setFlg);
    fields.add("adX", adX);
    fields.add("adY", adY);
    fields.add("adW", adW);
    fields.add("adH", adH);
    fields.add("webView", webView ? "created" : "none");
}

}  // namespace pelmo
