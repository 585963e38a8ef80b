/*
 * Checks the in-memory store that keeps current values apart from those a successful flush has
 * committed. Edits touch only the current side until flush carries them over, and a refused flush
 * leaves the committed side and the pending edits as they were.
 */
#include "platform/store/MemoryStore.h"

#include <gtest/gtest.h>

namespace pelmo {
namespace {

TEST(MemoryStore, SeparatesCurrentValuesFromFlushedOnes) {
    MemoryStore store;
    store.set("money", 10.0);
    store.set("floors", IntArray{1, 0});
    EXPECT_TRUE(store.hasUnflushedChanges());
    EXPECT_EQ(store.get("money"), StoreValue(10.0));
    EXPECT_FALSE(store.flushedValue("money"));

    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.flushCount(), 1);
    EXPECT_FALSE(store.hasUnflushedChanges());
    store.set("money", 20.0);
    store.remove("floors");
    store.remove("never-there");
    EXPECT_EQ(store.keys(), std::vector<std::string>{"money"});
    EXPECT_EQ(store.flushedValue("money"), StoreValue(10.0));
    EXPECT_EQ(store.flushedValue("floors"), StoreValue(IntArray{1, 0}));

    store.refuseFlushes(true);
    EXPECT_FALSE(store.flush());
    // A refused flush is counted apart and does not raise this count.
    EXPECT_EQ(store.flushCount(), 1);
    EXPECT_EQ(store.refusedFlushCount(), 1);
    EXPECT_TRUE(store.hasUnflushedChanges());
    EXPECT_EQ(store.flushedValue("money"), StoreValue(10.0));

    store.refuseFlushes(false);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.flushCount(), 2);
    EXPECT_EQ(store.flushedValue("money"), StoreValue(20.0));
    // The removal from before the refusal was still pending and is committed by this flush.
    EXPECT_FALSE(store.flushedValue("floors"));
    store.checkpoint();
    EXPECT_EQ(store.checkpointCount(), 1);
}

TEST(MemoryStore, RemovingAnAbsentKeyIsNoChange) {
    MemoryStore store;
    store.remove("nothing");
    EXPECT_FALSE(store.hasUnflushedChanges());
}

}  // namespace
}  // namespace pelmo
