#pragma once

#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/device/DeviceInfo.h"

namespace pelmo {

// What the desktop program was asked for on its command line.
struct CommandLine {
    DeviceInfo device;
    std::string assetDir;  // empty: the built-in default
    std::string saveDir;   // empty: the user's data folder
    int windowHeight = 0;
    bool help = false;

    // --device NAME WxH, --assets DIR, --save DIR, --window-height PX, --help.
    static Result<CommandLine> parse(const std::vector<std::string>& args);
    static const char* usage();
};

}  // namespace pelmo
