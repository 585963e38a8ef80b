/*
 * Takes a save record through its JSON form and through the backups, using databases in temporary
 * directories. An export followed by an import must give the same record with the same types, a
 * refused import must leave the database as it was, and a restore must bring back an earlier copy.
 * The text from recordJson is the yardstick for whether a record changed. Opening a store can
 * itself take a start copy, so backups are counted by kind and not in total.
 */
#include "app/RecordTransfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/TempDir.h"

namespace pelmo {
namespace {

using test::TempDir;

// A file that cannot be opened gives empty text, which then shows up as a failed comparison in the
// test.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    // The stream is a temporary, so the text is written out and the file closed by the end of this
    // statement, before an import reads it.
    std::ofstream(path, std::ios::trunc) << text;
}

// A record as a player's would be after some play: every kind of value the schema knows.
void makePlayedRecord(const std::string& dir) {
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
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(store->flush());
}

std::string recordJson(const std::string& dir) {
    // GoogleTest allows one stderr capture at a time, so recordJson must not be called between a
    // test's own CaptureStderr and GetCapturedStderr.
    testing::internal::CaptureStderr();
    auto store = SqliteStore::open(dir, "pelmo");
    testing::internal::GetCapturedStderr();
    return RecordTransfer::toJson(*store);
}

std::size_t backupsOfKind(const std::string& dir, const std::string& kind) {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& b : StoreBackups(dir + "/pelmo.db").list()) n += b.kind == kind;
    return n;
}

TEST(RecordTransfer, ExportThenImportGivesTheSameRecordAndKeepsTheOldOneAsABackup) {
    TempDir from, to, files;
    makePlayedRecord(from.path());
    {
        // The inner block closes this store before importFrom opens the same directory.
        // newsOpenFlg is absent from the exported record, so it tells replacing the old record
        // apart from merging into it.
        auto other = SqliteStore::open(to.path(), "pelmo");
        other->set("initFlg", std::int32_t{1});
        other->set("money", 5.0);
        other->set("newsOpenFlg", std::int32_t{0});
        ASSERT_TRUE(other->flush());
    }
    const std::string file = files.file("record.json");
    testing::internal::CaptureStdout();
    ASSERT_EQ(RecordTransfer::exportTo(from.path(), file), 0);
    ASSERT_EQ(RecordTransfer::importFrom(to.path(), file), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(readText(file), recordJson(from.path()) + "\n");
    EXPECT_EQ(recordJson(to.path()), recordJson(from.path())) << "the key the old record had alone is gone too";
    // The money is 1234.5, and a half rounds up in the piece format.
    EXPECT_NE(out.find("1,235 pieces"), std::string::npos) << out;
    EXPECT_EQ(backupsOfKind(to.path(), "import"), 1u);

    // The integer keys come back as integers, not as the numbers JSON wrote them as.
    auto store = SqliteStore::open(to.path(), "pelmo");
    EXPECT_EQ(store->get("tapCount"), StoreValue(std::int32_t{321}));
    EXPECT_EQ(store->get("money"), StoreValue(1234.5));
}

TEST(RecordTransfer, AnImportWithABadValueWritesNothingAndNamesTheKey) {
    struct Case {
        const char* json;
        const char* said;
    };
    // Apart from the last three, each text has a good initFlg and one bad entry, so the message
    // can come from that entry alone. Import is stricter than loading: tutoFlg 9 is refused here,
    // while loadSaveData takes a stored 12 as 7. Item numbers count from 0, so item 12 is the last
    // of 13.
    const Case cases[] = {
        {R"({"initFlg":1,"money":"lots"})", "money: holds text, not a number"},
        {R"({"initFlg":1,"tapCount":1.5})", "tapCount: is 1.5, not a whole number"},
        {R"({"initFlg":1,"tutoFlg":9})", "tutoFlg: is 9, not a whole number from 0 to 7"},
        {R"({"initFlg":1,"souchiNumArray":[1,2]})", "souchiNumArray: holds a list of 2, not a list of 13 integers"},
        {R"({"initFlg":1,"floorOpenFlgArray":[0,0,0,0,0,0,0,0,0,0,0,0,2]})", "floorOpenFlgArray: item 12 is the number 2"},
        {R"({"initFlg":1,"monye":5})", "monye: is no key of the save record"},
        {R"({"money":5})", "initFlg: is missing"},
        {R"([1,2])", "not a record"},
        {"{not json", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TempDir dir, files;
        // A record must already be there, or an unwanted write would have nothing to spoil.
        makePlayedRecord(dir.path());
        const std::string before = recordJson(dir.path());
        writeText(files.file("in.json"), c.json);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RecordTransfer::importFrom(dir.path(), files.file("in.json")), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
        EXPECT_EQ(recordJson(dir.path()), before);
        // The values are checked before a backup is taken, so a refusal leaves no import copy
        // behind.
        EXPECT_EQ(backupsOfKind(dir.path(), "import"), 0u);
    }
}

TEST(RecordTransfer, ARestorePutsTheBackupBackAndKeepsTheRecordBeforeIt) {
    TempDir dir;
    makePlayedRecord(dir.path());
    const std::string played = recordJson(dir.path());  // this open took a start copy
    {
        auto store = SqliteStore::open(dir.path(), "pelmo");
        // The new amount sets the live record apart from the start copy; without it the restore
        // could do nothing and still pass.
        store->set("money", 1.0);
        ASSERT_TRUE(store->flush());
    }
    std::string startCopy;
    // The first start copy listed is kept; later ones are passed over once startCopy is set.
    for (const auto& b : StoreBackups(dir.file("pelmo.db")).list())
        if (b.kind == "start" && startCopy.empty()) startCopy = b.name;
    ASSERT_FALSE(startCopy.empty());

    testing::internal::CaptureStdout();
    EXPECT_EQ(RecordTransfer::listBackups(dir.path()), 0);
    std::string listing = testing::internal::GetCapturedStdout();
    EXPECT_NE(listing.find(startCopy), std::string::npos) << listing;
    // The amount shown is that of the backup, 1234.5 rounded up, and not the 1 now in the live
    // record.
    EXPECT_NE(listing.find("1,235 pieces"), std::string::npos) << listing;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The unknown name goes first, so the count of one restore backup at the end also shows that
    // the failed attempt left none.
    EXPECT_EQ(RecordTransfer::restore(dir.path(), "no-such.db"), 1);
    EXPECT_EQ(RecordTransfer::restore(dir.path(), startCopy), 0);
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no backup named no-such.db"), std::string::npos) << err;
    EXPECT_EQ(recordJson(dir.path()), played);
    EXPECT_EQ(backupsOfKind(dir.path(), "restore"), 1u);
}

}  // namespace
}  // namespace pelmo
