/*
 * Checks that a record's lock has one holder at a time: between separate opens in one process,
 * between processes, and after a holder has been killed. The tests call RecordLock::take with a
 * folder, a record name and a label for the holder, then read state() and, on a refusal, why().
 * The last argument decides whether a missing folder is made. A lock lasts until release() or the
 * end of its object, so the scopes and temporaries here decide who holds what at each step.
 */
#include "platform/store/RecordLock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "StoreFiles.h"
#include "support/TempDir.h"

extern char** environ;

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using State = RecordLock::State;

TEST(RecordLock, OneHolderAtATimeAndTheRefusedOneSaysWho) {
    TempDir dir;
    RecordLock first = RecordLock::take(dir.path(), "pelmo", "the game", false);
    ASSERT_EQ(first.state(), State::held) << first.why();
    EXPECT_EQ(first.path(), dir.file("pelmo.lock"));
    // Another open of the file is another holder, in this process too.
    RecordLock second = RecordLock::take(dir.path(), "pelmo", "an import", false);
    EXPECT_EQ(second.state(), State::heldElsewhere);
    EXPECT_NE(second.why().find("the game is already running on the save folder " + dir.path()), std::string::npos) << second.why();
    EXPECT_NE(second.why().find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << second.why();
    // This temporary lock ends with the statement, so the record "other" is free again on the next
    // line.
    EXPECT_EQ(RecordLock::take(dir.path(), "other", "the game", false).state(), State::held) << "one lock a record";

    // From here the hold belongs to moved. The object first is still in scope, so a move that left
    // both as owners would show in the next check or after the release.
    RecordLock moved = std::move(first);
    EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "an import", false).state(), State::heldElsewhere) << "a moved lock is still held";
    moved.release();
    RecordLock third = RecordLock::take(dir.path(), "pelmo", "an import", false);
    EXPECT_EQ(third.state(), State::held);
    // The text names the label of the present holder, not of the caller. Third took the lock as
    // "an import", so the refused "the game" reads "an import", although an earlier holder of this
    // same file was "the game".
    EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "the game", false).why(),
              "an import is already running on the save folder " + dir.path() + " (process " + std::to_string(getpid()) + ")");
}

TEST(RecordLock, DiesWithItsProcessAndStaysOutOfTheProgramsItStarts) {
    TempDir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child takes the lock itself, after the fork, so that the hold belongs to its process
        // alone. It reports y or n through the pipe.
        RecordLock lock = RecordLock::take(dir.path(), "pelmo", "the game", false);
        char c = lock.held() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // The child sleeps with the lock in hand until SIGKILL ends it. No destructor runs then,
        // so what frees the lock is the end of the process.
        pause();
        _exit(0);
    }
    char c = 0;
    // The read blocks until the child has tried to take the lock. Without this wait the parent
    // could get there first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "the game", false).state(), State::heldElsewhere);
    kill(holder, SIGKILL);
    // kill only sends the signal. Waiting for the child makes sure that it has ended before the
    // lock is tried again.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "the game", false).state(), State::held) << "a killed holder holds nothing";

    // A program the holder starts (a browser) does not inherit the lock.
    pid_t child = 0;
    {
        RecordLock lock = RecordLock::take(dir.path(), "pelmo", "the game", false);
        ASSERT_TRUE(lock.held());
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    // The lock object is gone but sleep still runs. Had sleep inherited the open lock file, this
    // take could be refused for as long as it lives.
    EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "the game", false).state(), State::held);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(RecordLock, WhereNoLockCanBeMadeNothingIsHeldAndItSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> setUp;
        State state;
        const char* why;
    };
    const Case cases[] = {
        {"a folder in place of the lock file", [](const std::string& dir) { fs::create_directory(dir + "/pelmo.lock"); },
         State::unavailable, "not a plain file"},
        {"a link in place of the lock file",
         [](const std::string& dir) {
             // The target exists, so the refusal comes from the link itself and not from a
             // dangling one.
             writeBytes(dir + "/elsewhere", "");
             fs::create_symlink(dir + "/elsewhere", dir + "/pelmo.lock");
         },
         State::unavailable, "cannot make the lock file"},
        {"no folder", [](const std::string& dir) { fs::remove_all(dir); }, State::unavailable, "cannot make the lock file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir parent;
        const std::string dir = parent.file("save");
        fs::create_directory(dir);
        c.setUp(dir);
        RecordLock lock = RecordLock::take(dir, "pelmo", "the game", false);
        EXPECT_EQ(lock.state(), c.state);
        EXPECT_NE(lock.why().find(c.why), std::string::npos) << lock.why();
    }
    TempDir parent;
    // Both a and b are missing. The same call with false as its last argument gives unavailable,
    // as the "no folder" case shows.
    EXPECT_TRUE(RecordLock::take(parent.file("a/b"), "pelmo", "the game", true).held()) << "the game makes its folder";
}

TEST(RecordLock, AnExistingLockFileInAReadOnlyFolderStillLocks) {
    if (geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
    TempDir dir;
    // Leaves pelmo.lock behind while the folder can still be written. Release keeps the file, and
    // the takes below depend on that.
    RecordLock::take(dir.path(), "pelmo", "the game", false).release();
    // Two calls are needed: the first makes the folder a mount point of its own, and Linux applies
    // the read-only flag to a bind mount only on the remount.
    ASSERT_EQ(mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    {
        RecordLock first = RecordLock::take(dir.path(), "pelmo", "the game", false);
        EXPECT_TRUE(first.held()) << first.why();
        EXPECT_EQ(RecordLock::take(dir.path(), "pelmo", "the game", false).state(), State::heldElsewhere);
        EXPECT_EQ(RecordLock::take(dir.path(), "other", "the game", false).state(), State::unavailable) << "no file to lock";
    }
    // Both locks have gone out of scope by now. A file still open under the mount would make
    // umount fail as busy.
    umount(dir.path().c_str());
}

}  // namespace
}  // namespace pelmo
