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
    std::string assetDir;  // empty: found beside the program
    std::string saveDir;   // empty: the user's data folder
    std::string server;    // host[:port] of the content server as given (checked by the game); empty: not given
    int windowHeight = 0;
    RendererChoice renderer = RendererChoice::automatic;
    bool help = false;
    bool version = false;
    // One job on the save record instead of playing: write it out, read one in, list the backups,
    // put one back.
    enum class RecordJob { none, exportTo, importFrom, listBackups, restore };
    RecordJob recordJob = RecordJob::none;
    std::string recordArg;  // the file, or the backup's name

    // --device NAME WxH, --assets DIR, --save DIR, --server HOST[:PORT], --window-height PX,
    // --renderer gl|software, --help, --version, and one of --export FILE, --import FILE, --backups,
    // --restore NAME.
    static Result<CommandLine> parse(const std::vector<std::string>& args);
    // The two lines of the forms, for a mistaken command line.
    static const char* usage();
    // What --help prints: the forms, every option, the environment the game reads and where its
    // files go.
    static const char* helpText();
};

}  // namespace pelmo
