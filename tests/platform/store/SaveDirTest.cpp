/*
 * Checks how the save folder is derived from XDG_DATA_HOME, then HOME, then the user's entry in
 * the system's account list. The variables are set through a guard that restores them, so the
 * cases do not affect one another.
 */
#include "platform/store/SaveDir.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace pelmo {
namespace {

// Sets or clears one environment variable for the life of the object.
class EnvVar {
public:
    // The old value is copied, since the pointer from getenv may go stale once setenv runs. A null
    // value clears the variable. The name is kept as a pointer only, so it must outlive the
    // object; string literals do.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SaveDir, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/u", "/home/u", "/data/u/pelmo"},
        {"/data/u/", "/home/u", "/data/u/pelmo"},
        {nullptr, "/home/u", "/home/u/.local/share/pelmo"},
        {"", "/home/u", "/home/u/.local/share/pelmo"},
        {"relative/data", "/home/u", "/home/u/.local/share/pelmo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)"));
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        testing::internal::CaptureStderr();
        EXPECT_EQ(defaultSaveDir(), c.expected);
        std::string err = testing::internal::GetCapturedStderr();
        // This warning is due only for a relative path; unset and empty fall through to HOME
        // without it.
        bool relative = c.xdg && c.xdg[0] != '\0' && c.xdg[0] != '/';
        EXPECT_EQ(err.find("not an absolute path") != std::string::npos, relative) << err;
    }
}

TEST(SaveDir, WithoutHomeUsesTheUserEntry) {
    passwd* me = getpwuid(getuid());
    if (me == nullptr || me->pw_dir == nullptr || me->pw_dir[0] != '/') GTEST_SKIP() << "no user entry on this machine";
    std::string expected = std::string(me->pw_dir) + "/.local/share/pelmo";
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    // Unset, empty and relative HOME all count as no home.
    for (const char* home : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
        EnvVar h("HOME", home);
        EXPECT_EQ(defaultSaveDir(), expected) << (home ? home : "(unset)");
    }
}

}  // namespace
}  // namespace pelmo
