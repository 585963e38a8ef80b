// The desktop game: a window on SDL, the mouse as the finger, the save record in the user's folder.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameClasses.h"
#include "app/Main.h"
#include "app/RecordTransfer.h"
#include "model/Settings.h"
#include "model/Version.h"
#include "platform/library/AssetFolder.h"
#include "platform/sdl/CommandLine.h"
#include "platform/sdl/DesktopPlatform.h"
#include "platform/sdl/PlayerMessage.h"
#include "platform/store/SaveDir.h"

int main(int argc, char** argv) {
    using namespace pelmo;
    auto cmd = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!cmd) {
        std::fprintf(stderr, "pelmo: %s\n%s", cmd.error().c_str(), CommandLine::usage());
        return 2;
    }
    if (cmd.value().help) {
        std::fputs(CommandLine::helpText(), stdout);
        return 0;
    }
    if (cmd.value().version) {
        std::printf("pelmo %s\n", gameVersion());
        return 0;
    }
    const bool defaultFolder = cmd.value().saveDir.empty();
    const std::string saveDir = defaultFolder ? defaultSaveDir() : cmd.value().saveDir;
    NoticeSink& notices = PrintedNotices::standardError();
    switch (cmd.value().recordJob) {
        using Job = CommandLine::RecordJob;
        case Job::exportTo: return RecordTransfer::exportTo(saveDir, cmd.value().recordArg, notices);
        // Only the default folder may be made for an import: a computer that never ran the game has none yet.
        case Job::importFrom: return RecordTransfer::importFrom(saveDir, cmd.value().recordArg, defaultFolder, notices);
        case Job::listBackups: return RecordTransfer::listBackups(saveDir, notices);
        case Job::restore: return RecordTransfer::restore(saveDir, cmd.value().recordArg, notices);
        case Job::none: break;
    }

    // The content server: the command line's, else the environment's, else the game's own.
    auto settings = Settings::defaults().withServerFrom(cmd.value().server, std::getenv("PELMO_SERVER"));
    if (!settings) {
        std::fprintf(stderr, "pelmo: %s\n", settings.error().c_str());
        return 2;
    }

    // One game per record for the game's whole life; the lock goes with the process. Declared
    // before the platform, it is let go only after the record has been closed.
    const auto lock = RecordTransfer::lockForGame(saveDir, notices);
    if (!lock) {
        showPlayerMessage("Pelmoria: 이미 실행 중",
                          "펠모리아가 이미 이 저장 폴더에서 실행 중이에요.\n"
                          "한 기록으로 두 게임을 함께 하면 진행 상황을 잃을 수 있어서 새로 연 게임은 닫을게요.\n\n" +
                              saveDir);
        return 1;
    }
    DesktopOptions options;
    options.device = cmd.value().device;
    options.assetDir = cmd.value().assetDir;
    if (options.assetDir.empty()) {
        auto found = AssetFolder::find(AssetFolder::programDir(), PELMO_ASSETS_FROM_PROGRAM);
        if (!found) {
            std::fprintf(stderr, "pelmo: the game cannot start: %s\n", found.error().c_str());
            return 1;
        }
        options.assetDir = found.value();
    }
    if (const std::string why = AssetFolder::problem(options.assetDir); !why.empty()) {
        std::fprintf(stderr, "pelmo: the game cannot start: %s\n", why.c_str());
        return 1;
    }
    options.saveDir = saveDir;
    options.stateDir = defaultStateDir();
    options.cacheDir = defaultCacheDir();
    options.windowHeight = cmd.value().windowHeight;
    options.renderer = cmd.value().renderer;

    auto platform = DesktopPlatform::create(options, gameClasses());
    if (!platform) {
        std::fprintf(stderr, "pelmo: the game cannot start:\n%s\n", platform.error().c_str());
        return 1;
    }
    DesktopPlatform& p = *platform.value();
    p.stage().add(std::make_unique<Main>(p, settings.value()));
    return p.run();
}
