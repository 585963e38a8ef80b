/*
 * Starts a whole game on a record with one impossible value, then reads both the repair backup and
 * the live database to see the old value in one and the mended value in the other.
 */
#include <gtest/gtest.h>

#include "platform/store/SqliteStore.h"
#include "platform/store/StoreBackups.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

TEST(RecordRepair, TheDamagedOriginalIsKeptAsABackupBeforeTheMendedValueReplacesIt) {
    test::Progress p;
    // The list has its full 13 entries, so the -5 at index 1 is the one thing to mend.
    p.souchi = IntArray{20, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    testing::internal::CaptureStderr();
    test::GameHarness h(p.options());
    h.frames(30);
    h.exit();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(h.main().repairs.empty()) << err;

    std::string repairCopy;
    // There is no break, so the last repair copy listed is the one examined.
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

}  // namespace
}  // namespace pelmo
