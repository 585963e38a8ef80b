/*
 * Runs one ad page in a web view, from the request to the verdict. loadNew() stores and loads an
 * address with a random suffix; the view's handlers then lead to completed(), failed() or
 * locationChanging(). The verdict is kept in ngFlg and compFlg, and the owner hears of it through
 * _complete() or _error(). StartFlg, set by the derived controller, decides whether a good page is
 * shown at once or only remembered.
 */
#include "ads/AdWebView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/FieldList.h"
#include "platform/core/Random.h"
#include "platform/device/AppDescriptor.h"
#include "platform/device/DeviceInfo.h"
#include "platform/Platform.h"
#include "platform/web/Browser.h"
#include "platform/web/WebView.h"

namespace pelmo {

namespace AdPage {

// Matches by substring and by exact letter case, so "404 Not Found" is caught by its first word
// and a title needs only one of the words to fail.
bool isBadTitle(std::string_view title) {
    if (title.empty()) return true;
    for (std::string_view word : {"404", "Not", "ページが"})
        if (title.find(word) != std::string_view::npos) return true;
    return false;
}

// Stretches one side only, and the other keeps its base value. A 1080 by 1920 screen has the ratio
// 1.78, above 1.5, so the height becomes 1137 and the width stays 640. A 768 by 1024 screen has
// 1.33, so the width becomes 720 and the height stays 960.
void displaySize(const DeviceInfo& device, std::int32_t& width, std::int32_t& height) {
    width = 640;
    height = 960;
    if (device.os.find("Windows") != std::string::npos) return;
    const double x = device.screenWidth, y = device.screenHeight;
    // An unknown screen size keeps the base size and avoids a division by zero below.
    if (x <= 0 || y <= 0) return;
    const double ratio = y / x;
    if (ratio == 960.0 / 640.0) return;
    // Held within the 32-bit range before the cast; no real screen comes near it.
    constexpr double LIMIT = 2147483647.0;
    if (ratio < 960.0 / 640.0)
        width = static_cast<std::int32_t>(std::min(x / y * 960, LIMIT));
    else
        height = static_cast<std::int32_t>(std::min(ratio * 640, LIMIT));
}

std::int32_t runtimeVersion(const AppDescriptor* descriptor) {
    if (!descriptor) return 0;
    const std::string text = descriptor->runtimeVersion();
    if (text.empty()) return 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be one finite number that fits the cast. "33.1" gives 33, while "33.1.1"
    // leaves ".1" unread and gives 0.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
    return static_cast<std::int32_t>(v);
}

std::string withXram(const std::string& adUrl, std::int32_t ram) {
    std::string url = adUrl;
    url += "&xram=";
    url += std::to_string(ram);
    return url;
}

// Says yes only while the view still stands at the very address last requested, its page has
// loaded, and the target differs from that address both with and without the suffix. Before
// compFlg is set, a change of address counts as a redirect and stays in the view.
bool sendsToBrowser(const std::string& current, const std::string& next, const std::string& adUrl, const std::string& adUrl_ram,
                    bool compFlg, const std::string& trackingHostPart) {
    const std::size_t cut = current.find("&xram=");
    const std::string base = cut == std::string::npos ? current : current.substr(0, cut);
    // An empty fragment would let everything through; it names no host.
    if (!trackingHostPart.empty() && next.find(trackingHostPart) != std::string::npos) return false;
    return base == adUrl && current != next && base != next && compFlg && current == adUrl_ram;
}

}  // namespace AdPage

AdWebView::AdWebView(const char* name, Platform& platform, AdPageOwner& owner, std::string url, std::string trackingHostPart)
    : adUrl(std::move(url)), platform_(platform), owner_(owner), trackingHostPart_(std::move(trackingHostPart)), name_(name) {}

Rect AdWebView::area() const {
    return {double(adX), double(adY), double(adW), double(adH)};
}

// May leave webView null, which callers have to check. The handlers capture this, so a derived
// controller must clear them or release the view before it is destroyed.
void AdWebView::createWebView() {
    webView = platform_.createWebView();
    if (!webView) return;
    webView->attach(platform_.stage());
    webView->onError = [this](const std::string& message) {
        std::fprintf(stderr, "%s: load error: %s\n", name_, message.c_str());
        failed();
    };
    webView->onLocationChanging = [this](LocationChange& change) { locationChanging(change); };
    webView->onComplete = [this](const std::string& title) { completed(title); };
    ngFlg = PageStat::NotLoaded;
    compFlg = false;
}

void AdWebView::loadNew() {
    // Kept in a member because sendsToBrowser() later compares the view's location with exactly
    // this text.
    adUrl_ram = AdPage::withXram(adUrl, platform_.random().between(1, 1000));
    compFlg = false;
    if (!webView) {
        // No view to load into: the page cannot show.
        ngFlg = PageStat::Failed;
        owner_._error();
        return;
    }
    webView->load(adUrl_ram);
}

void AdWebView::completed(const std::string& title) {
    std::fprintf(stderr, "%s: loaded \"%s\"\n", name_, title.c_str());
    // A controller that opts in keeps its first failure: a page that arrives afterwards is hidden
    // and the owner is not told again.
    if (dropsLateCompletion() && ngFlg == PageStat::Failed) {
        hide();
        return;
    }
    if (AdPage::isBadTitle(title)) {
        ngFlg = PageStat::Failed;
        hide();
        // Called last, since the owner may stop the controller from inside this call and so
        // release the view.
        owner_._error();
        return;
    }
    ngFlg = PageStat::Good;
    // Set even when the controller is not started, so that a later start can show the loaded page
    // without a new request.
    compFlg = true;
    if (StartFlg) {
        show();
        owner_._complete();
    }
}

void AdWebView::failed() {
    ngFlg = PageStat::Failed;
    hide();
    owner_._error();
}

void AdWebView::locationChanging(LocationChange& change) {
    if (!webView) return;
    if (!AdPage::sendsToBrowser(webView->location(), change.url, adUrl, adUrl_ram, compFlg, trackingHostPart_)) return;
    change.preventDefault();
    platform_.browser().open(change.url);
}

void AdWebView::printableFields(FieldList& fields) const {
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
