// The record over time and trouble: a journal that stays small, a full or read-only disk, locks
// held elsewhere, backups and the recovery from them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "StoreFiles.h"
#include "platform/core/Notice.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

// Runs real stores in temporary folders or on a small mounted disk, brings trouble to the files,
// and judges the outcome by the values read back, the notices given and the files left beside the
// record. Most tests share one path: makeRecord writes a good record and closes it, the test
// damages or blocks something, a new open must cope, and the values are compared. A store is reset
// before the same record is opened again, so that the second one reads from disk and not beside a
// live first one. The money value doubles as a marker of which save or backup was loaded.
extern char** environ;

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::SmallDisk;
using test::TempDir;

constexpr std::uintmax_t MIB = 1024 * 1024;

// A missing journal counts as 0, because file_size reports an error and its result is then
// dropped. An upper bound on this size therefore also holds when there is no journal at all; a
// test that needs one to exist must ask for more than 0 as well.
std::uintmax_t journalSize(const std::string& dir, const std::string& name = "pelmo") {
    std::error_code ec;
    auto n = fs::file_size(dir + "/" + name + ".db-wal", ec);
    return ec ? 0 : n;
}

// What the game writes at each save: a few numbers, the counts and the flag tables.
void writeLikeTheGame(KeyValueStore& store, int g) {
    // Almost every value depends on g, so the generation a record holds can be told from its
    // content. The full-disk test counts on this factor: at g = 50 the money is 1000.5 * 50 =
    // 50025, which its notice must name.
    store.set("money", 1000.5 * g);
    store.set("totalMakeMoney", 2000.25 * g);
    store.set("lastTime", 1.8e12 + g * 1000.0);
    store.set("tapCount", std::int32_t{g});
    store.set("souchiNumArray", IntArray(13, g));
    store.set("floorOpenFlgArray", IntArray(13, 1));
    store.set("floorItemBuyFlgArray", IntTable(13, IntArray{g % 2, 0, 1}));
    store.set("floorItemCheckFlgArray", IntTable(13, IntArray{2, g % 3, 0}));
    for (int i = 0; i < 20; ++i) store.set("extra" + std::to_string(i), static_cast<double>(g + i));
}

// The captured text is thrown away, so use this only where the messages of opening do not matter.
// GoogleTest allows one stderr capture at a time: a test that has its own capture running must end
// it before calling this.
std::unique_ptr<SqliteStore> quietOpen(const std::string& dir, StoreOptions options = {}) {
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(dir, "pelmo", std::move(options));
    testing::internal::GetCapturedStderr();
    return store;
}

// With these options a record is expected to hold initFlg, which is why makeRecord writes it, and
// a record that lost it counts as damaged in the recovery test. The describe text ends up in
// notices: the cast cuts the fraction, so 50025.0 reads "50025 pieces", and a missing or
// non-double money reads "no pieces".
StoreOptions gameOptions() {
    StoreOptions o;
    o.requiredKey = "initFlg";
    o.describe = [](const KeyValueStore& s) {
        auto money = s.get("money");
        return money && std::holds_alternative<double>(*money)
                   ? std::to_string(static_cast<long long>(std::get<double>(*money))) + " pieces"
                   : std::string("no pieces");
    };
    return o;
}

// A record with initFlg and the given money, written and closed.
void makeRecord(const std::string& dir, double money) {
    auto store = quietOpen(dir, gameOptions());
    store->set("initFlg", std::int32_t{1});
    store->set("money", money);
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on and fails
    // later at its own checks.
    ASSERT_TRUE(store->flush());
    // Folds the journal into the main file, so that the tests which then remove or replace the
    // files beside it start from a complete pelmo.db.
    store->checkpoint();
}

TEST(StoreJournal, StaysUnderAMebibyteThroughAnHourOfSaves) {
    TempDir dir;
    auto store = quietOpen(dir.path());
    std::uintmax_t largest = 0;
    for (int g = 1; g <= 3600; ++g) {  // one save a second for an hour
        writeLikeTheGame(*store, g);
        ASSERT_TRUE(store->flush());
        // The peak is kept and not the last size, since the journal may shrink again when it is
        // folded and a final look would miss an overgrown moment.
        largest = std::max(largest, journalSize(dir.path()));
    }
    EXPECT_LT(largest, MIB);
    // Guards the check above: if the journal were missing or had another name, every size would
    // read 0 and the upper bound would pass without measuring anything.
    EXPECT_GT(largest, 0u);
}

