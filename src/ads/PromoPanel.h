#pragma once

#include <cstdint>
#include <string>

#include "ads/AdWebView.h"

namespace pelmo {

// The controller of the promotion panel's web view. Unlike the full-screen ad's it creates its view
// at once and keeps it, with a page that loaded well, for every later opening; hiding only moves
// the view's area above the screen.
class PromoPanel final : public AdWebView {
public:
    static constexpr double HIDDEN_Y = -2000;  // the area's y while out of sight

    // The address of the panel page for a display of `width` × `height`: the page area's size.
    static std::string pageUrl(const std::string& domain, std::int32_t appID, const std::string& vNo, std::int32_t width,
                               std::int32_t height, std::int32_t airVer);

    PromoPanel(Platform& platform, AdPageOwner& owner, std::string adUrl, std::string trackingHostPart);
    ~PromoPanel();

    // The page area in stage units (the marker's place and size while the panel is at the origin).
    void _set(double x, double y, double width, double height);
    void _start();
    void _stop();
    void _chudan();
    void _onActive();

private:
    void show() override;
    void hide() override;
};

}  // namespace pelmo
