/*
 * Finds the folder that holds the game's assets and checks that it is whole. `programDir` reads
 * the running program's folder from Linux's /proc, `find` tries two places relative to such a
 * folder, and `problem` compares a folder with its own manifest. Trouble comes back as message
 * text, so the caller decides what to do with it.
 */
#include "platform/library/AssetFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pelmo {

namespace fs = std::filesystem;

Result<std::string> AssetFolder::find(const std::string& programDir, const std::string& installed) {
    using R = Result<std::string>;
    if (programDir.empty())
        return R::failure("the game's assets were not found: the system does not say where the program is; name them with --assets DIR");
    const fs::path dir(programDir);
    // The `..` is folded away in the text alone, without asking the disk: /usr/games with
    // ../share/games/pelmo becomes /usr/share/games/pelmo.
    const std::string candidates[] = {(dir / installed).lexically_normal().string(), (dir / BUILD_TREE_LINK).lexically_normal().string()};
    for (const std::string& c : candidates) {
        std::error_code ec;
        // The installed folder is tried first and wins when both exist; a path that cannot be
        // examined counts as no folder.
        if (fs::is_directory(c, ec)) return c;
    }
    return R::failure("the game's assets were not found: neither " + candidates[0] + " nor " + candidates[1] +
                      " is a folder; name them with --assets DIR");
}

std::string AssetFolder::problem(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return "the asset folder " + dir + " is not a folder";
    const fs::path manifest = fs::path(dir) / MANIFEST;
    if (!fs::exists(manifest, ec)) return "";
    std::ifstream in(manifest);
    if (!in) return "the asset folder " + dir + " is incomplete: its " + MANIFEST + " cannot be read";
    int listed = 0, missing = 0;
    std::string named, line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const fs::path file(line);
        // Only paths inside the folder are asked after.
        if (file.is_absolute() || std::find(file.begin(), file.end(), "..") != file.end()) continue;
        ++listed;
        if (fs::is_regular_file(fs::path(dir) / file, ec)) continue;
        // With seven files missing, the first five are named and the list ends in ", and 2 more".
        if (++missing <= NAMED_MISSING) named += (named.empty() ? "" : ", ") + line;
    }
    if (missing == 0) return "";
    return "the asset folder " + dir + " is incomplete: " + std::to_string(missing) + " of its " + std::to_string(listed) +
           (missing == 1 ? " files is missing (" : " files are missing (") + named +
           (missing > NAMED_MISSING ? ", and " + std::to_string(missing - NAMED_MISSING) + " more" : "") +
           "); install the game again, or name a whole folder with --assets DIR";
}

std::string AssetFolder::programDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    return exe.parent_path().string();
}

}  // namespace pelmo