// Six writers run one after the other on the same folder, so a journal that each killed session
// only added to would show up as growth across the rounds.
TEST(StoreJournal, KilledSessionsLeaveNoGrowingJournal) {
    TempDir dir;
    for (int session = 0; session < 6; ++session) {
        SCOPED_TRACE(session);
        pid_t pid = 0;
        std::string folder = dir.path();
        char* argv[] = {const_cast<char*>(STORE_WRITER_PATH), folder.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Nobody reads the writer's progress lines here, so its stdout goes to /dev/null instead
        // of mixing into the test's output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, STORE_WRITER_PATH, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The sessions last from 400 ms for the first to 900 ms for the sixth, so the kills land
        // at different points of the writer's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(400 + 100 * session));
        // SIGKILL cannot be caught, so the writer gets no chance to close its store or fold its
        // journal.
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the process is really gone, so the size is not read while it can still
        // write, and no zombie is left.
        waitpid(pid, &status, 0);
        EXPECT_LT(journalSize(dir.path(), "kill"), MIB);
    }
    // The next start folds what the killed sessions left.
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(dir.path(), "kill");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store->onDisk());
    // Checked while the store is still open, so it is the opening that must have emptied or
    // removed the journal, not a clean close.
    EXPECT_EQ(journalSize(dir.path(), "kill"), 0u);
}

// A folder made read-only for this process: by mode bits, or for root (whom modes do not stop) by
// a read-only bind mount of it.
class ReadOnly {
public:
    explicit ReadOnly(const std::string& path) : path_(path) {
        if (geteuid() == 0) {
            // Two mounts are needed because Linux ignores the read-only flag on the call that
            // makes the bind mount; only the remount applies it.
            mounted_ = mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                       mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            ok_ = mounted_;
        } else {
            ok_ = chmod(path.c_str(), 0555) == 0;
        }
    }
    // Gives write access back the same way it was taken, so the folder can be written and deleted
    // afterwards.
    ~ReadOnly() {
        if (mounted_)
            umount(path_.c_str());
        else
            chmod(path_.c_str(), 0755);
    }
    bool ok() const { return ok_; }

private:
    std::string path_;
    // Chooses the undo in the destructor: unmount when true, mode bits when false.
    bool mounted_ = false;
    bool ok_ = false;
};

