/*
 * Drives one MainState over a store in memory and a clock moved by hand, and checks its money,
 * rates, offline pay, fever timetable and saves. Each test starts from a freshly loaded state,
 * writes public fields to set up a situation, calls the method in question and reads the fields
 * and the store back. What was merely set and what a flush carried through are told apart, by get
 * and flushedValue.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "model/MainState.h"
#include "platform/core/Clock.h"
#include "platform/store/MemoryStore.h"
#include "support/GameTables.h"

namespace pelmo {
namespace {

constexpr double START_MS = 1700000000000.0;  // a wall clock in 2023, ms since 1970
constexpr double MINUTE_MS = 60000;

// A first-run game on an empty record.
class Economy : public ::testing::Test {
protected:
    Economy() { main.loadSaveData(); }

    // Flags are set but not cleared, so items bought in one call stay bought in the next for the
    // same floor. The floor's rate is worked out before the total, and a test can then read
    // either.
    void setFloor(int floor, std::int32_t devices, std::initializer_list<int> itemsBought = {}) {
        (*main.souchiNumArray)[floor] = devices;
        for (int i : itemsBought) (*main.floorItemBuyFlgArray)[floor][i] = 1;
        main.culcFloorMps(floor);
        main.culcMps();
    }

    // Declared before main, which works on both: members are built in this order and destroyed in
    // reverse, so main does not outlive them.
    MemoryStore store;
    VirtualClock clock{START_MS};
    MainState main{store, clock, test::gamePro()};
};

// Total and high mark move only when the amount is positive and the sum stays below DBL_MAX. Three
// quarters of DBL_MAX plus half of it gives DBL_MAX, with the total still 7. An amount lost to
// rounding still counts: money stays at DBL_MAX / 2 while the total goes from 5 to 6.
TEST_F(Economy, AddMoneySaturatesAndNeverGoesBelowZero) {
    struct Case {
        const char* what;
        double money, total, max;
        double amount;
        double wantMoney, wantTotal, wantMax;
    } cases[] = {
        {"plain add", 10, 10, 10, 5, 15, 15, 15},
        {"add below the old high", 10, 50, 80, 5, 15, 55, 80},
        {"subtract", 10, 10, 10, -4, 6, 10, 10},
        {"subtract past zero", 10, 10, 10, -25, 0, 10, 10},
        {"price equal to money", 201.1357187499999, 300, 300, -201.1357187499999, 0, 300, 300},
        {"at the largest finite", DBL_MAX, 5, DBL_MAX, 1, DBL_MAX, 5, DBL_MAX},
        {"at the largest finite, a large amount", DBL_MAX, 5, DBL_MAX, 1e300, DBL_MAX, 5, DBL_MAX},
        {"near the top, absorbed by rounding", DBL_MAX / 2, 5, 5, 1, DBL_MAX / 2, 6, DBL_MAX / 2},
        {"crossing the largest finite", DBL_MAX / 2 * 1.5, 7, 7, DBL_MAX / 2, DBL_MAX, 7, 7},
        {"infinity", 3, 3, 3, std::numeric_limits<double>::infinity(), DBL_MAX, 3, 3},
        {"minus infinity", 3, 3, 3, -std::numeric_limits<double>::infinity(), 0, 3, 3},
        {"not a number", 3, 3, 3, std::numeric_limits<double>::quiet_NaN(), 3, 3, 3},
        {"total held finite", 1e308, DBL_MAX, 1e308, 1e307, 1e308 + 1e307, DBL_MAX, 1e308 + 1e307},
    };
    for (const Case& c : cases) {
        main.money = c.money;
        main.totalMakeMoney = c.total;
        main.moneyMax = c.max;
        main.addMoney(c.amount);
        EXPECT_EQ(main.money, c.wantMoney) << c.what;
        EXPECT_EQ(main.totalMakeMoney, c.wantTotal) << c.what;
        EXPECT_EQ(main.moneyMax, c.wantMax) << c.what;
    }
}

TEST_F(Economy, CheckBuyAllowsTheExactPrice) {
    main.money = 100;
    EXPECT_TRUE(main.checkBuy(100));
    EXPECT_TRUE(main.checkBuy(99.99));
    // Doubles near 100 lie about 1.4e-14 apart, so this literal becomes the very next one above
    // 100: even the smallest possible shortfall is refused.
    EXPECT_FALSE(main.checkBuy(100.00000000000001));
    // Comparisons with NaN are false, so the check has to ask whether money reaches the price, not
    // whether it falls short.
    EXPECT_FALSE(main.checkBuy(std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(Economy, RatesFollowDevicesAndFloorItems) {
    main.culcMps();
    EXPECT_EQ(main.mps, 0.6);
    setFloor(0, 1);
    // Without devices the rate is 0.6, and one device on floor 0 adds 0.1. Ten of them with the
    // first item make 10 × 0.1 × 2 = 2, so the total becomes 2.6.
    EXPECT_DOUBLE_EQ(main.mps, 0.7);
    setFloor(0, 10, {0});
    EXPECT_DOUBLE_EQ(main.mps, 2.6);
    EXPECT_DOUBLE_EQ((*main.floorMpsArray)[0], 2);
    setFloor(3, 2, {0, 1, 2});
    EXPECT_EQ((*main.floorMpsArray)[3], 10 * 2 * 8000);
    // Only a flag of exactly 1 counts as bought.
    (*main.floorItemBuyFlgArray)[5][1] = 2;
    // No item is passed, so the 2 stays in the array and the floor makes the plain rate of one
    // device.
    setFloor(5, 1);
    EXPECT_EQ((*main.floorMpsArray)[5], 100);
}

TEST_F(Economy, BadFloorNumbersChangeNothing) {
    setFloor(0, 4);
    const std::vector<double> before = *main.floorMpsArray;
    main.culcFloorMps(-1);
    main.culcFloorMps(13);
    EXPECT_EQ(*main.floorMpsArray, before);
}

// The flag arrays are read as set only at exactly 1, and a number outside the tables is never set
// (nor read past an array's end).
TEST_F(Economy, FlagsAreSetOnlyAtOneAndOnlyInsideTheTables) {
    *main.floorOpenFlgArray = IntArray(13, 1);
    *main.floorItemBuyFlgArray = IntTable(13, IntArray{1, 1, 1});
    *main.mainItemBuyFlgArray = IntArray{1, 1, 1, 1};
    (*main.floorOpenFlgArray)[4] = 2;
    (*main.floorItemBuyFlgArray)[4][2] = 2;
    (*main.mainItemBuyFlgArray)[3] = 2;
    // Main items depend on the item number alone, so a floor of -1 or 13 still answers true for
    // them. Item 3 is inside the four main items but outside a floor's three; its main flag is
    // false here because it holds 2.
    struct Case {
        std::int32_t floor, item;
        bool open, floorItem, mainItem;
    } cases[] = {
        {0, 0, true, true, true},    {12, 2, true, true, true},   {4, 2, false, false, true},  {4, 3, false, false, false},
        {-1, 0, false, false, true}, {13, 0, false, false, true}, {0, -1, true, false, false}, {0, 4, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "floor " << c.floor << ", item " << c.item);
        EXPECT_EQ(main.floorOpen(c.floor), c.open);
        EXPECT_EQ(main.floorItemBought(c.floor, c.item), c.floorItem);
        EXPECT_EQ(main.mainItemBought(c.item), c.mainItem);
    }
}

TEST_F(Economy, EveryFrameAddsOneTwentyFourthOfTheRate) {
    main.culcMps();
    // Adding 0.6 / 24 = 0.025 over and over gathers rounding error, hence the tolerance below
    // instead of an exact match.
    for (int i = 0; i < 24; ++i) main.addMpfMoney();
    EXPECT_NEAR(main.money, 0.6, 1e-12);
    EXPECT_NEAR(main.totalMakeMoney, 0.6, 1e-12);
}

TEST_F(Economy, OfflineEarningsAreHalfRateForAtMostThirtyMinutes) {
    struct Case {
        const char* what;
        double awayMs;
        double pieces;
    } cases[] = {
        {"ten minutes", 10 * MINUTE_MS, 3000},
        {"exactly thirty minutes", 30 * MINUTE_MS, 9000},
        {"three hours", 180 * MINUTE_MS, 9000},
        {"a clock set back", -5 * MINUTE_MS, 0},
        {"no time at all", 0, 0},
    };
    // At a rate of 10, ten minutes give 600 s × 10 / 2 = 3000. Thirty minutes give 9000, and three
    // hours give no more. A negative absence pays 0 and takes nothing away.
    main.mps = 10;
    for (const Case& c : cases) {
        main.money = 0;
        main.lastTime = START_MS;
        main.nowTime = START_MS + c.awayMs;
        // The store is shared by all cases, so the count is taken anew each time. One flush is
        // expected even when nothing was earned.
        const int flushes = store.flushCount();
        main.culcTimeMoney();
        EXPECT_EQ(main.money, c.pieces) << c.what;
        // It ends with saveData: the time and the pieces reach storage.
        EXPECT_EQ(main.lastTime, main.nowTime) << c.what;
        EXPECT_EQ(store.flushCount(), flushes + 1) << c.what;
        EXPECT_EQ(store.flushedValue("money"), StoreValue(c.pieces)) << c.what;
    }
}

TEST_F(Economy, FeverFallsDueOnlyOnceTheTutorialIsFinished) {
    main.lastFeverTime = START_MS - 10 * 2400000.0;
    main.nowTime = START_MS;
    for (std::int32_t step = 0; step <= 7; ++step) {
        main.tutoFlg = static_cast<TutoStep>(step);
        EXPECT_EQ(main.checkFeverTime(), step == 7) << "tutorial step " << step;
    }
    // The loop has left tutoFlg at step 7, which these checks rely on. The limit is inclusive:
    // 2400000 ms is due, one millisecond less is not.
    main.lastFeverTime = START_MS - 2400000;
    EXPECT_TRUE(main.checkFeverTime());
    main.lastFeverTime = START_MS - 2399999;
    EXPECT_FALSE(main.checkFeverTime());
}

TEST_F(Economy, FirstFeverIsDueOneMinuteAfterTheFirstStart) {
    // On an empty record the last fever is set 39 minutes back, so the forty-minute interval runs
    // out 60000 ms after the start.
    EXPECT_EQ(main.lastFeverTime, START_MS - 2400000 + 60000);
    main.tutoFlg = TutoStep::Finished;
    main.nowTime = START_MS + 59999;
    EXPECT_FALSE(main.checkFeverTime());
    main.nowTime = START_MS + 60000;
    EXPECT_TRUE(main.checkFeverTime());
}

TEST_F(Economy, SaveLastFeverTimeStampsTheFrameTime) {
    // Only nowTime moves while the clock stays at START_MS, so the stamp must come from the
    // frame's time.
    main.nowTime = START_MS + 5 * MINUTE_MS;
    main.saveLastFeverTime();
    EXPECT_EQ(main.lastFeverTime, START_MS + 5 * MINUTE_MS);
    EXPECT_EQ(store.flushedValue("lastFeverTime"), StoreValue(START_MS + 5 * MINUTE_MS));
}

TEST_F(Economy, FeverTotalsAreWrittenButNotFlushed) {
    main.addfeverTotalMoney(500);
    main.addfeverTotalMoney(200);
    EXPECT_EQ(main.feverTotalMoney, 700);
    EXPECT_EQ(main.feverMoneyMax, 500);
    EXPECT_EQ(store.get("feverTotalMoney"), StoreValue(700.0));
    EXPECT_EQ(store.get("feverMoneyMax"), StoreValue(500.0));
    EXPECT_FALSE(store.flushedValue("feverTotalMoney").has_value());
    // The fever count flushes, and with it the totals.
    main.addFeverTimeNum();
    EXPECT_EQ(store.flushedValue("feverTimeNum"), StoreValue(std::int32_t{1}));
    EXPECT_EQ(store.flushedValue("feverTotalMoney"), StoreValue(700.0));
}

TEST_F(Economy, TapCountsAndTotals) {
    main.addTapCount();
    main.addTapMakeMoney(20);
    EXPECT_EQ(main.tapCount, 1);
    EXPECT_EQ(main.tapMakeMoney, 20);
    EXPECT_FALSE(store.hasUnflushedChanges());  // neither is saved here
    // One more would overflow a signed integer, which is undefined behaviour, so the count stays
    // at its maximum. The money below likewise stays finite.
    main.tapCount = std::numeric_limits<std::int32_t>::max();
    main.addTapCount();
    EXPECT_EQ(main.tapCount, std::numeric_limits<std::int32_t>::max());
    main.tapMakeMoney = DBL_MAX;
    main.addTapMakeMoney(DBL_MAX);
    EXPECT_EQ(main.tapMakeMoney, DBL_MAX);
}

TEST_F(Economy, StartGameSavesAndSkipsOfflineEarnings) {
    clock.advance(3 * MINUTE_MS);
    main.stampNowTime();
    main.money = 12;
    main.startGame();
    EXPECT_EQ(main.gameStartFlg, 1);
    EXPECT_EQ(main.culcFlg, MainState::CulcStat::Done);
    EXPECT_EQ(store.flushedValue("gameStartFlg"), StoreValue(std::int32_t{1}));
    EXPECT_EQ(store.flushedValue("money"), StoreValue(12.0));
    EXPECT_EQ(store.flushedValue("lastTime"), StoreValue(START_MS + 3 * MINUTE_MS));
}

TEST_F(Economy, PeriodicSaveFallsOnEvery25thFrameOnceEarningsArePaid) {
    const int before = store.flushCount();
    main.culcFlg = MainState::CulcStat::Computing;
    for (int i = 0; i < 50; ++i) main.countMoneySave();
    EXPECT_EQ(store.flushCount(), before);
    main.culcFlg = MainState::CulcStat::Done;
    // The 50 frames spent in Computing give no head start: 24 more frames save nothing, and the
    // 25th saves and returns the counter to 0.
    for (int i = 0; i < 24; ++i) main.countMoneySave();
    EXPECT_EQ(store.flushCount(), before);
    main.countMoneySave();
    EXPECT_EQ(store.flushCount(), before + 1);
    EXPECT_EQ(main.moneySaveCnt, 0);
    for (int i = 0; i < 50; ++i) main.countMoneySave();
    EXPECT_EQ(store.flushCount(), before + 3);
}

}  // namespace
}  // namespace pelmo
