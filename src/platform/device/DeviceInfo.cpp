/*
 * Fills a DeviceInfo from a profile name and a screen size, choosing the manufacturer and system
 * strings of that profile.
 */
#include "platform/device/DeviceInfo.h"

namespace pelmo {

bool DeviceInfo::fromProfile(const std::string& name, int width, int height, DeviceInfo& out) {
    // Built in a local first, so `out` stays untouched when the name is unknown or a side is not
    // positive.
    DeviceInfo d;
    d.profile = name;
    d.screenWidth = width;
    d.screenHeight = height;
    if (name == "desktop") {
        // Every desktop build takes the game's Windows path (placeholders, browser sharing, 640 × 960).
        d.manufacturer = "Pelmoria Desktop";
        d.os = "Windows (desktop build)";
    } else if (name == "android") {
        d.manufacturer = "Android Linux";
        d.os = "Linux 5.10";
    } else if (name == "ios") {
        d.manufacturer = "Apple iOS";
        d.os = "iPhone OS 17.0";
    } else {
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    out = d;
    return true;
}

}  // namespace pelmo