// Each case puts trouble around a healthy record. The store must load the values all the same,
// must neither move the record aside nor restore a backup, and must write everything out once the
// trouble is undone.
TEST(StoreEnvironment, TroubleAroundTheFileNeverMovesTheRecordAsideAndItsValuesAreLoaded) {
    struct Case {
        const char* name;
        // Sets the trouble up on a folder holding a good record; answers what undoes it.
        std::function<std::function<void()>(const std::string& dir)> make;
        bool told;  // whether opening says the record is left as it is (a lock held elsewhere may pass at once)
    };
    const Case cases[] = {
        {"a folder in place of the journal",
         [](const std::string& dir) {
             // SQLite cannot use a directory as its journal file. The remove does nothing if the
             // last close already took the journal away, so the folder can be made either way.
             fs::remove(dir + "/pelmo.db-wal");
             fs::create_directory(dir + "/pelmo.db-wal");
             return std::function<void()>([dir] { fs::remove(dir + "/pelmo.db-wal"); });
         },
         true},
        {"a read-only folder",
         [](const std::string& dir) {
             auto ro = std::make_shared<ReadOnly>(dir);
             // An empty function tells the loop below that the trouble could not be set up; the
             // case then fails without testing the store.
             if (!ro->ok()) return std::function<void()>();
             // The closure holds the last reference once this lambda returns, so the folder stays
             // read-only until undo runs reset() and with it the destructor.
             return std::function<void()>([ro]() mutable { ro.reset(); });
         },
         true},
        {"a lock held by another program",
         [](const std::string& dir) {
             auto holder = std::make_shared<RawDb>(dir + "/pelmo.db");
             // Takes the write lock at once and keeps it until the ROLLBACK in the undo.
             holder->exec("BEGIN IMMEDIATE");
             // Never committed, so other connections must keep seeing 1. The check on "other"
             // below would show 99 if the store had picked up the unfinished change.
             holder->exec("UPDATE kv SET value = 99 WHERE key = 'other'");
             return std::function<void()>([holder]() mutable {
                 holder->exec("ROLLBACK");
                 holder.reset();
             });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeRecord(dir.path(), 4321);
        {
            // The block closes this connection before the trouble starts, so in the lock case the
            // only foreign lock is the one the case takes.
            RawDb raw(dir.file("pelmo.db"));
            raw.exec("INSERT INTO kv VALUES('other', 'number', 1)");
        }
        std::function<void()> undo = c.make(dir.path());
        if (!undo) {
            ADD_FAILURE() << "could not set the trouble up";
            continue;
        }
        // Declared before the store that gets its address, so it is destroyed after it and can
        // still take notices given while the store closes.
        RecordingNotices notices;
        StoreOptions options = gameOptions();
        options.notices = &notices;
        auto store = SqliteStore::open(dir.path(), "pelmo", options);
        std::string err = notices.printed();
        EXPECT_EQ(store->get("money"), StoreValue(4321.0)) << err;
        EXPECT_EQ(store->get("other"), StoreValue(1.0)) << err;
        // The lock case asserts nothing here, as either outcome is accepted for it.
        if (c.told) {
            EXPECT_EQ(notices.count(StoreNotice::cannotWriteNow), 1u) << err;
        }
        EXPECT_EQ(notices.count(StoreNotice::movedAside) + notices.count(StoreNotice::restoredBackup), 0u) << err;
        EXPECT_TRUE(brokenFiles(dir.path()).empty());

        // Once the trouble is gone, the whole state goes to disk.
        store->set("money", 5000.0);
        undo();
        // Stops at the first flush that succeeds. The limit of twelve keeps a store that never
        // recovers from hanging the test; the reopened record then shows the failure.
        for (int i = 0; i < 12 && store->get("money") && !store->flush(); ++i) {
        }
        testing::internal::CaptureStderr();
        store.reset();
        store = SqliteStore::open(dir.path(), "pelmo", gameOptions());
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->get("money"), StoreValue(5000.0)) << err;
        // Only money was changed after the trouble, so this shows that the untouched keys are
        // still in the record too.
        EXPECT_EQ(store->get("initFlg"), StoreValue(std::int32_t{1})) << err;
    }
}

TEST(StoreEnvironment, AReadOnlyFileIsLeftAlone) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes through a file's mode bits; the read-only folder case covers root";
    TempDir dir;
    makeRecord(dir.path(), 12);
    // Only the file loses its write bits; the folder stays writable, so this differs from the
    // read-only folder case above.
    chmod(dir.file("pelmo.db").c_str(), 0444);
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(dir.path(), "pelmo", gameOptions());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->get("money"), StoreValue(12.0)) << err;
    EXPECT_TRUE(brokenFiles(dir.path()).empty());
    chmod(dir.file("pelmo.db").c_str(), 0644);
}

TEST(StoreDisk, AFullDiskAtStartLeavesTheRecordAndItsPiecesOnceSpaceReturns) {
    SmallDisk disk(1 * MIB);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    makeRecord(disk.path(), 777);
    // A database in WAL mode needs its -shm file. With the old one gone, opening has to create it
    // on a disk that has no room left.
    fs::remove(disk.path() + "/pelmo.db-shm");
    disk.fill();
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(disk.path(), "pelmo", gameOptions());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->get("money"), StoreValue(777.0)) << err;
    EXPECT_TRUE(brokenFiles(disk.path()).empty()) << err;
    store->set("money", 800.0);
    // The refused 800 must stay in memory, since nothing sets it again before the flushes that
    // follow freeSpace.
    EXPECT_FALSE(store->flush());
    disk.freeSpace();
    for (int i = 0; i < 12 && !store->flush(); ++i) {
    }
    testing::internal::CaptureStderr();
    store.reset();
    store = SqliteStore::open(disk.path(), "pelmo", gameOptions());
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store->get("money"), StoreValue(800.0)) << err;
    EXPECT_EQ(store->get("initFlg"), StoreValue(std::int32_t{1})) << err;
}

