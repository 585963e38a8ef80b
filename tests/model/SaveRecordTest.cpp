/*
 * Runs the loading and saving of the game's progress against a store in memory, from a first start
 * through older, damaged and backed-up records to times past 2038. A test usually fills a store,
 * builds a MainState on it, calls loadSaveData() and compares the fields, or what the store holds
 * and has flushed. Two layers are kept apart throughout: get() shows the record as it stands,
 * flushedValue() what has reached storage. loadSaveData() returns true when it had to start a new
 * record, and lists in repairs what it mended. The clock is virtual, so times are exact.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/MainState.h"
#include "model/SaveSchema.h"
#include "platform/core/Clock.h"
#include "platform/core/NumberText.h"
#include "platform/store/MemoryStore.h"
#include "support/GameTables.h"

namespace pelmo {
namespace {

// The fixture's clock starts here, in milliseconds, and expected times are written relative to it.
constexpr double START_MS = 1700000000000.0;
// Counts too large for 32 bits are held at this value on loading, not wrapped around.
constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
// Used only as a stored input: NaN is unequal even to itself, so an expectation of equality with
// it could not pass.
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// The round brackets matter: in braces, n and 0 would become the two elements of the list.
IntArray zeros(std::size_t n) {
    return IntArray(n, 0);
}
// Three columns, one for each item of a floor.
IntTable zeroTable(std::size_t rows) {
    return IntTable(rows, IntArray(3, 0));
}

// Searches for the key anywhere in a repair's text, so the tests do not depend on the full
// wording. It also serves to look for the name of a backup.
bool mentions(const std::vector<std::string>& repairs, const std::string& key) {
    for (const std::string& r : repairs)
        if (r.find(key) != std::string::npos) return true;
    return false;
}

// A record as a game of this version leaves it, for the loading tests to spoil one key of.
void writeCreatedRecord(KeyValueStore& store) {
    // Without this the record would count as not made, and loading would discard the rest of it.
    // The arrays below have their full sizes, so that a repair or a rewrite seen after loading
    // comes from the one key a test has spoiled.
    store.set("initFlg", 1);
    store.set("money", 100.0);
    // Not 0, so that a test can tell a tap count that survived loading from one that was reset.
    store.set("tapCount", 3);
    store.set("floorOpenFlgArray", zeros(13));
    store.set("souchiNumArray", zeros(13));
    store.set("floorItemBuyFlgArray", zeroTable(13));
    store.set("floorItemCheckFlgArray", zeroTable(13));
    store.set("mainItemBuyFlgArray", zeros(4));
    store.set("mainItemCheckFlgArray", zeros(4));
    // Leaves nothing pending, so that an unflushed change seen later was made by loading.
    store.flush();
}

// Holds one store, one clock and at most one state. The state is not built with the fixture,
// because a test first has to put its record into the store; tests that run a table of cases use a
// new store for each case.
class SaveRecord : public ::testing::Test {
protected:
    // Call this after the store is filled. It replaces any earlier state, so a reference from a
    // previous call is no longer valid.
    MainState& open() {
        main = std::make_unique<MainState>(store, clock, test::gamePro());
        main->loadSaveData();
        return *main;
    }

    MemoryStore store;
    VirtualClock clock{START_MS};
    // Declared last so that it is destroyed first, while the store and the clock it was given
    // still exist.
    std::unique_ptr<MainState> main;
};

// An empty record is replaced by a complete starting one, flushed before loadSaveData() returns,
// and a setting stored earlier survives.
TEST_F(SaveRecord, FirstRunWritesTheStartingRecord) {
    store.set("soundNg", 1);  // written by the sound settings before loading
    main = std::make_unique<MainState>(store, clock, test::gamePro());
    EXPECT_TRUE(main->loadSaveData());
    EXPECT_FALSE(store.hasUnflushedChanges());
    // The whole list is compared, so a key written too many fails as well as one left out.
    EXPECT_EQ(store.keys(), (std::vector<std::string>{"feverInfoFlg", "floorItemBuyFlgArray", "floorItemCheckFlgArray", "floorOpenFlgArray",
                                                      "initFlg", "lastFeverTime", "mainItemBuyFlgArray", "mainItemCheckFlgArray", "money",
                                                      "souchiNumArray", "soundNg", "tapCount"}));
    EXPECT_EQ(store.flushedValue("initFlg"), StoreValue(std::int32_t{1}));
    EXPECT_EQ(store.flushedValue("money"), StoreValue(0.0));
    EXPECT_EQ(store.flushedValue("tapCount"), StoreValue(std::int32_t{0}));
    // The last fever is put one minute short of a full interval into the past: 1700000000000 -
    // 2400000 + 60000 = 1699997660000. The interval of 2400000 therefore ends 60 seconds after the
    // first start.
    EXPECT_EQ(store.flushedValue("lastFeverTime"), StoreValue(START_MS - 2400000 + 60000));
    EXPECT_EQ(store.flushedValue("floorItemCheckFlgArray"), StoreValue(zeroTable(13)));
    EXPECT_EQ(store.flushedValue("mainItemBuyFlgArray"), StoreValue(zeros(4)));
    EXPECT_EQ(store.flushedValue("soundNg"), StoreValue(std::int32_t{1}));
}

// Only an initFlg that reads as a number of at least 1 makes the record count. Text is accepted if
// the whole of it is a number: "1" passes, and "1 " with its trailing space does not.
TEST_F(SaveRecord, WithoutInitFlgProgressRestarts) {
    struct Case {
        const char* what;
        std::optional<StoreValue> initFlg;
        bool created;
    } cases[] = {
        {"absent", std::nullopt, false},
        {"zero", StoreValue(std::int32_t{0}), false},
        {"a fraction below 1", StoreValue(0.9), false},
        {"text that reads as 1", StoreValue(std::string("1")), true},
        {"text that is no number", StoreValue(std::string("yes")), false},
        {"a number with text after it", StoreValue(std::string("1 ")), false},
        {"the text undefined", StoreValue(std::string("undefined")), false},
        {"not a number", StoreValue(NOT_A_NUMBER), false},
        {"a list", StoreValue(IntArray{1}), false},
        {"one", StoreValue(std::int32_t{1}), true},
        {"one as a number", StoreValue(1.0), true},
        {"above one", StoreValue(std::int32_t{2}), true},
    };
    for (const Case& c : cases) {
        MemoryStore fresh;
        fresh.set("soundNg", 1);
        fresh.set("money", 500.0);
        // Step 7 is the finished tutorial. It shows whether old progress was taken over: a
        // restarted game is at FirstPop instead.
        fresh.set("tutoFlg", 7);
        fresh.set("gameStartFlg", 1);
        fresh.set("souchiNumArray", IntArray(13, 4));
        if (c.initFlg) fresh.set("initFlg", *c.initFlg);
        MainState state(fresh, clock, test::gamePro());
        // The return value is the opposite of created: true means that a new record was started.
        EXPECT_EQ(state.loadSaveData(), !c.created) << c.what;
        EXPECT_EQ(state.money, c.created ? 500 : 0) << c.what;
        EXPECT_EQ(state.tutoFlg, c.created ? TutoStep::Finished : TutoStep::FirstPop) << c.what;
        EXPECT_EQ((*state.souchiNumArray)[0], c.created ? 4 : 0) << c.what;
        if (!c.created) {
            EXPECT_EQ(fresh.flushedValue("initFlg"), StoreValue(std::int32_t{1})) << c.what;
            EXPECT_EQ(fresh.flushedValue("souchiNumArray"), StoreValue(zeros(13))) << c.what;
            // Left-over progress would come back on the next start, once initFlg is set.
            EXPECT_FALSE(fresh.flushedValue("tutoFlg").has_value()) << c.what;
            EXPECT_FALSE(fresh.flushedValue("gameStartFlg").has_value()) << c.what;
            // The sound setting is no part of the progress and outlives the restart.
            EXPECT_EQ(fresh.flushedValue("soundNg"), StoreValue(std::int32_t{1})) << c.what;
        }
    }
}

// A value below 1 loads as 0, whatever its stored type: 0.6 pieces are none, while 5.5 stay 5.5.
// Counts drop their fraction, 3.7 becoming 3, and stop at the largest 32-bit value. Steps and
// flags are held at their highest value, so a tutoFlg of 12 loads as 7 and a gameStartFlg of 3 as
// 1.
TEST_F(SaveRecord, ScalarsLoadOnlyWhenPresentAndAtLeastOne) {
    struct Case {
        const char* key;
        StoreValue stored;
        double loaded;  // the field read back as a number
    } cases[] = {
        {"money", 0.6, 0},
        {"money", 1.0, 1},
        {"money", 5.5, 5.5},
        {"money", std::int32_t{42}, 42},
        {"money", -30.0, 0},
        {"money", NOT_A_NUMBER, 0},
        {"money", INF, 0},
        {"money", std::string("900"), 900},
        {"money", std::string("12.5"), 12.5},
        {"money", std::string("0.5"), 0},
        {"money", std::string("9 hundred"), 0},
        {"money", std::string("0x10"), 0},
        {"money", std::string("Infinity"), 0},
        {"money", std::string(""), 0},
        {"money", std::string("undefined"), 0},
        {"money", IntArray{5}, 0},
        {"money", DBL_MAX, DBL_MAX},
        {"totalMakeMoney", 0.99, 0},
        {"moneyMax", 0.5, 0},
        {"tapMakeMoney", 0.1, 0},
        {"feverTotalMoney", 0.2, 0},
        {"feverMoneyMax", 0.3, 0},
        {"lastTime", 0.4, 0},
        {"lastTime", START_MS, START_MS},
        {"lastFeverTime", START_MS - 5, START_MS - 5},
        {"tapCount", 0.9, 0},
        {"tapCount", 3.7, 3},
        {"tapCount", std::int32_t{-4}, 0},
        {"tapCount", 1e12, I32_MAX},
        {"tapCount", std::string("12"), 12},
        {"tapCount", std::string("+12"), 12},
        {"tapCount", std::string("-12"), 0},
        {"tapCount", std::string("1e12"), I32_MAX},
        {"feverTimeNum", std::int32_t{6}, 6},
        {"tutoFlg", std::int32_t{0}, 0},
        {"tutoFlg", std::int32_t{5}, 5},
        {"tutoFlg", std::int32_t{12}, 7},
        {"gameStartFlg", std::int32_t{1}, 1},
        {"gameStartFlg", std::int32_t{3}, 1},
        {"feverInfoFlg", 1.0, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        MemoryStore fresh;
        writeCreatedRecord(fresh);
        // Overwrites one key of a good record. For money, the 100 stored before must not show
        // through when the new value is rejected.
        fresh.set(c.key, c.stored);
        MainState state(fresh, clock, test::gamePro());
        // A bad value does not make the record a new one; that is decided by initFlg alone.
        EXPECT_FALSE(state.loadSaveData()) << "case " << i;
        // Both sides are text, so that one table can cover fields of different types.
        EXPECT_EQ(state.fieldText(c.key), shortestNumber(c.loaded)) << "case " << i << ": " << c.key;
    }
}

// A record with ten floors gains three empty ones at the end, and the floors it has keep their
// places.
TEST_F(SaveRecord, OlderRecordWithTenFloorsIsWidenedToThirteen) {
    IntTable bought = zeroTable(10);
    // The last of the ten floors carries the values, so rows that were shifted or cut while
    // widening would show.
    bought[9] = {1, 1, 0};
    IntTable checked(10, IntArray{2, 1});  // an inner list shorter than 3 as well
    IntArray openFlags = zeros(10);
    openFlags[9] = 1;
    IntArray devices = zeros(10);
    devices[9] = 25;
    store.set("initFlg", 1);
    store.set("floorItemBuyFlgArray", bought);
    store.set("floorItemCheckFlgArray", checked);
    store.set("floorOpenFlgArray", openFlags);
    store.set("souchiNumArray", devices);
    store.set("mainItemBuyFlgArray", IntArray{1, 0, 0, 0});
    store.set("mainItemCheckFlgArray", IntArray{2, 1, 0, 0});
    store.flush();

    MainState& m = open();
    IntArray wantDevices = zeros(13);
    wantDevices[9] = 25;
    EXPECT_EQ(*m.souchiNumArray, wantDevices);
    EXPECT_EQ((*m.floorOpenFlgArray)[9], 1);
    EXPECT_EQ((*m.floorOpenFlgArray)[12], 0);
    ASSERT_EQ(m.floorItemBuyFlgArray->size(), 13u);
    EXPECT_EQ((*m.floorItemBuyFlgArray)[9], (IntArray{1, 1, 0}));
    EXPECT_EQ((*m.floorItemBuyFlgArray)[12], (IntArray{0, 0, 0}));
    EXPECT_EQ((*m.floorItemCheckFlgArray)[0], (IntArray{2, 1, 0}));
    EXPECT_EQ((*m.floorItemCheckFlgArray)[10], (IntArray{0, 0, 0}));
    EXPECT_TRUE(m.repairs.empty());  // an older record is not a damaged one

    // The widened arrays are in the record but reach storage only with the next flush.
    EXPECT_EQ(store.get("souchiNumArray"), StoreValue(wantDevices));
    // Loading changes the record but does not flush it, so storage still has its ten floors at
    // this point.
    EXPECT_EQ(store.flushedValue("souchiNumArray"), StoreValue(devices));
    // A save that has nothing to do with floors is enough, since a flush carries whatever is
    // pending in the record.
    m.saveFeverInfoFlg();
    EXPECT_EQ(store.flushedValue("souchiNumArray"), StoreValue(wantDevices));
    EXPECT_EQ(std::get<IntTable>(*store.flushedValue("floorItemBuyFlgArray")).size(), 13u);
}

// Arrays of more than 13 floors lose the surplus, and their rows are cut to three items. A table
// that already has 13 rows is not cut, so its fourth item stays.
TEST_F(SaveRecord, LongerArraysAreCutAndFullOnesUsedUnchanged) {
    writeCreatedRecord(store);
    store.set("souchiNumArray", IntArray(15, 2));
    store.set("floorItemBuyFlgArray", IntTable(15, IntArray{1, 0, 1, 1}));
    IntTable fullRows(13, IntArray{0, 1, 2, 2});  // 13 floors: taken as they are, a fourth item too
    store.set("floorItemCheckFlgArray", fullRows);
    store.flush();
    MainState& m = open();
    EXPECT_EQ(*m.souchiNumArray, IntArray(13, 2));
    // Row by row, {1,0,1,1} becomes {1,0,1}, and 15 rows become 13.
    EXPECT_EQ(*m.floorItemBuyFlgArray, IntTable(13, IntArray({1, 0, 1})));
    EXPECT_EQ(*m.floorItemCheckFlgArray, fullRows);
    EXPECT_EQ(store.get("floorItemCheckFlgArray"), StoreValue(fullRows));
}

// Loading a good record must leave it untouched: an unnecessary write would show as an unflushed
// change.
TEST_F(SaveRecord, AFullyValidRecordIsNotRewrittenOnLoad) {
    writeCreatedRecord(store);
    open();
    EXPECT_FALSE(store.hasUnflushedChanges());
    EXPECT_TRUE(main->repairs.empty());
}

// An array of the wrong kind is replaced by zeros, while in one of the right kind only the bad
// elements are: {5,-3,0,...} keeps its 5 and loses the -3. Both are named in the repairs.
TEST_F(SaveRecord, DamagedArraysFallBackWithoutCrashing) {
    struct Case {
        const char* what;
        const char* key;
        StoreValue stored;
        std::string loaded;  // the array read back as JSON
    } cases[] = {
        {"text", "souchiNumArray", std::string("[1,2,3]"), "[0,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"a number", "floorOpenFlgArray", 3.0, "[0,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"a table", "souchiNumArray", zeroTable(13), "[0,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"negative devices", "souchiNumArray", IntArray{5, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "[5,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"an open flag of 4", "floorOpenFlgArray", IntArray{1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "[1,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"a one-level list", "floorItemBuyFlgArray", IntArray(13, 1),
         "[[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]"},
        {"short rows in 13 floors", "floorItemBuyFlgArray", IntTable(13, IntArray{1}),
         "[[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0],[1,0,0]]"},
        {"a check flag of 3", "floorItemCheckFlgArray", IntTable(13, IntArray{3, 2, 1}),
         "[[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1],[0,2,1]]"},
        {"main items too few", "mainItemBuyFlgArray", IntArray{1, 1}, "[1,1,0,0]"},
        {"main items of text", "mainItemCheckFlgArray", std::string("x"), "[0,0,0,0]"},
        {"main items negative", "mainItemCheckFlgArray", IntArray{-1, 2, 1, 0}, "[0,2,1,0]"},
        {"the text undefined", "souchiNumArray", std::string("undefined"), "[0,0,0,0,0,0,0,0,0,0,0,0,0]"},
    };
    for (const Case& c : cases) {
        MemoryStore fresh;
        writeCreatedRecord(fresh);
        fresh.set(c.key, c.stored);
        MainState state(fresh, clock, test::gamePro());
        state.loadSaveData();
        EXPECT_EQ(state.fieldText(c.key), c.loaded) << c.what;
        // The player's loss must be traceable, so the repair has to name the key that was mended.
        EXPECT_TRUE(mentions(state.repairs, c.key)) << c.what;
        // The mended array is what the record holds, and what the next flush keeps.
        state.flushRecord();
        const std::optional<StoreValue> flushed = fresh.flushedValue(c.key);
        ASSERT_TRUE(flushed.has_value()) << c.what;
        // A text that stood in for an array must be gone from storage, or the same repair would be
        // due on the next start.
        EXPECT_FALSE(std::holds_alternative<std::string>(*flushed)) << c.what;
        // Rates can be computed over every floor without reading past an array.
        for (int f = 0; f < 13; ++f) state.culcFloorMps(f);
        state.culcMps();
        // The base rate of 0.6 is there even without devices. A NaN that came out of a damaged
        // array would fail here too, as no comparison with it holds.
        EXPECT_GE(state.mps, 0.6) << c.what;
    }
}

// A record marked as made but without its arrays is usable with zeros. Unlike a shorter array from
// an older record, an absent one counts as a repair.
TEST_F(SaveRecord, AbsentArraysInACreatedRecordStartAtZero) {
    store.set("initFlg", 1);
    store.flush();
    MainState& m = open();
    EXPECT_EQ(*m.souchiNumArray, zeros(13));
    EXPECT_EQ(*m.floorItemCheckFlgArray, zeroTable(13));
    EXPECT_EQ(*m.mainItemBuyFlgArray, zeros(4));
    EXPECT_TRUE(mentions(m.repairs, "mainItemBuyFlgArray"));
}

// The arrays are shared, and whoever changes one need not report it. Each of the saving calls
// below must therefore write the arrays out as they are at that moment, whatever else it saves.
TEST_F(SaveRecord, EveryFlushWritesTheSharedArraysAsTheyStand) {
    MainState& m = open();
    // A screen holds the arrays by reference and changes them without saving.
    std::shared_ptr<IntArray> devices = m.souchiNumArray;
    std::shared_ptr<IntTable> checks = m.floorItemCheckFlgArray;
    std::shared_ptr<IntArray> mainBought = m.mainItemBuyFlgArray;

    struct Step {
        const char* flush;
        // A pointer to a member function lets the same check run over calls that differ only in
        // name.
        void (MainState::*call)();
    } steps[] = {
        {"saveData", &MainState::saveData},
        {"saveFeverInfoFlg", &MainState::saveFeverInfoFlg},
        {"saveLastFeverTime", &MainState::saveLastFeverTime},
        {"addFeverTimeNum", &MainState::addFeverTimeNum},
        {"startGame", &MainState::startGame},
        {"saveMainItemCheckFlg", &MainState::saveMainItemCheckFlg},
        {"flushRecord", &MainState::flushRecord},
    };
    std::int32_t n = 0;
    for (const Step& s : steps) {
        // A new number for each step, so that values left from the step before cannot pass. The
        // remainders stay within the flags' ranges: the fourth step writes 4 devices, a check flag
        // of 1 and a bought flag of 0.
        ++n;
        (*devices)[2] = n;
        (*checks)[4][1] = n % 3;
        (*mainBought)[3] = n % 2;
        (m.*s.call)();
        EXPECT_EQ(std::get<IntArray>(*store.flushedValue("souchiNumArray"))[2], n) << s.flush;
        EXPECT_EQ(std::get<IntTable>(*store.flushedValue("floorItemCheckFlgArray"))[4][1], n % 3) << s.flush;
        EXPECT_EQ(std::get<IntArray>(*store.flushedValue("mainItemBuyFlgArray"))[3], n % 2) << s.flush;
    }
}

// Until loadSaveData() has run, the state's arrays are not the player's. A flush that wrote them
// out would wipe the stored progress.
TEST_F(SaveRecord, FlushesBeforeLoadingLeaveTheStoredArraysAlone) {
    writeCreatedRecord(store);
    IntArray devices = zeros(13);
    devices[0] = 9;
    store.set("souchiNumArray", devices);
    store.flush();
    main = std::make_unique<MainState>(store, clock, test::gamePro());
    main->flushRecord();  // the sound setting saves before the progress is loaded
    // Compared with what was stored, including the 9 devices on floor 0, so arrays of zeros
    // written too early would fail.
    EXPECT_EQ(store.flushedValue("souchiNumArray"), StoreValue(devices));
    main->loadSaveData();
    EXPECT_EQ((*main->souchiNumArray)[0], 9);
}

// Plays a little, then builds a second state on the same store and expects it to agree with the
// first.
TEST_F(SaveRecord, SavedProgressComesBackOnTheNextStart) {
    MainState& m = open();
    clock.advance(10 * 60000.0);
    // Takes the time from the clock, which has just been moved on ten minutes; lastTime is
    // expected to come back as the start plus 600000.
    m.stampNowTime();
    m.addMoney(1234.5);
    m.addTapCount();
    m.addTapMakeMoney(1);
    (*m.souchiNumArray)[1] = 7;
    (*m.floorOpenFlgArray)[1] = 1;
    (*m.floorItemBuyFlgArray)[1][0] = 1;
    store.set("tutoFlg", 7);  // the tutorial writes its own step
    m.startGame();
    m.addfeverTotalMoney(300);
    m.addFeverTimeNum();

    // The first state stays alive, so its fields can serve as the expected values below.
    MainState again(store, clock, test::gamePro());
    EXPECT_FALSE(again.loadSaveData());
    for (const char* field :
         {"money", "totalMakeMoney", "moneyMax", "tapMakeMoney", "tapCount", "lastTime", "lastFeverTime", "gameStartFlg", "feverTimeNum",
          "feverTotalMoney", "feverMoneyMax", "souchiNumArray", "floorOpenFlgArray", "floorItemBuyFlgArray", "mainItemBuyFlgArray"})
        EXPECT_EQ(again.fieldText(field), m.fieldText(field)) << field;
    EXPECT_EQ(again.tutoFlg, TutoStep::Finished);
    EXPECT_EQ(again.lastTime, START_MS + 10 * 60000.0);
    // Rates are not loaded: mps is 0 after loading until they are computed from the devices and
    // items.
    for (int f = 0; f < 13; ++f) again.culcFloorMps(f);
    again.culcMps();
    // Seven devices at 0.5 on floor 1 make 3.5, the first item doubles that to 7, and the base
    // rate brings it to 7.6.
    EXPECT_DOUBLE_EQ(again.mps, 0.6 + 0.5 * 7 * 2);
}

// A save that storage refuses must neither stop the game nor lose anything, because the values
// stay in the record and go out with the next flush that succeeds.
TEST_F(SaveRecord, ARefusedFlushIsIgnoredAndCaughtUpByTheNextOne) {
    MainState& m = open();
    store.refuseFlushes(true);
    m.money = 50;
    m.saveData();
    EXPECT_EQ(store.refusedFlushCount(), 1);
    // Still the 0 of the starting record, as the refused flush changed nothing in storage.
    EXPECT_EQ(store.flushedValue("money"), StoreValue(0.0));
    store.refuseFlushes(false);
    (*m.souchiNumArray)[0] = 1;
    // This call does not concern money, yet the 50 from the refused save must arrive with it.
    m.saveFeverInfoFlg();
    EXPECT_EQ(store.flushedValue("money"), StoreValue(50.0));
    EXPECT_EQ(std::get<IntArray>(*store.flushedValue("souchiNumArray"))[0], 1);
}

// A value that cannot be read in an otherwise good record comes from the newest backup that holds a
// readable one, and is named either way; nothing else of the record changes.
TEST_F(SaveRecord, AnUnreadableValueTakesTheNewestBackupsReadableOne) {
    using Backups = std::vector<std::map<std::string, StoreValue>>;  // newest first
    // In each row the stored value spoils one key of a good record, and the backups are what
    // loading may turn to.
    struct Case {
        const char* what;
        const char* key;
        StoreValue stored;
        Backups backups;
        std::string loaded;  // the field afterwards, as the runner prints it
        bool named;          // in the repairs
        const char* from;    // the backup it came from, or "" for none
    } cases[] = {
        {"text in money", "money", std::string("lots"), {{{"money", 1234.5}}}, "1234.5", true, "b0"},
        {"NaN in money", "money", NOT_A_NUMBER, {{{"money", 77.0}}}, "77", true, "b0"},
        {"the newest backup unreadable too", "money", std::string("x"), {{{"money", std::string("x")}}, {{"money", 900.0}}}, "900", true,
         "b1"},
        {"the newest backup without the key", "money", std::string("x"), {{{"tapCount", 5}}, {{"money", 800.0}}}, "800", true, "b1"},
        {"the newest of two good ones", "money", std::string("x"), {{{"money", 700.0}}, {{"money", 600.0}}}, "700", true, "b0"},
        {"a count as text in the backup", "tapCount", std::string("many"), {{{"tapCount", std::string("41")}}}, "41", true, "b0"},
        {"a count stored as a number", "tapCount", IntArray{1}, {{{"tapCount", 12.0}}}, "12", true, "b0"},
        {"a list of the wrong kind", "souchiNumArray", std::string("[1"), {{{"souchiNumArray", IntArray(13, 2)}}},
         "[2,2,2,2,2,2,2,2,2,2,2,2,2]", true, "b0"},
        {"no backup", "money", std::string("lots"), {}, "0", true, ""},
        {"no backup with a readable value", "money", std::string("lots"), {{{"money", INF}}}, "0", true, ""},
        // A value below 1 is the game's own rule, not an unreadable value: it stays the record's.
        {"a readable value below 1", "money", 0.5, {{{"money", 999.0}}}, "0", false, ""},
        {"the text undefined, an absent key", "money", std::string("undefined"), {{{"money", 999.0}}}, "0", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore fresh;
        writeCreatedRecord(fresh);
        fresh.set(c.key, c.stored);
        // Added newest first, so b0 is the newest and a higher number means an older backup.
        for (std::size_t i = 0; i < c.backups.size(); ++i) fresh.addBackup("b" + std::to_string(i), c.backups[i]);
        MainState state(fresh, clock, test::gamePro());
        state.loadSaveData();
        EXPECT_EQ(state.fieldText(c.key), c.loaded);
        EXPECT_EQ(mentions(state.repairs, c.key), c.named);
        // The tap count of 3 from the good record stands for everything that must not change. The
        // rows that spoil tapCount itself are left out.
        if (std::string(c.key) != "tapCount") EXPECT_EQ(state.fieldText("tapCount"), "3") << "the rest as it was";
        if (*c.from != '\0') {
            // The repair also has to name the backup, so that it can be seen how old the value is.
            EXPECT_TRUE(mentions(state.repairs, std::string("backup ") + c.from)) << "the backup it came from";
            const std::optional<StoreValue> stored = fresh.get(c.key);
            ASSERT_TRUE(stored);
            // A backup may hold the value in another form: a count saved as the text "41" loads as
            // 41 and must go back to the record as a count, not as text.
            EXPECT_TRUE(save::holdsItsType(*save::find(c.key), *stored)) << "the mended value goes back to the record in its type";
        }
    }
}

// An unreadable initFlg would otherwise restart the game, so it is mended before the decision
// whether the record counts.
TEST_F(SaveRecord, AnUnreadableInitFlgIsMendedSoTheGameIsNotLost) {
    MemoryStore fresh;
    writeCreatedRecord(fresh);
    fresh.set("initFlg", std::string("?"));
    // The 5 pieces here are bait: the record's own money is readable, so its 100 must win.
    fresh.addBackup("start", {{"initFlg", std::int32_t{1}}, {"money", 5.0}});
    MainState state(fresh, clock, test::gamePro());
    EXPECT_FALSE(state.loadSaveData()) << "the record still counts as made";
    EXPECT_EQ(state.money, 100) << "and its progress is loaded";

    // A record that is no game's yet starts over: nothing in it is worth a backup's value.
    MemoryStore unmade;
    // There is no initFlg at all here, neither in the record nor in the backup, so the unreadable
    // money is simply discarded with the rest.
    unmade.set("money", std::string("lots"));
    unmade.addBackup("start", {{"money", 5.0}});
    MainState fresh2(unmade, clock, test::gamePro());
    EXPECT_TRUE(fresh2.loadSaveData());
    EXPECT_TRUE(fresh2.repairs.empty());
    EXPECT_EQ(fresh2.money, 0);
}

// The three keys treat the same stored value differently. newsOpenFlg is 1 when absent, unreadable
// or negative, but keeps a stored 0; feverTsubuCntKiroku falls back to 0; soundNg is 1 for exactly
// 1 and otherwise 0. So 1.5 reads as 1, 1 and 0, the fraction being dropped for the first two
// only.
TEST_F(SaveRecord, ScreenKeysAndTheMuteSettingUseTheirOwnThresholds) {
    struct Case {
        const char* what;
        std::optional<StoreValue> stored;
        std::int32_t newsOpenFlg, kiroku, soundNg;
    } cases[] = {
        {"absent", std::nullopt, 1, 0, 0},
        {"zero", StoreValue(std::int32_t{0}), 0, 0, 0},
        {"one", StoreValue(std::int32_t{1}), 1, 1, 1},
        {"one as a number", StoreValue(1.0), 1, 1, 1},
        {"a fraction", StoreValue(1.5), 1, 1, 0},
        {"two", StoreValue(std::int32_t{2}), 2, 2, 0},
        {"negative", StoreValue(std::int32_t{-1}), 1, 0, 0},
        {"text that reads as 1", StoreValue(std::string("1")), 1, 1, 1},
        {"text that reads as 0", StoreValue(std::string("0")), 0, 0, 0},
        {"text that is no number", StoreValue(std::string("on")), 1, 0, 0},
        {"not a number", StoreValue(NOT_A_NUMBER), 1, 0, 0},
    };
    for (const Case& c : cases) {
        MemoryStore fresh;
        if (c.stored) {
            fresh.set("newsOpenFlg", *c.stored);
            fresh.set("feverTsubuCntKiroku", *c.stored);
            fresh.set("soundNg", *c.stored);
        }
        // loadSaveData() is not called: these values are read straight from the record and are
        // available before the progress is loaded.
        MainState state(fresh, clock, test::gamePro());
        EXPECT_EQ(state.loadInt(save::Key::newsOpenFlg), c.newsOpenFlg) << c.what;
        EXPECT_EQ(state.loadInt(save::Key::feverTsubuCntKiroku), c.kiroku) << c.what;
        EXPECT_EQ(state.readSoundNg(), c.soundNg) << c.what;
    }
}

// The time is cut to seconds, not rounded: 1700000012999 ms gives 1700000012. It goes into the
// record without a flush of its own, and waits there for the next one.
TEST_F(SaveRecord, LastAppDataIsWholeSecondsWithoutAFlush) {
    MainState& m = open();
    clock.setWall(1700000012999.0);
    m.writeLastAppData();
    EXPECT_EQ(store.get("lastAppData"), StoreValue(std::int32_t{1700000012}));
    EXPECT_FALSE(store.flushedValue("lastAppData").has_value());
    clock.setWall(1e16);  // far beyond 2038: the seconds go on, the record keeps their low 32 bits
    EXPECT_EQ(m.nowSeconds(), 10'000'000'000'000);
    m.writeLastAppData();
    // 10,000,000,000,000 less 2328 times 4,294,967,296 leaves 1,316,134,912, which is below
    // 2,147,483,648 and so stays positive.
    EXPECT_EQ(store.get("lastAppData"), StoreValue(std::int32_t{1316134912}));
}

// The record holds the low 32 bits of the seconds, which turn negative after 2147483647. The time
// away must still come out right, both across that point and beyond it: 2147483700 is stored as
// 2147483700 - 4294967296 = -2147483596.
TEST_F(SaveRecord, TimeAwayIsRightAcrossJanuary2038) {
    MainState& m = open();
    struct Case {
        const char* what;
        double leftAtSeconds;
        double awayMs;
        std::int32_t stored;  // lastAppData as the record holds it
    } cases[] = {
        {"in 2023", 1700000000, 900'000, 1700000000},
        {"just before the 32-bit end", 2147483000, 900'000, 2147483000},
        {"leaving before it, back after it", 2147483600, 900'000, 2147483600},
        {"leaving after it", 2147483700, 901'500, -2147483596},
        {"in 2100, a day away", 4102444800, 86'400'000, -192522496},
    };
    for (const Case& c : cases) {
        // The extra 250 ms make sure that part of a second is cut off on leaving as well as on
        // coming back.
        clock.setWall(c.leftAtSeconds * 1000 + 250);
        m.writeLastAppData();
        EXPECT_EQ(store.get("lastAppData"), StoreValue(c.stored)) << c.what;
        // No time has passed yet, so a wrapped value misread as a date in the past would show here
        // as a huge absence.
        EXPECT_EQ(m.secondsAway(), 0) << c.what;
        clock.advance(c.awayMs);
        // The expected value is the difference of two whole seconds. Leaving at 2147483700.25 and
        // staying away 901.5 seconds ends at 2147484601.75, which gives 901.
        EXPECT_EQ(m.secondsAway(),
                  static_cast<std::int64_t>((c.leftAtSeconds * 1000 + 250 + c.awayMs) / 1000) - static_cast<std::int64_t>(c.leftAtSeconds))
            << c.what;
    }
    store.remove("lastAppData");
    EXPECT_EQ(m.secondsAway(), 0);  // never left: no time away
}

// Numbers are printed with as many digits as are needed to read back the same value, lists as JSON
// without spaces. Constants of the game can be asked for by name in the same way as changing
// fields.
TEST_F(SaveRecord, FieldTextPrintsFieldsByName) {
    MainState& m = open();
    m.money = 201.1357187499999;
    m.tapCount = 12;
    (*m.floorItemBuyFlgArray)[1][0] = 1;
    struct Case {
        const char* name;
        // Empty for a name that is not a field, which keeps an unknown name apart from a field
        // whose value is 0.
        std::optional<std::string> text;
    } cases[] = {
        {"money", "201.1357187499999"},
        {"tapCount", "12"},
        {"culcFlg", "1"},
        {"mps", "0"},
        {"lastFeverTime", "1699997660000"},
        {"mainItemBuyFlgArray", "[0,0,0,0]"},
        {"floorItemBuyFlgArray",
         "[[0,0,0],[1,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]"},
        {"floorMpsArray", "[0,0,0,0,0,0,0,0,0,0,0,0,0]"},
        {"FLOOR_ITEM_MAGNI", "[2,20,200]"},
        {"MAIN_MPS", "0.6"},
        {"FEVER_KANKAKU_TIME", "2400000"},
        {"SOUCHI_MPS_ARRAY", "[0.1,0.5,2,10,40,100,400,6666,98765,1199998.8,20000000,130000000,3120000000]"},
        {"nosuchField", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(m.fieldText(c.name), c.text) << c.name;
}

}  // namespace
}  // namespace pelmo
