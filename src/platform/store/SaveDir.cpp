/*
 * Works out the game's per-user folders and makes such folders on request. The three default
 * functions differ only in the variable and the part under home they hand to userDir, which builds
 * a path and creates nothing; makeUserDir does the creating.
 */
#include "platform/store/SaveDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pelmo {

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string homeFromUserDatabase() {
    // sysconf answers -1 when it has no limit to give, hence the fallback size. The entry's
    // strings live in buf, so the folder is copied into the result before buf goes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr && isAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return "";
}

// $variable/pelmo when the variable is absolute, else $HOME/underHome/pelmo.
std::string userDir(const char* variable, const char* underHome) {
    // The XDG rules say a relative path in these variables is invalid and must be ignored.
    const char* xdg = std::getenv(variable);
    if (isAbsolute(xdg)) return (std::filesystem::path(xdg) / "pelmo").string();
    if (xdg != nullptr && xdg[0] != '\0') {
        std::fprintf(stderr, "pelmo store: %s=\"%s\" is not an absolute path; ignored\n", variable, xdg);
    }

    const char* home = std::getenv("HOME");
    // With XDG_DATA_HOME unset and HOME=/home/u, the save folder becomes
    // /home/u/.local/share/pelmo.
    std::string base = isAbsolute(home) ? std::string(home) : homeFromUserDatabase();
    if (base.empty()) {
        std::error_code ec;
        std::string tmp = std::filesystem::temp_directory_path(ec).string();
        if (ec) tmp = "/tmp";
        std::fprintf(stderr, "pelmo store: no home folder (HOME unset and no user entry); keeping files under %s\n", tmp.c_str());
        base = tmp;
    }
    return (std::filesystem::path(base) / underHome / "pelmo").string();
}

}  // namespace

std::string defaultSaveDir() {
    return userDir("XDG_DATA_HOME", ".local/share");
}

std::string defaultStateDir() {
    return userDir("XDG_STATE_HOME", ".local/state");
}

std::string defaultCacheDir() {
    return userDir("XDG_CACHE_HOME", ".cache");
}

bool makeUserDir(const std::string& dir, std::string& problem) {
    std::filesystem::path built;
    // For /a/b this builds /, /a and /a/b, skipping the root. The mode applies only to folders
    // made here; existing ones keep theirs.
    for (const auto& part : std::filesystem::path(dir).lexically_normal()) {
        built /= part;
        if (part.empty() || part == "/") continue;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
        problem = "the folder " + built.string() + " could not be made: " + std::strerror(errno);
        return false;
    }
    // mkdir also says EEXIST for a plain file, so the result is checked to be a folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        problem = dir + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace pelmo