TEST(StoreDisk, ANearlyFullDiskLosesNoSaveOverACleanExit) {
    SmallDisk disk(1 * MIB);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    StoreOptions options = gameOptions();
    options.checkpointEveryFlushes = 0;  // the journal grows until the disk says no
    options.backupEveryFlushes = 0;
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(disk.path(), "pelmo", options);
    store->set("initFlg", std::int32_t{1});
    ASSERT_TRUE(store->flush());
    disk.fill(96 * 1024);
    int g = 0;
    bool refused = false;
    for (g = 1; g < 5000 && !refused; ++g) {
        writeLikeTheGame(*store, g);
        refused = !store->flush();
    }
    // The loop raises g once more after the refused flush: if the save of g = 40 is refused, g
    // ends at 41 and last is 40. The reopened record must therefore hold the refused save itself,
    // not just the last accepted one.
    const int last = g - 1;
    store->checkpoint();  // as at exit
    store.reset();
    // Ends the capture before the ASSERT and before quietOpen: a failed ASSERT would otherwise
    // leave stderr captured, and quietOpen starts a capture of its own.
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused) << "the disk never filled";
    store = quietOpen(disk.path(), options);
    EXPECT_EQ(store->get("tapCount"), StoreValue(std::int32_t{last})) << err;
}

// Fifty saves are refused in a row, yet the state change and the refusal may each be told only
// once, and the loss only when the store closes.
TEST(StoreDisk, ADiskThatStaysFullToTheEndSaysWhatWasNotSavedAndWhereTheRecordIs) {
    SmallDisk disk(1 * MIB);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    makeRecord(disk.path(), 777);
    RecordingNotices notices;
    StoreOptions options = gameOptions();
    options.notices = &notices;
    auto store = SqliteStore::open(disk.path(), "pelmo", options);
    std::vector<SaveState> seen;
    // The watcher writes to seen by reference, and seen is declared after the store and so
    // destroyed first. Reset the store inside the test, as done below, so that no late call
    // reaches a dead vector.
    store->watchSaveState([&](SaveState s) { seen.push_back(s); });
    disk.fill();
    for (int g = 1; g <= 50; ++g) {
        writeLikeTheGame(*store, g);
        EXPECT_FALSE(store->flush());
    }
    EXPECT_EQ(store->saveState(), SaveState::notSaving);
    EXPECT_EQ(seen, std::vector<SaveState>{SaveState::notSaving}) << "told once, not at every refused save";
    EXPECT_EQ(notices.count(StoreNotice::saveRefused), 1u) << notices.printed();
    store->checkpoint();  // as at exit
    EXPECT_EQ(notices.count(StoreNotice::unsavedAtClose), 0u) << "said only when the record closes";
    store.reset();

    ASSERT_EQ(notices.count(StoreNotice::unsavedAtClose), 1u) << notices.printed();
    const Notice lost = notices.first(StoreNotice::unsavedAtClose);
    EXPECT_EQ(lost.subject, disk.path() + "/pelmo.db") << "where the record is";
    // The last of the 50 refused saves, 1000.5 * 50, as worded by describe in gameOptions.
    EXPECT_NE(lost.text.find("50025 pieces"), std::string::npos) << "what the game held: " << lost.text;
    EXPECT_NE(lost.text.find("full"), std::string::npos) << "why: " << lost.text;
    disk.freeSpace();
    store = quietOpen(disk.path(), options);
    EXPECT_EQ(store->get("money"), StoreValue(777.0)) << "the record keeps the last save";
}

TEST(StoreDisk, AFullDiskThatFreesUpInPlayComesBackToSaving) {
    SmallDisk disk(1 * MIB);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    makeRecord(disk.path(), 1);
    RecordingNotices notices;
    StoreOptions options = gameOptions();
    options.notices = &notices;
    auto store = SqliteStore::open(disk.path(), "pelmo", options);
    std::vector<SaveState> seen;
    store->watchSaveState([&](SaveState s) { seen.push_back(s); });
    disk.fill();
    writeLikeTheGame(*store, 2);
    EXPECT_FALSE(store->flush());
    disk.freeSpace();
    writeLikeTheGame(*store, 3);
    // Unlike the other full-disk tests this one allows no retries: the first flush after space
    // returns must succeed.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(seen, (std::vector<SaveState>{SaveState::notSaving, SaveState::saving}));
    EXPECT_EQ(notices.count(StoreNotice::savingAgain), 1u) << notices.printed();
    store.reset();
    EXPECT_EQ(notices.count(StoreNotice::unsavedAtClose), 0u) << notices.printed();
}

