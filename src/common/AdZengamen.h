#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
                    std::int32_t compFlg, const std::string& trackingHostPart);

}  // namespace AdPage

// The controller of the full-screen ad's web view: it creates the view when needed, loads the ad
// page, tests it, shows it in its area and releases the view when stopped.
class AdZengamen {
public:
    static constexpr double AD_W = 480;
    static constexpr double AD_H = 400;
    static constexpr double HIDDEN_Y = -1000;  // the area's y while out of sight

    // The address of the ad page for a display of `width` × `height`.
    static std::string pageUrl(const std::string& domain, std::int32_t appID, std::int32_t width, std::int32_t height,
                               const std::string& vNo, std::int32_t airVer);

    AdZengamen(Platform& platform, AdPageOwner& owner, std::string adUrl, std::string trackingHostPart);
    ~AdZengamen();
    AdZengamen(const AdZengamen&) = delete;
    AdZengamen& operator=(const AdZengamen&) = delete;

    std::unique_ptr<WebView> webView;
    const std::string adUrl;
    std::string adUrl_ram;
    std::int32_t ngFlg = 99;  // 99 nothing loaded yet, 0 a good page, 1 failed
    std::int32_t compFlg = 0;
    std::int32_t StartFlg = 0;
    std::int32_t setFlg = 0;
    std::int32_t adX = 0, adY = 0, adW = 0, adH = 0;

    void _set(std::int32_t x, std::int32_t y);
    void _start();
    void _stop();
    void _chudan();
    void _onActive();

    void printableFields(FieldList& fields) const;

private:
    void createWebView();
    void loadNew();
    void show();
    void hide();
    void completed(const std::string& title);
    void failed();
    void locationChanging(LocationChange& change);
    Rect area() const;

    Platform& platform_;
    AdPageOwner& owner_;
    const std::string trackingHostPart_;
};

}  // namespace pelmo
