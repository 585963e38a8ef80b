#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Geometry.h"

namespace pelmo {

class FieldList;
class Platform;
class WebView;
struct AppDescriptor;
struct DeviceInfo;
struct LocationChange;

// What a web-view controller tells the clip it serves: the page is good and shown, or it failed.
class AdPageOwner {
public:
    virtual ~AdPageOwner() = default;
    virtual void _complete() = 0;
    virtual void _error() = 0;
};

// The rules both ad web views share: the page test, where a location change may go, the size and
// the runtime version the pages are told, and the random suffix of each request.
namespace AdPage {

// A page whose title is empty or holds one of the server's error words anywhere is no ad.
bool isBadTitle(std::string_view title);

// The size the device shows, in stage units: 640 × 960 followed to the screen's proportion, cut to
// whole numbers, with no cap on the height; always 640 × 960 on a desktop (Windows) build.
void displaySize(const DeviceInfo& device, std::int32_t& width, std::int32_t& height);

// The last "/"-separated part of the descriptor's namespace as a whole number; 0 when unreadable.
std::int32_t runtimeVersion(const AppDescriptor* descriptor);

// The address asked for: `adUrl` with a fresh random number from 1 to 1000 after "&xram=".
std::string withXram(const std::string& adUrl, std::int32_t ram);

// Whether a location change of a loaded ad is a tap on a link, to be sent to the system browser
// instead. Redirects before the page has loaded and pages of the tracking host stay in the view.
bool sendsToBrowser(const std::string& current, const std::string& next, const std::string& adUrl, const std::string& adUrl_ram,
                    bool compFlg, const std::string& trackingHostPart);

}  // namespace AdPage

// What the full-screen ad's and the promotion panel's web-view controllers keep and do alike: the
// view, the addresses asked for, the load flags and the page area; a new request with its random
// suffix; the page test when a page completes; a failure; and the rule that sends a tapped link of a
// loaded page to the system browser. How each shows and hides its view is its own.
class AdWebView {
public:
    AdWebView(const AdWebView&) = delete;
    AdWebView& operator=(const AdWebView&) = delete;

    std::unique_ptr<WebView> webView;
    const std::string adUrl;
    std::string adUrl_ram;
    // What the last request gave: nothing loaded yet, a good page, or a failure.
    enum class PageStat : std::int32_t { NotLoaded = 99, Good = 0, Failed = 1 };

    PageStat ngFlg = PageStat::NotLoaded;
    bool compFlg = false;
    bool StartFlg = false;
    bool setFlg = false;
    std::int32_t adX = 0, adY = 0, adW = 0, adH = 0;

    void printableFields(FieldList& fields) const;

protected:
    // `name` heads the controller's lines on the console.
    AdWebView(const char* name, Platform& platform, AdPageOwner& owner, std::string adUrl, std::string trackingHostPart);
    ~AdWebView() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    // True when a page that completes after the load already failed is only hidden again.
    virtual bool dropsLateCompletion() const { return false; }

    void createWebView();
    void loadNew();
    void completed(const std::string& title);
    void failed();
    void locationChanging(LocationChange& change);
    Rect area() const;

    Platform& platform_;
    AdPageOwner& owner_;
    const std::string trackingHostPart_;

private:
    const char* name_;
};

}  // namespace pelmo