// One start copy and up to eight play copies compete for the places of the recent kinds, of which
// five must be left, while the daily copy is counted apart.
TEST(StoreBackups, StartAndPlayCopiesAreRotatedWithOneADay) {
    TempDir dir;
    makeRecord(dir.path(), 1);
    StoreOptions options = gameOptions();
    options.backupEveryFlushes = 1;
    auto store = quietOpen(dir.path(), options);  // a start copy: the record has values
    for (int g = 0; g < 8; ++g) {
        store->set("money", static_cast<double>(g));
        ASSERT_TRUE(store->flush());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the copies are taken off this thread
    }
    // Closed before the listing, so the store is no longer taking copies while they are counted.
    store.reset();
    StoreBackups backups(dir.file("pelmo.db"));
    auto all = backups.list();
    std::size_t recent = 0, daily = 0;
    for (const auto& b : all) {
        // Each comparison adds 1 when true and 0 when false.
        recent += b.kind == "start" || b.kind == "play";
        daily += b.kind == "daily";
    }
    EXPECT_EQ(recent, 5u);
    EXPECT_EQ(daily, 1u);
    // A .part file beside a backup would be a copy that was never finished.
    for (const auto& b : all) EXPECT_FALSE(fs::exists(b.path + ".part"));
}

TEST(StoreBackups, AFreshRecordTakesNoStartCopy) {
    TempDir dir;
    auto store = quietOpen(dir.path(), gameOptions());
    EXPECT_TRUE(StoreBackups(dir.file("pelmo.db")).list().empty());
}

TEST(StoreBackups, ACopyOnRequestHoldsTheRecordAsItWas) {
    TempDir dir;
    makeRecord(dir.path(), 55);
    auto store = quietOpen(dir.path(), gameOptions());
    ASSERT_TRUE(store->backup("repair"));
    // Changes the live record after the copy, so a backup that followed later saves would read 1
    // instead of 55.
    store->set("money", 1.0);
    ASSERT_TRUE(store->flush());
    auto all = StoreBackups(dir.file("pelmo.db")).list();
    // Picked by its kind, because a start copy taken at opening would hold 55 as well and could
    // hide a missing "repair" copy.
    auto it = std::find_if(all.begin(), all.end(), [](const auto& b) { return b.kind == "repair"; });
    ASSERT_NE(it, all.end());
    std::string error;
    auto values = SqliteStore::readFile(it->path, error);
    ASSERT_TRUE(values) << error;
    EXPECT_EQ(values->at("money"), StoreValue(55.0));
}

TEST(StoreRecovery, ABrokenOrEmptiedRecordComesBackFromTheNewestGoodBackup) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> damage;
        // A piece of the text that the restore notice must contain, so each kind of damage has to
        // be recognised for what it is.
        const char* reason;
    };
    const Case cases[] = {
        {"not a database", [](const std::string& dir) { writeBytes(dir + "/pelmo.db", std::string(8192, 'x')); }, "is broken"},
        {"an empty file", [](const std::string& dir) { writeBytes(dir + "/pelmo.db", ""); }, "is an empty file (0 bytes)"},
        {"its table gone",
         [](const std::string& dir) {
             // The file stays a valid SQLite database, so the loss can only be noticed by looking
             // at its content.
             RawDb raw(dir + "/pelmo.db");
             raw.exec("DROP TABLE kv");
         },
         "without the save table"},
        {"its initFlg gone",
         [](const std::string& dir) {
             RawDb raw(dir + "/pelmo.db");
             raw.exec("DELETE FROM kv WHERE key = 'initFlg'");
         },
         "has lost its \"initFlg\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        makeRecord(dir.path(), 100);
        {
            auto store = quietOpen(dir.path(), gameOptions());  // start copy: 100
            // Each opening copies the record as found, before the new value is saved. The start
            // copies thus hold 100 and 200, and the 300 saved last exists only in the record that
            // gets damaged, so 200 is the value to come back.
            store->set("money", 200.0);
            ASSERT_TRUE(store->flush());
        }
        {
            auto store = quietOpen(dir.path(), gameOptions());  // start copy: 200
            store->set("money", 300.0);
            ASSERT_TRUE(store->flush());
            store->checkpoint();
        }
        // A journal left behind could supply intact pages over the damaged file and hide the
        // damage. The checkpoint above has already put the last save into the main file.
        fs::remove(dir.file("pelmo.db-wal"));
        fs::remove(dir.file("pelmo.db-shm"));
        c.damage(dir.path());
        RecordingNotices notices;
        StoreOptions options = gameOptions();
        options.notices = &notices;
        auto store = SqliteStore::open(dir.path(), "pelmo", options);
        const std::string err = notices.printed();
        EXPECT_TRUE(store->onDisk()) << err;
        EXPECT_EQ(store->get("money"), StoreValue(200.0)) << err;
        // Must be the only notice, so a restore may not also be reported as a broken or moved
        // file.
        ASSERT_EQ(notices.all().size(), 1u) << "one notice: " << err;
        const Notice restored = notices.first(StoreNotice::restoredBackup);
        EXPECT_NE(restored.text.find(c.reason), std::string::npos) << err;
        EXPECT_NE(restored.text.find("(200 pieces)"), std::string::npos) << "what the backup holds: " << err;
        const auto backups = StoreBackups(dir.file("pelmo.db")).list();
        EXPECT_TRUE(std::any_of(backups.begin(), backups.end(), [&](const auto& b) { return b.path == restored.subject; })) << err;
        EXPECT_EQ(brokenFiles(dir.path()).size(), 1u) << "the damaged file is kept aside";
    }
}

