#pragma once

#include <cstdint>
#include <string>

#include "ads/AdWebView.h"

namespace pelmo {

// The controller of the full-screen ad's web view: it creates the view when needed, loads the ad
// page, tests it, shows it in its area and releases the view when stopped.
class FullScreenAd final : public AdWebView {
public:
    static constexpr double AD_W = 480;
    static constexpr double AD_H = 400;
    static constexpr double HIDDEN_Y = -1000;  // the area's y while out of sight

    // The address of the ad page for a display of `width` × `height`.
    static std::string pageUrl(const std::string& domain, std::int32_t appID, std::int32_t width, std::int32_t height,
                               const std::string& vNo, std::int32_t airVer);

    FullScreenAd(Platform& platform, AdPageOwner& owner, std::string adUrl, std::string trackingHostPart);
    ~FullScreenAd();

    void _set(std::int32_t x, std::int32_t y);
    void _start();
    void _stop();
    void _chudan();
    void _onActive();

private:
    void show() override;
    void hide() override;
    bool dropsLateCompletion() const override { return true; }
};

}  // namespace pelmo
