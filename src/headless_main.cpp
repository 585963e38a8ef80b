// The scripted runner: plays the game headless from a script and prints what it asks for.
#include <fstream>
#include <iostream>

#include "model/Version.h"
#include "platform/library/AssetFolder.h"
#include "runner/ScriptRunner.h"

static const char* const USAGE =
    "usage: pelmo-headless [--assets DIR] SCRIPT (or - for standard input)\n"
    "       pelmo-headless --help | --version\n";

// Exit status 0 follows help or version, 2 a bad command line, an unusable asset folder or an
// unreadable script; otherwise it is the runner's own result.
int main(int argc, char** argv) {
    std::string assets;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << USAGE << "The script's commands are in the README, under \"The scripted runner\".\n";
            return 0;
        } else if (a == "--version") {
            std::cout << "pelmo-headless " << pelmo::gameVersion() << "\n";
            return 0;
        } else if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (scriptPath.empty() && (a == "-" || a.rfind("--", 0) != 0)) {
            scriptPath = a;
        } else {
            std::cerr << USAGE;
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    if (assets.empty()) {
        auto found = pelmo::AssetFolder::find(pelmo::AssetFolder::programDir(), PELMO_ASSETS_FROM_PROGRAM);
        if (!found) {
            std::cerr << "pelmo-headless: " << found.error() << "\n";
            return 2;
        }
        assets = found.value();
    }
    // Checks a folder given with --assets as well as a found one; an empty answer means it can be
    // used.
    if (const std::string why = pelmo::AssetFolder::problem(assets); !why.empty()) {
        std::cerr << "pelmo-headless: " << why << "\n";
        return 2;
    }
    pelmo::ScriptRunner runner(std::cout, std::cerr, assets);
    // Tested before the file is opened, so a bare - is not looked up as a file name.
    if (scriptPath == "-") return runner.run(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << scriptPath << ": cannot be read\n";
        return 2;
    }
    return runner.run(script);
}
