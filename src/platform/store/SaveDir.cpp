/*
 * Works out the save folder as text, trying the XDG data folder, HOME, the user database and at
 * last the temporary folder, and taking an environment path only when it is absolute. Nothing is
 * created here.
 */
#include "platform/store/SaveDir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace pelmo {

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string homeFromUserDatabase() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is not an error to getpwuid_r: it returns 0 and leaves found null.
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr && isAbsolute(found->pw_dir)) {
        return found->pw_dir;
    }
    return "";
}

}  // namespace

std::string defaultSaveDir() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(xdg)) return (std::filesystem::path(xdg) / "pelmo").string();
    if (xdg != nullptr && xdg[0] != '\0') {
        std::fprintf(stderr, "pelmo store: XDG_DATA_HOME=\"%s\" is not an absolute path; ignored\n", xdg);
    }

    const char* home = std::getenv("HOME");
    std::string base = isAbsolute(home) ? std::string(home) : homeFromUserDatabase();
    if (base.empty()) {
        // The error_code form does not throw when there is no usable temporary folder.
        std::error_code ec;
        std::string tmp = std::filesystem::temp_directory_path(ec).string();
        if (ec) tmp = "/tmp";
        std::fprintf(stderr, "pelmo store: no home folder (HOME unset and no user entry); saving under %s\n", tmp.c_str());
        base = tmp;
    }
    return (std::filesystem::path(base) / ".local" / "share" / "pelmo").string();
}

}  // namespace pelmo
