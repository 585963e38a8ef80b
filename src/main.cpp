// The desktop game: a window on SDL, the mouse as the finger, the save record in the user's folder.
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "app/Main.h"
#include "app/RecordTransfer.h"
#include "platform/sdl/CommandLine.h"
#include "platform/sdl/DesktopPlatform.h"
#include "platform/store/SaveDir.h"

int main(int argc, char** argv) {
    using namespace pelmo;
    auto cmd = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    // Status 2 means a command line that could not be understood; status 1 further down means the
    // game could not start.
    if (!cmd) {
        std::fprintf(stderr, "pelmo: %s\n%s", cmd.error().c_str(), CommandLine::usage());
        return 2;
    }
    if (cmd.value().help) {
        std::fputs(CommandLine::usage(), stdout);
        return 0;
    }
    // Settled before the record jobs, so that they and the game work on the same directory.
    const std::string saveDir = cmd.value().saveDir.empty() ? defaultSaveDir() : cmd.value().saveDir;
    // A record job ends the program here, before any window is made, and its result becomes the
    // exit status; only none goes on to the game.
    switch (cmd.value().recordJob) {
        using Job = CommandLine::RecordJob;
        case Job::exportTo: return RecordTransfer::exportTo(saveDir, cmd.value().recordArg);
        case Job::importFrom: return RecordTransfer::importFrom(saveDir, cmd.value().recordArg);
        case Job::listBackups: return RecordTransfer::listBackups(saveDir);
        case Job::restore: return RecordTransfer::restore(saveDir, cmd.value().recordArg);
        case Job::none: break;
    }
    DesktopOptions options;
    options.device = cmd.value().device;
    options.assetDir = cmd.value().assetDir.empty() ? PELMO_ASSET_DIR : cmd.value().assetDir;
    options.saveDir = saveDir;
    options.windowHeight = cmd.value().windowHeight;
    options.renderer = cmd.value().renderer;

    auto platform = DesktopPlatform::create(options, gameClasses());
    if (!platform) {
        std::fprintf(stderr, "pelmo: the game cannot start:\n%s\n", platform.error().c_str());
        return 1;
    }
    // p only borrows what platform holds, so platform has to stay in scope until run() returns.
    DesktopPlatform& p = *platform.value();
    // Ownership of Main passes to the stage, and it has to be there before run() takes over.
    p.stage().add(std::make_unique<Main>(p));
    return p.run();
}
