/*
 * Checks where the save, state and cache folders are placed and how they are made. The placement
 * tests set the environment through EnvVar objects, call the default folder functions and compare
 * the paths, capturing stderr where a relative value must be reported. The environment belongs to
 * the whole process, so each EnvVar puts back what it found when its scope ends. The folder test
 * works on real folders in a temporary place and reads their modes back.
 */
#include "platform/store/SaveDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "support/TempDir.h"

namespace pelmo {
namespace {

// Sets or clears one environment variable for the life of the object.
class EnvVar {
public:
    // A null value clears the variable. The name is kept as a pointer, so it must outlive the
    // object; the callers here pass string literals.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because the setenv or unsetenv below may invalidate the pointer
        // that getenv returned.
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
    // Empty when the variable was not set, which differs from set to an empty text: the destructor
    // unsets in the first case and restores the empty text in the second.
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
        // Only a value that is not empty and lacks a leading slash is reported. So "relative/data"
        // gives the message, while an unset or empty variable falls back to HOME in silence.
        bool relative = c.xdg && c.xdg[0] != '\0' && c.xdg[0] != '/';
        EXPECT_EQ(err.find("not an absolute path") != std::string::npos, relative) << err;
    }
}

// The state and cache folders follow the same rules as the data folder, each from its own variable.
TEST(SaveDir, StateAndCacheFollowTheirOwnVariables) {
    struct Case {
        const char* variable;
        std::function<std::string()> folder;
        const char* underHome;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", defaultSaveDir, "/home/u/.local/share/pelmo"},
        {"XDG_STATE_HOME", defaultStateDir, "/home/u/.local/state/pelmo"},
        {"XDG_CACHE_HOME", defaultCacheDir, "/home/u/.cache/pelmo"},
    };
    EnvVar home("HOME", "/home/u");
    // All three are cleared first, so that settings of the machine running the test cannot reach
    // the checks under HOME.
    EnvVar data("XDG_DATA_HOME", nullptr), state("XDG_STATE_HOME", nullptr), cache("XDG_CACHE_HOME", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(c.folder(), c.underHome);
        {
            EnvVar set(c.variable, "/x/y");
            EXPECT_EQ(c.folder(), "/x/y/pelmo");
            // Another folder's variable does not move this one.
            for (const char* other : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
                if (std::string(other) != c.variable) {
                    // Lives for one pass of the inner loop, so one foreign variable at a time is
                    // set beside the folder's own.
                    EnvVar elsewhere(other, "/elsewhere");
                    EXPECT_EQ(c.folder(), "/x/y/pelmo") << other;
                }
        }
        // The set object above has ended, so the variable is unset again here. This one ends with
        // the loop pass and leaves it unset for the next case.
        EnvVar relative(c.variable, "rel");
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.folder(), c.underHome);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(std::string(c.variable) + "=\"rel\" is not an absolute path"),
                  std::string::npos);
    }
}

// The folders are made private to the user, as the XDG rules ask, and a folder that cannot be had
// is named with the reason.
TEST(SaveDir, UserFoldersAreMadePrivate) {
    test::TempDir tmp;
    const std::string dir = tmp.file("state/deep/pelmo");
    std::string problem;
    ASSERT_TRUE(makeUserDir(dir, problem)) << problem;
    for (const std::string& made : {tmp.file("state"), tmp.file("state/deep"), dir}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        // The parents made on the way must be private as well, not just the last folder. A plain
        // mkdir with 0777 under the common umask 022 would give 0755 and fail here.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_TRUE(makeUserDir(dir + "/", problem)) << "a folder that is there already: " << problem;

    std::ofstream(tmp.file("file")) << "x";
    EXPECT_FALSE(makeUserDir(tmp.file("file"), problem));
    EXPECT_NE(problem.find(tmp.file("file") + " is not a folder"), std::string::npos) << problem;
    // Here a parent of the wanted folder is a plain file, so the making itself fails, and the
    // message differs from the one for a file at the very place.
    EXPECT_FALSE(makeUserDir(tmp.file("file/pelmo"), problem));
    EXPECT_NE(problem.find("the folder " + tmp.file("file/pelmo") + " could not be made"), std::string::npos) << problem;
}

TEST(SaveDir, WithoutHomeUsesTheUserEntry) {
    passwd* me = getpwuid(getuid());
    if (me == nullptr || me->pw_dir == nullptr || me->pw_dir[0] != '/') GTEST_SKIP() << "no user entry on this machine";
    // Copied into a string at once, because getpwuid returns storage that a later call may
    // overwrite.
    std::string expected = std::string(me->pw_dir) + "/.local/share/pelmo";
    EnvVar xdg("XDG_DATA_HOME", nullptr);
    // The cast gives all three entries the type const char*; a bare nullptr beside string literals
    // would leave the list without one common type.
    for (const char* home : {static_cast<const char*>(nullptr), "", "not/absolute"}) {
        EnvVar h("HOME", home);
        EXPECT_EQ(defaultSaveDir(), expected) << (home ? home : "(unset)");
    }
}

}  // namespace
}  // namespace pelmo
