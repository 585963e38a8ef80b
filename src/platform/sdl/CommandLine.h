#pragma once

#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/device/DeviceInfo.h"
#include "platform/sdl/WindowDrawing.h"

namespace pelmo {

// What the desktop program was asked for on its command line.
struct CommandLine {
    DeviceInfo device;
    std::string assetDir;  // empty: the built-in default
    std::string saveDir;   // empty: the user's data folder
    int windowHeight = 0;
    RendererChoice renderer = RendererChoice::automatic;
    bool help = false;
    // One job on the save record instead of playing: write it out, read one in, list the backups,
    // put one back.
    enum class RecordJob { none, exportTo, importFrom, listBackups, restore };
    RecordJob recordJob = RecordJob::none;
    std::string recordArg;  // the file, or the backup's name

    // --device NAME WxH, --assets DIR, --save DIR, --window-height PX, --renderer gl|software, --help, and one of
    // --export FILE, --import FILE, --backups, --restore NAME.
    static Result<CommandLine> parse(const std::vector<std::string>& args);
    static const char* usage();
};

}  // namespace pelmo