TEST(StoreRecovery, ABrokenBackupIsSkippedForTheOneBefore) {
    TempDir dir;
    makeRecord(dir.path(), 100);
    for (double money : {200.0, 300.0}) {
        auto store = quietOpen(dir.path(), gameOptions());
        store->set("money", money);
        ASSERT_TRUE(store->flush());
    }
    auto all = StoreBackups(dir.file("pelmo.db")).list();
    // Takes the first start copy for the newest, so it relies on list() answering the newest
    // first.
    auto newestStart = std::find_if(all.begin(), all.end(), [](const auto& b) { return b.kind == "start"; });
    ASSERT_NE(newestStart, all.end());
    // The newest copies (its start copy and the day's) are damaged; the older start copy holds 100.
    for (const auto& b : all) {
        // Names are compared as text, which assumes that later copies sort higher. This spoils the
        // start copy holding 200 and whatever came after it; the daily copy is spoiled whatever
        // its name, so that it cannot serve as the rescue.
        if (b.name >= newestStart->name || b.kind == "daily") writeBytes(b.path, "garbage");
    }
    writeBytes(dir.file("pelmo.db"), "garbage too");
    fs::remove(dir.file("pelmo.db-wal"));
    fs::remove(dir.file("pelmo.db-shm"));
    RecordingNotices notices;
    StoreOptions options = gameOptions();
    options.notices = &notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", options);
    EXPECT_EQ(store->get("money"), StoreValue(100.0)) << notices.printed();
    // At least two: the newest start copy and the daily one. Play copies that were spoiled too may
    // raise the count.
    EXPECT_GE(notices.count(StoreNotice::backupUnusable), 2u) << notices.printed();
}

TEST(StoreMessages, BinaryBytesInAValueAreShownEscapedOnOneLine) {
    TempDir dir;
    {
        RawDb raw(dir.file("pelmo.db"));
        // The table is built by hand to get a value the store would not write itself. The value
        // column has no declared type, so SQLite keeps the text as text although the tag says
        // number.
        raw.exec("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, tag TEXT NOT NULL, value) WITHOUT ROWID");
        raw.exec("INSERT INTO kv VALUES('money', 'number', 'ab' || char(10) || char(1) || 'c')");
    }
    RecordingNotices notices;
    // Left without a requiredKey, because this record has no initFlg and would otherwise be
    // treated as damaged.
    StoreOptions options;
    options.notices = &notices;
    auto store = SqliteStore::open(dir.path(), "pelmo", options);
    const std::string message = notices.first(StoreNotice::unreadableValue).text;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // The stored text is ab, a newline (byte 10), byte 1 and c. Escaped it reads ab\x0a\x01c, with
    // the backslashes doubled here for C++.
    EXPECT_NE(message.find("the value \"ab\\x0a\\x01c\" is not a number"), std::string::npos) << notices.printed();
}

}  // namespace
}  // namespace pelmo
