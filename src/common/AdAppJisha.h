#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/AdZengamen.h"
#include "platform/core/Geometry.h"

namespace pelmo {

class FieldList;

class Platform;
class WebView;
struct LocationChange;

// The controller of the promotion panel's web view. Unlike the full-screen ad's it creates its view
// at once and keeps it, with a page that loaded well, for every later opening; hiding only moves
// the view's area above the screen.
class AdAppJisha {
public:
    static constexpr double HIDDEN_Y = -2000;  // the area's y while out of sight

    // The address of the panel page for a display of `width` × `height`: the page area's size.
    static std::string pageUrl(const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t width,
                               std::int32_t height, std::int32_t airVer);

    AdAppJisha(Platform& platform, AdPageOwner& owner, std::string adUrl, std::string trackingHostPart);
    ~AdAppJisha();
    AdAppJisha(const AdAppJisha&) = delete;
    AdAppJisha& operator=(const AdAppJisha&) = delete;

    std::unique_ptr<WebView> webView;
    const std::string adUrl;
    std::string adUrl_ram;
    std::int32_t ngFlg = 99;  // 99 nothing loaded yet, 0 a good page, 1 failed
    std::int32_t compFlg = 0;
    std::int32_t StartFlg = 0;
    std::int32_t setFlg = 0;
    std::int32_t adX = 0, adY = 0, adW = 0, adH = 0;

    // The page area in stage units (the marker's place and size while the panel is at the origin).
    void _set(double x, double y, double width, double height);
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
