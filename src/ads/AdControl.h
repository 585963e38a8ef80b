#pragma once

namespace pelmo {

class Ad;
class KoreaAD;

// The control of the ads: the bridge and its two slots, pausing every ad that shows and resuming
// them unless something covers the screen, and the promotion panel, for which the ads step aside.
// The AdCoordinator does it; the screens and their popups place and stop the slots.
class AdControl {
public:
    virtual ~AdControl() = default;

    // The bridge, and its slots: the footer banner and the middle rectangle.
    virtual KoreaAD& bridge() = 0;
    virtual Ad& footer() = 0;
    virtual Ad& rectangle() = 0;

    virtual void ad_chudan_all() = 0;
    virtual void ad_active_all() = 0;
    // The promotion panel: the ads paused for it, then the panel opened (its `_start`).
    virtual void call_appJisha_start() = 0;
    virtual void openAppJisha() = 0;
    // The full-screen ad or the promotion panel is up, covering every screen.
    virtual bool webPageStarted() const = 0;
};

}  // namespace pelmo
