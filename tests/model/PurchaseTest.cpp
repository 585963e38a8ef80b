// The player's purchases and taps as the model carries them out, on a record in memory: what each
// one refuses and why, what it takes and sets off, and that it reaches the record in one flush.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "model/MainState.h"
#include "platform/core/Clock.h"
#include "platform/store/MemoryStore.h"
#include "support/GameTables.h"

namespace pelmo {
namespace {

using Refusal = Purchase::Refusal;

// The wall-clock time a game starts at, in milliseconds. It is fixed so that no result depends on
// when the tests run.
constexpr double START_MS = 1700000000000.0;

// A game past its first start, on a record of its own.
struct Game {
    // Loading from the empty store makes the starting record, which is flushed in the process. The
    // baseline is therefore taken after it, and flushes() counts from there.
    Game() {
        state.loadSaveData();
        flushesBefore = store.flushCount();
    }
    // Flushes since the set-up, and whether anything was left unwritten.
    int flushes() const { return store.flushCount() - flushesBefore; }

    // The order of these members matters: state takes the store and the clock in its constructor,
    // so both must be declared above it, and they are then destroyed after it.
    MemoryStore store;
    VirtualClock clock{START_MS};
    MainState state{store, clock, test::gamePro()};
    int flushesBefore = 0;
};

// Writing straight into the arrays recomputes nothing, so a test that sets devices or items by
// hand calls this before it reads a rate. The floors are brought up to date before the total.
void rate(MainState& s) {
    for (std::int32_t f = 0; f < MainState::FLOOR_NUM_MAX; ++f) s.culcFloorMps(f);
    s.culcMps();
}

// What a bought purchase leaves in the record: the pieces and the arrays as they stand now.
void expectFlushed(const Game& g, const std::string& what) {
    // One flush exactly: none would lose the purchase if the game were closed, and two would leave
    // a moment in which storage holds only part of it.
    EXPECT_EQ(g.flushes(), 1) << what;
    EXPECT_FALSE(g.store.hasUnflushedChanges()) << what;
    EXPECT_EQ(g.store.flushedValue("money"), StoreValue(g.state.money)) << what;
    // The loop shows that storage has caught up with the record. The comparisons after it hold
    // storage against the model's own arrays, so they also catch a change made in memory that
    // never reached the record.
    for (const char* key : {"souchiNumArray", "floorOpenFlgArray", "floorItemCheckFlgArray"})
        EXPECT_EQ(g.store.flushedValue(key), g.store.get(key)) << what << ": " << key;
    EXPECT_EQ(g.store.flushedValue("souchiNumArray"), StoreValue(*g.state.souchiNumArray)) << what;
    EXPECT_EQ(g.store.flushedValue("floorItemBuyFlgArray"), StoreValue(*g.state.floorItemBuyFlgArray)) << what;
    EXPECT_EQ(g.store.flushedValue("mainItemBuyFlgArray"), StoreValue(*g.state.mainItemBuyFlgArray)) << what;
}

// The price follows from the count before the purchase and the unlock from the count after it:
// with 19 devices held, the one bought is the twentieth, and item 1 unlocks.
TEST(Purchases, ADeviceIsPricedByTheCountBeforeAndUnlocksAtMostOneItem) {
    // This is compared bit for bit. The exact decimal product is 201.13571875, so the literal pins
    // the rounding that repeated multiplication leaves, and a price reached by another sequence of
    // operations could miss it in the last digits.
    const double sixthOfFloor1 = 201.1357187499999;  // 100 × 1.15, five times in a row
    struct Case {
        const char* what;
        std::int32_t floor, devices, open;
        IntArray check;
        double money;
        Refusal refusal;
        // Where this is 0, the expected price is the one worked out in the loop, which is itself 0
        // for a full floor or one that does not exist.
        double price;
        bool opened;
        std::int32_t devicesAfter, unlocked;
        // A negative amount stands for the money held less the price, for rows whose price is not
        // spelled out.
        double moneyAfter;
    } cases[] = {
        {"a closed floor's first device, at exactly its price", 0, 0, 0, {0, 0, 0}, 15, Refusal::None, 15, true, 1, 0, 0},
        {"a piece short of the first device", 0, 0, 0, {0, 0, 0}, 14.99, Refusal::Short, 15, false, 0, -1, 14.99},
        {"the sixth device of an open floor", 1, 5, 1, {2, 0, 0}, 1000, Refusal::None, sixthOfFloor1, false, 6, -1, 1000 - sixthOfFloor1},
        {"the twentieth device unlocks the second item", 2, 19, 1, {2, 0, 0}, 1e9, Refusal::None, 0, false, 20, 1, -1},
        {"the hundredth unlocks only the lowest item still locked", 0, 99, 1, {0, 0, 0}, 1e9, Refusal::None, 0, false, 100, 0, -1},
        {"the hundredth unlocks the third item", 0, 99, 1, {2, 2, 0}, 1e9, Refusal::None, 0, false, 100, 2, -1},
        {"a floor at the largest count the record holds",
         3,
         MainState::SOUCHI_NUM_MAX,
         1,
         {2, 2, 2},
         DBL_MAX,
         Refusal::Full,
         0,
         false,
         MainState::SOUCHI_NUM_MAX,
         -1,
         DBL_MAX},
        {"no floor 13", 13, 0, 0, {0, 0, 0}, 1e9, Refusal::NoSuchItem, 0, false, 0, -1, 1e9},
        {"no floor -1", -1, 0, 0, {0, 0, 0}, 1e9, Refusal::NoSuchItem, 0, false, 0, -1, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        MainState& s = g.state;
        // Floors 13 and -1 are here to be refused by the model, so the test itself must not index
        // the arrays with them.
        const bool onTable = GamePro::isFloor(c.floor);
        if (onTable) {
            (*s.souchiNumArray)[c.floor] = c.devices;
            (*s.floorOpenFlgArray)[c.floor] = c.open;
            (*s.floorItemCheckFlgArray)[c.floor] = c.check;
        }
        s.money = c.money;
        rate(s);
        // No price is asked for at the largest count, as there is no next device to sell; the
        // expected price of that refusal is 0.
        const double price = onTable && c.devices < MainState::SOUCHI_NUM_MAX ? s.gamePro.getSouchiPrice(c.floor, c.devices) : 0;
        // A copy of the table, not of the pointer: the purchase changes the shared table in place,
        // and the old flags are needed for comparison afterwards.
        const IntTable checkBefore = *s.floorItemCheckFlgArray;
        const double mpsBefore = s.mps;
        // Settles whatever the set-up left pending and restarts the count, so that the checks
        // below see nothing but the purchase.
        g.store.flush();
        g.flushesBefore = g.store.flushCount();

        const Purchase p = s.buyDevice(c.floor);

        EXPECT_EQ(p.refusal, c.refusal);
        EXPECT_EQ(p.bought(), c.refusal == Refusal::None);
        // A refusal for lack of money still names its price: 15 for the player who holds 14.99.
        EXPECT_EQ(p.price, c.price > 0 ? c.price : price);
        EXPECT_EQ(p.openedFloor, c.opened);
        EXPECT_EQ(p.devices, c.devicesAfter);
        EXPECT_EQ(p.unlockedItem, c.unlocked);
        EXPECT_EQ(s.money, c.moneyAfter >= 0 ? c.moneyAfter : c.money - price);
        if (!p.bought()) {
            EXPECT_EQ(g.flushes(), 0);
            EXPECT_FALSE(g.store.hasUnflushedChanges()) << "a refusal writes nothing";
            EXPECT_EQ(*s.floorItemCheckFlgArray, checkBefore);
            EXPECT_EQ(s.mps, mpsBefore);
            if (onTable) {
                EXPECT_EQ((*s.souchiNumArray)[c.floor], c.devices);
            }
            continue;
        }
        EXPECT_EQ((*s.souchiNumArray)[c.floor], c.devicesAfter);
        EXPECT_EQ((*s.floorOpenFlgArray)[c.floor], 1);
        // The expected table is the old one with at most a single cell raised to 1, so a second
        // item unlocked by the same purchase would fail here, as would a flag changed on another
        // floor.
        IntTable checkAfter = checkBefore;
        if (c.unlocked >= 0) checkAfter[c.floor][c.unlocked] = 1;
        EXPECT_EQ(*s.floorItemCheckFlgArray, checkAfter);
        // Only this floor has devices and no item is bought, so the total is the base rate plus
        // one product. Six devices at 0.5 on floor 1 give 0.6 + 3 = 3.6.
        EXPECT_DOUBLE_EQ(s.mps, MainState::MAIN_MPS + s.gamePro.SOUCHI_MPS_ARRAY[c.floor] * c.devicesAfter);
        expectFlushed(g, c.what);
    }
}

// The rows also fix which refusal is reported: an item on a closed floor is Unavailable even with
// money to spare and a threshold of 0.
TEST(Purchases, AFloorItemIsSoldOnlyOnAnOpenFloorOnceUnlocked) {
    struct Case {
        const char* what;
        std::int32_t floor, item, devices;
        IntArray bought;
        double shortBy;  // pieces held below the price (negative: to spare)
        Refusal refusal;
    } cases[] = {
        {"the first item of an open floor", 0, 0, 10, {0, 0, 0}, -1, Refusal::None},
        {"at exactly its price", 4, 2, 100, {1, 1, 0}, 0, Refusal::None},
        {"bought already", 0, 0, 10, {1, 0, 0}, -1, Refusal::Bought},
        {"on a floor not open yet, though its threshold is 0", 5, 0, 0, {0, 0, 0}, -1, Refusal::Unavailable},
        {"locked below its threshold of 20", 0, 1, 19, {1, 0, 0}, -1, Refusal::Locked},
        {"a piece short", 0, 1, 20, {1, 0, 0}, 1, Refusal::Short},
        {"no floor 13", 13, 0, 0, {0, 0, 0}, -1, Refusal::NoSuchItem},
        {"no item 3", 0, 3, 10, {0, 0, 0}, -1, Refusal::NoSuchItem},
        {"no item -1", 0, -1, 10, {0, 0, 0}, -1, Refusal::NoSuchItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        MainState& s = g.state;
        // Both indexes must be valid before a price is looked up. Item 3 on floor 0 has no price,
        // though its floor exists.
        const bool onTable = GamePro::isFloor(c.floor) && GamePro::isFloorItem(c.item);
        const double price = onTable ? s.gamePro.getFloorItemPrice(c.floor, c.item) : 0;
        if (GamePro::isFloor(c.floor)) {
            (*s.souchiNumArray)[c.floor] = c.devices;
            (*s.floorOpenFlgArray)[c.floor] = c.devices > 0 ? 1 : 0;
            (*s.floorItemBuyFlgArray)[c.floor] = c.bought;
        }
        // With shortBy at -1 the player holds the price plus 1,000,001, at 0 exactly the price,
        // and at 1 one piece less than it.
        s.money = price - c.shortBy + (c.shortBy < 0 ? 1e6 : 0);
        rate(s);
        // Read after rate(), since the later check multiplies this figure by the item's factor.
        const double moneyBefore = s.money, rateBefore = GamePro::isFloor(c.floor) ? (*s.floorMpsArray)[c.floor] : 0;
        g.store.flush();
        g.flushesBefore = g.store.flushCount();

        const Purchase p = s.buyFloorItem(c.floor, c.item);

        EXPECT_EQ(p.refusal, c.refusal);
        EXPECT_EQ(p.price, price);
        if (!p.bought()) {
            EXPECT_EQ(s.money, moneyBefore);
            EXPECT_EQ(g.flushes(), 0);
            EXPECT_FALSE(g.store.hasUnflushedChanges());
            // The test is for the floor alone, not onTable: with item 3 on floor 0 the purchase is
            // refused, but the floor's flags exist and must be unchanged.
            if (GamePro::isFloor(c.floor)) {
                EXPECT_EQ((*s.floorItemBuyFlgArray)[c.floor], c.bought);
            }
            continue;
        }
        EXPECT_DOUBLE_EQ(s.money, moneyBefore - price);
        EXPECT_EQ((*s.floorItemBuyFlgArray)[c.floor][c.item], 1);
        // Ten devices at 0.1 on floor 0 make 1 a second, and the first item, with a factor of 2,
        // makes it 2. A purchase that left the rate to a later recomputation would still show 1.
        EXPECT_DOUBLE_EQ((*s.floorMpsArray)[c.floor], rateBefore * s.gamePro.FLOOR_ITEM_MAGNI[c.item]) << "the rate follows at once";
        expectFlushed(g, c.what);
    }
}

// An item needs the one before it bought and its number of taps reached. The second item at 600
// taps is Unavailable until the first is bought, while the first at 99 taps is Locked.
TEST(Purchases, AMainItemNeedsItsPredecessorAndItsTaps) {
    struct Case {
        const char* what;
        std::int32_t item, taps;
        IntArray bought;
        double shortBy;
        Refusal refusal;
        // Checked for refusals too, where it is the value from before. The highest item bought
        // decides it: buying the third while the fourth is owned leaves 1,000,000.
        std::int32_t tapPiecesAfter;
    } cases[] = {
        {"the first at 100 taps", 0, 100, {0, 0, 0, 0}, -1, Refusal::None, 20},
        {"the first at 99 taps", 0, 99, {0, 0, 0, 0}, -1, Refusal::Locked, 1},
        {"the second before the first", 1, 600, {0, 0, 0, 0}, -1, Refusal::Unavailable, 1},
        {"the second after the first", 1, 600, {1, 0, 0, 0}, -1, Refusal::None, 400},
        {"the third at exactly its price, over a higher one", 2, 1200, {1, 1, 0, 1}, 0, Refusal::None, 1000000},
        {"bought already", 0, 100, {1, 0, 0, 0}, -1, Refusal::Bought, 20},
        {"a piece short", 0, 100, {0, 0, 0, 0}, 1, Refusal::Short, 1},
        {"no item 4", 4, 5000, {1, 1, 1, 1}, -1, Refusal::NoSuchItem, 1000000},
        {"no item -1", -1, 5000, {0, 0, 0, 0}, -1, Refusal::NoSuchItem, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        MainState& s = g.state;
        const double price = GamePro::isMainItem(c.item) ? s.gamePro.getMainItemPrice(c.item) : 0;
        s.tapCount = c.taps;
        *s.mainItemBuyFlgArray = c.bought;
        // The same scheme as for floor items, with ten million to spare: -1 gives the price plus
        // 10,000,001, and 1 gives one piece too few.
        s.money = price - c.shortBy + (c.shortBy < 0 ? 1e7 : 0);
        rate(s);
        const double moneyBefore = s.money, mpsBefore = s.mps;
        g.store.flush();
        g.flushesBefore = g.store.flushCount();

        const Purchase p = s.buyMainItem(c.item);

        EXPECT_EQ(p.refusal, c.refusal);
        EXPECT_EQ(p.price, price);
        EXPECT_EQ(s.tapPieces(), c.tapPiecesAfter);
        EXPECT_EQ(s.mps, mpsBefore) << "main items do not enter the rate";
        if (!p.bought()) {
            EXPECT_EQ(s.money, moneyBefore);
            EXPECT_EQ(*s.mainItemBuyFlgArray, c.bought);
            EXPECT_EQ(g.flushes(), 0);
            EXPECT_FALSE(g.store.hasUnflushedChanges());
            continue;
        }
        EXPECT_DOUBLE_EQ(s.money, moneyBefore - price);
        EXPECT_EQ((*s.mainItemBuyFlgArray)[c.item], 1);
        expectFlushed(g, c.what);
    }
}

// The tap is counted before the thresholds are looked at, so 99 taps held plus this one unlock the
// first item.
TEST(Purchases, ATapEarnsItsPiecesAndUnlocksAtMostOneMainItem) {
    struct Case {
        const char* what;
        std::int32_t tapsBefore;
        IntArray check;
        // The amount is handed to tap() and comes back unchanged. The 100th tap earns 20 here
        // although no main item has been bought.
        double pieces;
        std::int32_t unlocked;
    } cases[] = {
        {"the 99th tap", 98, {0, 0, 0, 0}, 1, -1},
        {"the 100th tap", 99, {0, 0, 0, 0}, 20, 0},
        {"the 500th with the first shown", 499, {2, 0, 0, 0}, 400, 1},
        {"the 2000th unlocks only the lowest still locked", 1999, {0, 0, 0, 0}, 1, 0},
        {"the 2000th with the others unlocked", 1999, {1, 2, 1, 0}, 1000000, 3},
        {"past every threshold", 5000, {2, 2, 2, 2}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        MainState& s = g.state;
        s.tapCount = c.tapsBefore;
        *s.mainItemCheckFlgArray = c.check;
        // Starting from 50 and not 0 shows that the three totals are added to and not overwritten.
        s.money = s.totalMakeMoney = s.tapMakeMoney = 50;
        g.store.flush();
        g.flushesBefore = g.store.flushCount();

        const Tap t = s.tap(c.pieces);

        EXPECT_EQ(t.pieces, c.pieces);
        EXPECT_EQ(t.unlockedItem, c.unlocked);
        EXPECT_EQ(s.tapCount, c.tapsBefore + 1);
        EXPECT_EQ(s.money, 50 + c.pieces);
        EXPECT_EQ(s.totalMakeMoney, 50 + c.pieces);
        EXPECT_EQ(s.tapMakeMoney, 50 + c.pieces);
        // Just one flag may rise, and to 1. At 2000 taps with nothing unlocked only the first item
        // does, and the others are left for later taps.
        IntArray checkAfter = c.check;
        if (c.unlocked >= 0) checkAfter[c.unlocked] = 1;
        EXPECT_EQ(*s.mainItemCheckFlgArray, checkAfter);
        // Only an unlock is flushed at once; the pieces wait for the periodic save.
        EXPECT_EQ(g.flushes(), c.unlocked >= 0 ? 1 : 0);
        if (c.unlocked >= 0) {
            EXPECT_EQ(g.store.flushedValue("mainItemCheckFlgArray"), StoreValue(checkAfter));
        }
    }
}

// A check flag of 0 is locked, 1 is unlocked and waiting to be shown, and 2 has been shown. Seeing
// the shop turns 1 into 2, except for a main item whose predecessor is not bought, which stays at
// 1.
TEST(Purchases, TheShopShowsWaitingItemsOnceAndAMainItemOnlyWhenReachable) {
    struct Case {
        const char* what;
        IntArray floor0Check;
        IntArray mainCheck, mainBought;
        bool waits;
        std::vector<bool> floor0Seen, mainSeen;
        IntArray floor0After, mainAfter;
    } cases[] = {
        {"nothing waits", {2, 0, 0}, {2, 0, 0, 0}, {1, 0, 0, 0}, false, {0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0}, {2, 0, 0, 0}},
        {"a floor item waits", {2, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, true, {0, 1, 0}, {0, 0, 0, 0}, {2, 2, 0}, {0, 0, 0, 0}},
        {"the first main item waits", {0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, true, {0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}, {2, 0, 0, 0}},
        {"a main item out of reach waits on",
         {0, 0, 0},
         {2, 1, 0, 0},
         {0, 0, 0, 0},
         false,
         {0, 0, 0},
         {0, 0, 0, 0},
         {0, 0, 0},
         {2, 1, 0, 0}},
        {"the same once its predecessor is bought",
         {0, 0, 0},
         {2, 1, 0, 0},
         {1, 0, 0, 0},
         true,
         {0, 0, 0},
         {0, 1, 0, 0},
         {0, 0, 0},
         {2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        MainState& s = g.state;
        (*s.floorItemCheckFlgArray)[0] = c.floor0Check;
        *s.mainItemCheckFlgArray = c.mainCheck;
        *s.mainItemBuyFlgArray = c.mainBought;
        g.store.flush();
        g.flushesBefore = g.store.flushCount();

        // This has to be asked before seeNewItems(), which marks the waiting items as shown and so
        // changes the answer.
        EXPECT_EQ(s.itemWaitsInShop(), c.waits);
        const MainState::SeenItems seen = s.seeNewItems();

        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(seen.floorItems[0][i], c.floor0Seen[i]) << "floor item " << i;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(seen.mainItems[i], c.mainSeen[i]) << "main item " << i;
        EXPECT_EQ((*s.floorItemCheckFlgArray)[0], c.floor0After);
        EXPECT_EQ(*s.mainItemCheckFlgArray, c.mainAfter);
        // This holds for the item out of reach as well: its flag is still 1, but it does not count
        // as waiting until its predecessor is bought.
        EXPECT_FALSE(s.itemWaitsInShop()) << "shown once";
        // A visit that shows nothing new changes no flag and costs no flush.
        EXPECT_EQ(g.flushes(), c.waits ? 1 : 0);
    }
}

}  // namespace
}  // namespace pelmo
