#pragma once

#include <string>

#include "platform/core/Result.h"

namespace pelmo {

// Where a program finds the game's assets when its command line names none: relative to its own
// executable, so that an install under any prefix works and nothing points into the source tree.
// An installed program looks at `installed` from its own folder (PREFIX/games/../share/games/pelmo);
// a program in a build tree finds the link to the source's assets/ that the build puts beside it.
struct AssetFolder {
    // The name of the build tree's link beside the programs.
    static constexpr const char* BUILD_TREE_LINK = "assets";
    // The list of an installed folder's files, one path a line, relative to the folder: the install
    // writes it, so that a folder missing some of them is found at start.
    static constexpr const char* MANIFEST = "manifest.txt";
    // Files named missing before the rest are only counted.
    static constexpr int NAMED_MISSING = 5;

    // The first of the two folders that exists, as a clean absolute path; else a message naming both.
    static Result<std::string> find(const std::string& programDir, const std::string& installed);
    // Why `dir` cannot be the asset folder, or "" when it can: it is not a folder, or its manifest
    // names files that it lacks (a folder without a manifest, such as the source's, is taken as
    // it is; the library's load checks what it holds).
    static std::string problem(const std::string& dir);
    // The folder of the running executable, or "" when the system does not tell.
    static std::string programDir();
};

}  // namespace pelmo
