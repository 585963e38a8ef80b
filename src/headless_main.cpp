// The scripted runner: plays the game headless from a script and prints what it asks for.
#include <fstream>
#include <iostream>

#include "runner/ScriptRunner.h"

static const char* const USAGE = "usage: pelmo-headless [--assets DIR] SCRIPT (or - for standard input)\n";

int main(int argc, char** argv) {
    std::string assets = PELMO_ASSET_DIR;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The option may stand before or after the script path, and the last one given wins.
        if (a == "--assets" && i + 1 < argc) {
            assets = argv[++i];
        } else if (scriptPath.empty()) {
            scriptPath = a;
        } else {
            // A second script path ends the run with status 2, as do a missing and an unreadable
            // script.
            std::cerr << USAGE;
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::cerr << USAGE;
        return 2;
    }
    pelmo::ScriptRunner runner(std::cout, std::cerr, assets);
    // A bare - is caught before the file is opened, so it reads standard input and not a file of
    // that name.
    if (scriptPath == "-") return runner.run(std::cin);
    std::ifstream script(scriptPath);
    if (!script) {
        std::cerr << scriptPath << ": cannot be read\n";
        return 2;
    }
    return runner.run(script);
}
