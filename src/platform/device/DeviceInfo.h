#pragma once

#include <string>

namespace pelmo {

// What the game knows of the device, and the two device modes it can set.
struct DeviceInfo {
    std::string profile = "desktop";  // desktop, android or ios
    int screenWidth = 640;            // pixels
    int screenHeight = 960;
    std::string manufacturer;   // contains "Android" or "iOS" on phones
    std::string os;             // contains "Windows" on a desktop build
    bool keepAwake = false;     // the screen does not dim (a desktop disables its screen saver)
    bool ambientAudio = false;  // audio mixes with other apps and follows the silent switch

    // A profile by name with a screen resolution; false for an unknown name.
    static bool fromProfile(const std::string& name, int width, int height, DeviceInfo& out);
};

}  // namespace pelmo
