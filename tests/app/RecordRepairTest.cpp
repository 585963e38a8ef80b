/*
 * Starts the game on records with one bad value and checks what is mended, what is told and what
 * is kept. The harness writes the record, plays a few frames and exits, after which the tests read
 * the database file and its backups directly. Order matters: the copies are taken before the
 * mended value is written, so both the damage and the last good value stay on disk.
 */
#include <gtest/gtest.h>

#include "platform/store/SqliteStore.h"
#include "platform/store/StoreFiles.h"
#include "platform/store/StoreBackups.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

TEST(RecordRepair, TheDamagedOriginalIsKeptAsABackupBeforeTheMendedValueReplacesIt) {
    test::Progress p;
    // Only the item at index 1 is wrong, a negative count in a list of the right length, so the
    // mending has one item to set to 0.
    p.souchi = IntArray{20, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    testing::internal::CaptureStderr();
    test::GameHarness h(p.options());
    h.frames(30);
    h.exit();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(h.main().state.repairs.empty()) << err;

    std::string repairCopy;
    for (const auto& b : StoreBackups(h.saveDir() + "/pelmo.db").list())
        if (b.kind == "repair") repairCopy = b.path;
    ASSERT_FALSE(repairCopy.empty()) << err;
    std::string error;
    auto kept = SqliteStore::readFile(repairCopy, error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->at("souchiNumArray"), StoreValue(p.souchi)) << "the copy holds the record as it was";
    auto now = SqliteStore::readFile(h.saveDir() + "/pelmo.db", error);
    ASSERT_TRUE(now) << error;
    EXPECT_EQ(std::get<IntArray>(now->at("souchiNumArray"))[1], 0) << "the record itself is mended";
}

// One unreadable value in an otherwise good record, as a crash, a disk or a hand can leave it: the
// game says so and plays on with the newest backup's good value, not with 0.
TEST(RecordRepair, AnUnreadableMoneyComesBackFromTheNewestBackupThatCanBeRead) {
    struct Case {
        const char* name;
        const char* sql;
    };
    // The three keep the row and spoil it in different ways: the tag stays a number over text, the
    // tag itself changes, or the value is of another type.
    const Case cases[] = {
        {"text under the number tag", "UPDATE kv SET value = 'garbage' WHERE key = 'money'"},
        {"text where a number belongs", "UPDATE kv SET tag = 'text', value = 'lots' WHERE key = 'money'"},
        {"a blob", "UPDATE kv SET value = x'00ff' WHERE key = 'money'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Progress p;
        p.money = 1234;
        p.tapCount = 40;
        testing::internal::CaptureStderr();
        test::GameHarness h(p.options());  // its start copy holds the 1234 pieces
        h.frames(30);
        h.exit();
        {
            // Scoped so that the raw connection is closed before the game opens the file again.
            RawDb raw(h.saveDir() + "/pelmo.db");
            raw.exec(c.sql);
        }
        // The search has to step past this newest copy, which has the same unreadable money, to
        // the first start's copy with 1234.
        h.restart();  // this start's copy holds the damage
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(h.main().state.money, 1234) << err;
        EXPECT_EQ(h.main().state.tapCount, 40) << "nothing else changes";
        bool named = false;
        for (const std::string& r : h.main().state.repairs) named = named || (r.find("money") != std::string::npos && r.find("backup pelmo-") != std::string::npos);
        EXPECT_TRUE(named) << "the key and the backup it came from are named: " << err;
        EXPECT_NE(err.find("money"), std::string::npos) << "and said on stderr: " << err;
        h.frames(30);
        h.exit();
        std::string error;
        auto now = SqliteStore::readFile(h.saveDir() + "/pelmo.db", error);
        ASSERT_TRUE(now) << error;
        ASSERT_TRUE(std::holds_alternative<double>(now->at("money"))) << "the record holds a number again";
        EXPECT_GE(std::get<double>(now->at("money")), 1234);
    }
}

}  // namespace
}  // namespace pelmo
