/*
 * Checks the jobs that move a save record in and out of the game: export to JSON, import, listing
 * of backups and restore. A job works on a folder, answers 0 or 1, and tells its failures to a
 * NoticeSink, here a RecordingNotices whose entries the tests count and read. The helpers build a
 * record and look at it from two sides: recordJson compares contents by opening the store,
 * recordBytes compares files without opening it. Opening an existing record takes a start copy, so
 * the order of these calls matters.
 */
#include "app/RecordTransfer.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Notice.h"
#include "platform/store/RecordLock.h"
#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A record as a player's would be after some play: every kind of value the schema knows; closed
// and folded into its file.
void makePlayedRecord(const std::string& dir) {
    // The amount 1234.5 appears as 1,235 pieces in the messages checked further down. Both lists
    // have the 13 entries the schema asks for, and a negative lastAppData is a legal value.
    auto store = SqliteStore::open(dir, "pelmo");
    store->set("initFlg", std::int32_t{1});
    store->set("money", 1234.5);
    store->set("tapCount", std::int32_t{321});
    store->set("tutoFlg", std::int32_t{7});
    store->set("lastTime", 1.8e12);
    store->set("lastAppData", std::int32_t{-123});
    store->set("souchiNumArray", IntArray{20, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    store->set("floorItemBuyFlgArray", IntTable(13, IntArray{1, 0, 0}));
    store->set("unic_id", std::string("abc"));
    ASSERT_TRUE(store->flush());
    store->checkpoint();
}

std::string recordJson(const std::string& dir) {
    // The notices of this open go to a local sink, so they do not mix with those a test is
    // counting.
    RecordingNotices quiet;
    StoreOptions options;
    options.notices = &quiet;
    auto store = SqliteStore::open(dir, "pelmo", options);
    return RecordTransfer::toJson(*store);
}

// The record's files as they lie on disk, journal and all: what "unchanged" is measured by.
std::string recordBytes(const std::string& dir) {
    std::string out;
    // A missing journal gets its own text, so one that appears, vanishes or grows counts as a
    // change too.
    for (const char* suffix : {"", "-wal"}) {
        const std::string path = dir + "/pelmo.db" + suffix;
        out += std::string(suffix) + ":" + (fs::exists(path) ? readText(path) : std::string("(none)")) + "\n";
    }
    return out;
}

std::size_t backupsOfKind(const std::string& dir, const std::string& kind) {
    std::size_t n = 0;
    for (const auto& b : StoreBackups(dir + "/pelmo.db").list()) n += b.kind == kind;
    return n;
}

TEST(RecordTransfer, ExportThenImportGivesTheSameRecordAndKeepsTheOldOneAsABackup) {
    TempDir from, to, files;
    makePlayedRecord(from.path());
    {
        auto other = SqliteStore::open(to.path(), "pelmo");
        other->set("initFlg", std::int32_t{1});
        other->set("money", 5.0);
        // The exported record has no newsOpenFlg, so it must be gone afterwards: an import
        // replaces the record whole and does not merge into it.
        other->set("newsOpenFlg", std::int32_t{0});
        ASSERT_TRUE(other->flush());
    }
    const std::string file = files.file("record.json");
    RecordingNotices notices;
    testing::internal::CaptureStdout();
    ASSERT_EQ(RecordTransfer::exportTo(from.path(), file, notices), 0) << notices.printed();
    // With false the import does not make a missing folder; a later test shows true making one.
    ASSERT_EQ(RecordTransfer::importFrom(to.path(), file, false, notices), 0) << notices.printed();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(file), recordJson(from.path()) + "\n");
    EXPECT_EQ(recordJson(to.path()), recordJson(from.path())) << "the key the old record had alone is gone too";
    EXPECT_NE(out.find("1,235 pieces"), std::string::npos) << out;
    EXPECT_EQ(backupsOfKind(to.path(), "import"), 1u);
    EXPECT_TRUE(notices.all().empty()) << notices.printed();

    // The integer keys come back as integers, not as the numbers JSON wrote them as.
    auto store = SqliteStore::open(to.path(), "pelmo");
    EXPECT_EQ(store->get("tapCount"), StoreValue(std::int32_t{321}));
    EXPECT_EQ(store->get("money"), StoreValue(1234.5));
}

// Every file an import refuses, however hostile, leaves the record as it was, byte for byte, and
// takes no backup; the refusal names the file and what is wrong with it.
TEST(RecordTransfer, EveryRefusedImportLeavesTheRecordUnchangedByteForByte) {
    std::string manyBadKeys = "{\"initFlg\":1";
    // 80,000 keys come to about 1.02 million bytes. That has to stay below the size limit, or the
    // case would be refused for its size and never reach the check of keys.
    for (int i = 0; i < 80000; ++i) manyBadKeys += ",\"bad" + std::to_string(i) + "\":0";
    manyBadKeys += "}";
    ASSERT_LT(manyBadKeys.size(), RecordTransfer::IMPORT_MAX_BYTES);
    struct Case {
        const char* name;
        // A function instead of a path, since each case gets its own folder and the file, pipe or
        // folder is made only when that case runs.
        std::function<std::string(const std::string& folder)> make;  // the path to import
        const char* said;
    };
    auto json = [](std::string text) {
        return [text](const std::string& folder) {
            writeText(folder + "/in.json", text);
            return folder + "/in.json";
        };
    };
    // The last member is a part of the expected refusal, not all of it. The tiny amounts are
    // subnormal doubles, below about 2.2e-308, and are refused by value; 1e400 is too large for a
    // double, so it already fails in the parser, as its message shows. A tutoFlg of 9 is past its
    // range of 0 to 7, and the 300-byte id is past its 256.
    const Case cases[] = {
        {"text for a number", json(R"({"initFlg":1,"money":"lots"})"), "money: holds text, not a number"},
        {"a fraction for a count", json(R"({"initFlg":1,"tapCount":1.5})"), "tapCount: is 1.5, not a whole number"},
        {"a step past the last", json(R"({"initFlg":1,"tutoFlg":9})"), "tutoFlg: is 9, not a whole number from 0 to 7"},
        {"a short list", json(R"({"initFlg":1,"souchiNumArray":[1,2]})"), "souchiNumArray: holds a list of 2, not a list of 13 integers"},
        {"a flag of 2", json(R"({"initFlg":1,"floorOpenFlgArray":[0,0,0,0,0,0,0,0,0,0,0,0,2]})"), "floorOpenFlgArray: item 12 is the number 2"},
        {"a key of no record", json(R"({"initFlg":1,"monye":5})"), "monye: is no key of the save record"},
        {"no initFlg", json(R"({"money":5})"), "initFlg: is missing"},
        {"a list", json(R"([1,2])"), "not a record"},
        {"no JSON", json("{not json"), "not JSON"},
        {"a tiny amount", json(R"({"initFlg":1,"money":1e-320})"), "money: is 1e-320, nearer to 0 than any amount the game makes"},
        {"a negative tiny amount", json(R"({"initFlg":1,"feverTotalMoney":-4.9e-324})"), "feverTotalMoney: is -"},
        {"an amount beyond any double", json(R"({"initFlg":1,"money":1e400})"), "not JSON (number overflow parsing '1e400')"},
        {"a key given twice", json(R"({"initFlg":1,"money":5,"money":6})"), "money: is given 2 times"},
        {"a long id", json(R"({"initFlg":1,"unic_id":")" + std::string(300, 'x') + "\"}"), "unic_id: is text of 300 bytes, more than 256"},
        {"lists nested past any record", json(R"({"initFlg":1,"souchiNumArray":[[[[[[[[[[[[1]]]]]]]]]]]]})"), "deeper than 8 levels"},
        {"a control character in a key", json("{\"initFlg\":1,\"a\\u0001b\":5}"), "a\\x01b: is no key"},
        {"80,000 bad keys", json(manyBadKeys), "bad0: is no key of the save record; bad1:"},
        {"a file of 2 MiB",
         [](const std::string& folder) {
             // The id is also far over its 256 bytes, but the refusal must speak of the file's
             // size, which comes before any check of the contents.
             writeText(folder + "/big.json", "{\"initFlg\":1,\"unic_id\":\"" + std::string(2 << 20, 'x') + "\"}");
             return folder + "/big.json";
         },
         "bytes, larger than a record's file can be"},
        {"an endless device", [](const std::string&) { return std::string("/dev/zero"); }, "is not a plain file"},
        {"a pipe nobody writes to",
         [](const std::string& folder) {
             // Opening such a pipe for reading in the ordinary way waits until somebody opens it
             // for writing, so the import must learn the file's type without blocking, or this
             // case would hang.
             mkfifo((folder + "/pipe").c_str(), 0600);
             return folder + "/pipe";
         },
         "is not a plain file"},
        {"a folder",
         [](const std::string& folder) {
             fs::create_directory(folder + "/sub");
             return folder + "/sub";
         },
         "is a folder"},
        {"no file", [](const std::string& folder) { return folder + "/missing.json"; }, "cannot be read: No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, files;
        makePlayedRecord(dir.path());
        // Taken after the store has closed and with nothing but the case's own input made in
        // between, so only the import can account for a difference.
        const std::string before = recordBytes(dir.path());
        const std::string file = c.make(files.path());
        RecordingNotices notices;
        testing::internal::CaptureStdout();
        EXPECT_EQ(RecordTransfer::importFrom(dir.path(), file, false, notices), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing is said to be done";
        ASSERT_EQ(notices.all().size(), 1u) << notices.printed();
        const Notice refused = notices.first(RecordNotice::importRefused);
        EXPECT_EQ(refused.subject, file);
        EXPECT_NE(refused.text.find(c.said), std::string::npos) << refused.text;
        EXPECT_LT(refused.text.size(), 1000u) << "a refusal is a line, not the file";
        // A bare comparison, since EXPECT_EQ would print both database files on a failure.
        EXPECT_TRUE(recordBytes(dir.path()) == before) << "the record is unchanged";
        EXPECT_EQ(backupsOfKind(dir.path(), "import"), 0u);
    }
}

TEST(RecordTransfer, ARefusalNamesTheFirstFewProblemsAndCountsTheRest) {
    std::string text = "{\"initFlg\":1";
    // Twelve unknown keys and a text for money make 13 problems: five are named and 13 - 5 = 8 are
    // counted. Sorting is by text, so k10 and k11 come before k2.
    for (int i = 0; i < 12; ++i) text += ",\"k" + std::to_string(i) + "\":0";
    text += ",\"money\":\"x\"}";
    auto values = RecordTransfer::fromJson(text);
    ASSERT_FALSE(values);
    // The keys in the file's order after the object's own sorting: k0, k1, k10, k11, k2, ...
    EXPECT_EQ(values.error(),
              "k0: is no key of the save record; k1: is no key of the save record; k10: is no key of the save record; "
              "k11: is no key of the save record; k2: is no key of the save record; and 8 more");
    // 2.2250738585072014e-308 is the smallest normal double, the last amount on the good side of
    // the limit, and -0.0 counts as zero in spite of its sign.
    EXPECT_TRUE(RecordTransfer::fromJson(R"({"initFlg":1,"money":0,"feverTotalMoney":-0.0,"lastTime":2.2250738585072014e-308})"))
        << "zero and the smallest normal amounts are the game's";
}

TEST(RecordTransfer, ImportAndRestoreRefuseWhileAGameHoldsTheRecordAndExportStillReads) {
    TempDir dir, files;
    makePlayedRecord(dir.path());
    const std::string good = files.file("good.json");
    writeText(good, R"({"initFlg":1,"money":99})");
    std::string startCopy;
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");  // takes a start copy
    }
    for (const auto& b : StoreBackups(dir.file("pelmo.db")).list())
        if (b.kind == "start") startCopy = b.name;
    ASSERT_FALSE(startCopy.empty());

    // The test itself plays the running game by holding its lock; the label given here, the game,
    // is what the refusal quotes.
    RecordLock game = RecordLock::take(dir.path(), "pelmo", "the game", false);
    ASSERT_TRUE(game.held());
    // Read after the open above, which takes a copy and may touch the files, and compared before
    // recordJson opens the store again.
    const std::string before = recordBytes(dir.path());
    RecordingNotices notices;
    EXPECT_EQ(RecordTransfer::importFrom(dir.path(), good, false, notices), 1);
    EXPECT_EQ(RecordTransfer::restore(dir.path(), startCopy, notices), 1);
    EXPECT_EQ(notices.count(RecordNotice::recordInUse), 2u) << notices.printed();
    EXPECT_NE(notices.first(RecordNotice::recordInUse).text.find("the game is already running on the save folder " + dir.path()),
              std::string::npos)
        << notices.printed();
    EXPECT_TRUE(recordBytes(dir.path()) == before) << "the game's record is left to the game";
    testing::internal::CaptureStdout();
    EXPECT_EQ(RecordTransfer::exportTo(dir.path(), files.file("out.json"), notices), 0) << notices.printed();
    EXPECT_EQ(RecordTransfer::listBackups(dir.path(), notices), 0) << notices.printed();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(files.file("out.json")), recordJson(dir.path()) + "\n");

    game.release();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RecordTransfer::importFrom(dir.path(), good, false, notices), 0) << notices.printed();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(recordJson(dir.path()).find("\"money\":99"), std::string::npos);
}

// A job with nothing to read says so and fails, and makes neither a folder nor a record: a mistyped
// folder stays a mistake, not a new empty game.
TEST(RecordTransfer, JobsWithNothingToReadFailAndMakeNothing) {
    TempDir parent, files;
    const std::string json = files.file("in.json");
    writeText(json, R"({"initFlg":1,"money":7})");
    struct Job {
        const char* name;
        std::function<int(const std::string& dir, NoticeSink& notices)> run;
    };
    const Job jobs[] = {
        {"export", [&](const std::string& dir, NoticeSink& n) { return RecordTransfer::exportTo(dir, files.file("out.json"), n); }},
        {"backups", [&](const std::string& dir, NoticeSink& n) { return RecordTransfer::listBackups(dir, n); }},
        {"restore", [&](const std::string& dir, NoticeSink& n) { return RecordTransfer::restore(dir, "pelmo-20260101-000000-000-start.db", n); }},
        {"import into a mistyped folder", [&](const std::string& dir, NoticeSink& n) { return RecordTransfer::importFrom(dir, json, false, n); }},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const std::string missing = parent.file("mistyped");
        RecordingNotices notices;
        testing::internal::CaptureStdout();
        EXPECT_EQ(job.run(missing, notices), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(fs::exists(missing));
        // The sum is used because a restore may report either the missing record or the missing
        // backup; exactly one notice of the two kinds must come.
        EXPECT_EQ(notices.count(RecordNotice::nothingToRead) + notices.count(RecordNotice::noSuchBackup), 1u) << notices.printed();
        EXPECT_FALSE(fs::exists(files.file("out.json")));

        // The import brings its own data, so a folder without a record does not leave it with
        // nothing to read. The other three jobs go on to a folder that exists but is empty.
        if (std::string(job.name).rfind("import", 0) == 0) continue;
        TempDir empty;
        notices.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(job.run(empty.path(), notices), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(fs::is_empty(empty.path())) << "nothing is made in a folder without a record";
        EXPECT_EQ(notices.all().size(), 1u) << notices.printed();
    }

    // A record that holds nothing has nothing to export either.
    TempDir hollow;
    // Opening and closing at once leaves a record without a single key, unlike the empty folder
    // above, which has no record at all.
    SqliteStore::open(hollow.path(), "pelmo").reset();
    RecordingNotices notices;
    EXPECT_EQ(RecordTransfer::exportTo(hollow.path(), files.file("out.json"), notices), 1);
    EXPECT_EQ(notices.count(RecordNotice::nothingToRead), 1u) << notices.printed();
    EXPECT_FALSE(fs::exists(files.file("out.json")));

    // The default folder of a computer that never ran the game is made for an import.
    testing::internal::CaptureStdout();
    // With true the import makes the missing folder, here two levels at once, new and pelmo.
    EXPECT_EQ(RecordTransfer::importFrom(parent.file("new/pelmo"), json, true, notices), 0) << notices.printed();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(recordJson(parent.file("new/pelmo")).find("\"money\":7"), std::string::npos);
}

// An export goes to a file beside the target and is renamed over it once whole and synced: a disk
// that refuses the writing (here a file size limit of 0) leaves the earlier export as it was.
TEST(RecordTransfer, AnExportThatCannotBeWrittenLeavesTheEarlierOneWhole) {
    TempDir dir, files;
    makePlayedRecord(dir.path());
    const std::string target = files.file("record.json");
    writeText(target, "the earlier export\n");
    chmod(target.c_str(), 0640);
    // The limit is set in a child process, for otherwise it would hold for the rest of the test
    // program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit sends SIGXFSZ, which by default ends the process; ignored, the
        // write fails with an error that the export can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        RecordingNotices notices;
        const int code = RecordTransfer::exportTo(dir.path(), target, notices);
        // The child's notices are out of the parent's reach, so the verdict travels as the exit
        // code: 0 when the export failed with one notice, 3 otherwise. _exit leaves at once,
        // without the exit handlers and buffered output the child inherited from the parent.
        _exit(code == 1 && notices.count(RecordNotice::exportFailed) == 1 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the export failed and said so";
    EXPECT_EQ(readText(target), "the earlier export\n");
    std::vector<std::string> names;
    // The list of names catches a leftover file beside the target, which a look at the target
    // alone would miss.
    for (const auto& e : fs::directory_iterator(files.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"record.json"}) << "no half file is left";

    // Written at last, it keeps the file's mode; through a link, the link stays.
    RecordingNotices notices;
    testing::internal::CaptureStdout();
    ASSERT_EQ(RecordTransfer::exportTo(dir.path(), target, notices), 0) << notices.printed();
    fs::create_symlink(target, files.file("link.json"));
    // A rename over the link's own path would replace the link by a plain file, so the export has
    // to follow it first and rename over the file it points to.
    ASSERT_EQ(RecordTransfer::exportTo(dir.path(), files.file("link.json"), notices), 0) << notices.printed();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(target), recordJson(dir.path()) + "\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(files.file("link.json"))));
    struct stat st{};
    // The renamed file is a new one, so it has 0640 only if the mode was carried over from the
    // file it replaced.
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Only a plain file is written over.
    EXPECT_EQ(RecordTransfer::exportTo(dir.path(), files.path(), notices), 1);
    EXPECT_EQ(notices.count(RecordNotice::exportFailed), 1u) << notices.printed();
    EXPECT_TRUE(fs::is_directory(files.path()));
}

TEST(RecordTransfer, ARestorePutsTheBackupBackAndKeepsTheRecordBeforeIt) {
    TempDir dir;
    makePlayedRecord(dir.path());
    const std::string played = recordJson(dir.path());  // this open took a start copy
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");
        store->set("money", 1.0);
        ASSERT_TRUE(store->flush());
    }
    std::string startCopy;
    // Takes the first start copy listed. Whichever it is, it holds 1234.5, since a copy is taken
    // at the opening and money becomes 1.0 only after that.
    for (const auto& b : StoreBackups(dir.file("pelmo.db")).list())
        if (b.kind == "start" && startCopy.empty()) startCopy = b.name;
    ASSERT_FALSE(startCopy.empty());

    RecordingNotices notices;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RecordTransfer::listBackups(dir.path(), notices), 0);
    std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_NE(listing.find(startCopy), std::string::npos) << listing;
    // The amount comes from the backup: the record itself holds 1.0 by now.
    EXPECT_NE(listing.find("1,235 pieces"), std::string::npos) << listing;

    testing::internal::CaptureStdout();
    EXPECT_EQ(RecordTransfer::restore(dir.path(), "no-such.db", notices), 1);
    EXPECT_EQ(RecordTransfer::restore(dir.path(), startCopy, notices), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(notices.all().size(), 1u) << notices.printed();
    EXPECT_EQ(notices.first(RecordNotice::noSuchBackup).subject, "no-such.db");
    EXPECT_EQ(recordJson(dir.path()), played);
    // The failed restore must take no backup, so the one counted here is that of the successful
    // restore.
    EXPECT_EQ(backupsOfKind(dir.path(), "restore"), 1u);
}

}  // namespace
}  // namespace pelmo
