// The fever time on its own, over a record in memory: when it falls due and for whom, what each
// step, the start and the result's closing give, and what reaches the record.
#include <gtest/gtest.h>

#include <vector>

#include "model/FeverTime.h"
#include "model/MainState.h"
#include "platform/core/Clock.h"
#include "platform/store/MemoryStore.h"
#include "support/GameTables.h"

namespace pelmo {
namespace {

using Kind = FeverEvent::Kind;

constexpr double START_MS = 1700000000000.0;

// A game past its tutorial whose last regular fever started `agoMs` before now.
struct Fever {
    // loadSaveData comes first because it sets a last fever time of its own, which would overwrite
    // the one given here. The clock is not advanced in these tests, so agoMs alone decides how old
    // the last fever is.
    explicit Fever(double agoMs, TutoStep tutoFlg = TutoStep::Finished) {
        state.loadSaveData();
        state.tutoFlg = tutoFlg;
        state.lastFeverTime = START_MS - agoMs;
        fever.enterScreen();
    }
    // Steps until the fever leaves `from`, at most `limit` times; the events on the way but None.
    std::vector<FeverEvent> stepWhile(FeverStat from, int limit = 1000) {
        std::vector<FeverEvent> events;
        // The state is checked before each step, so the event of the step that leaves `from` is
        // still collected, as the last one. The limit ends the loop if the fever gets stuck, and
        // the caller's checks on the events then fail.
        for (int i = 0; i < limit && fever.feverStat == from; ++i)
            if (FeverEvent e = fever.step(); e.kind != Kind::None) events.push_back(e);
        return events;
    }

    // The order matters: state works on the store and the clock, and fever works on state, so each
    // is built after what it needs.
    MemoryStore store;
    VirtualClock clock{START_MS};
    MainState state{store, clock, test::gamePro()};
    FeverTime fever{state};
};

TEST(FeverTimeAlone, FallsDueByTheTimetableOrByAShareAndIsAnnouncedOnce) {
    struct Case {
        const char* what;
        double agoMs;
        TutoStep tutoFlg;
        bool shared;
        bool dueOnTheGameScreen, dueElsewhere;
    } cases[] = {
        {"a second before the forty minutes", MainState::FEVER_KANKAKU_TIME - 1000, TutoStep::Finished, false, false, false},
        {"at forty minutes", MainState::FEVER_KANKAKU_TIME, TutoStep::Finished, false, true, true},
        {"long past, the tutorial not over", 1e9, TutoStep::LastPop, false, false, false},
        {"a share's, the regular one not due", 0, TutoStep::Finished, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways of asking are tried on a fresh game: step() on the game screen, notice()
        // elsewhere. A fever earned by a share shows up through step() only; notice() leaves it
        // waiting.
        for (bool onGame : {true, false}) {
            Fever f(c.agoMs, c.tutoFlg);
            if (c.shared) f.fever.earnByShare();
            const FeverEvent e = onGame ? f.fever.step() : f.fever.notice();
            const bool due = onGame ? c.dueOnTheGameScreen : c.dueElsewhere;
            EXPECT_EQ(e.kind, due ? Kind::Due : Kind::None) << (onGame ? "game screen" : "shop");
            EXPECT_EQ(f.fever.feverStat, due ? FeverStat::Due : FeverStat::Waiting);
            EXPECT_EQ(e.announced, due);
            EXPECT_EQ(f.state.feverInfoFlg, due ? 1 : 0);
            if (due) {
                EXPECT_EQ(f.store.flushedValue("feverInfoFlg"), StoreValue(std::int32_t(1)));
            }
            // Due stays due, and is not announced again, not even on the next screen.
            EXPECT_EQ((onGame ? f.fever.step() : f.fever.notice()).kind, Kind::None);
            // Entering a screen makes a due fever report Due once more, so that the new screen
            // learns of it. feverInfoFlg is already 1 by then, and announced stays false.
            f.fever.enterScreen();
            const FeverEvent again = onGame ? f.fever.step() : f.fever.notice();
            EXPECT_EQ(again.kind, due ? Kind::Due : Kind::None);
            EXPECT_FALSE(again.announced);
        }
    }
}

TEST(FeverTimeAlone, AWholeFeverGivesItsEventsInOrder) {
    Fever f(MainState::FEVER_KANKAKU_TIME);
    // The rate feeds the bonus, so it is set before the play ends.
    f.state.mps = 1000;
    // Nothing is due until a step has found it so, even though the forty minutes are already over.
    EXPECT_EQ(f.fever.start().kind, Kind::None) << "only a due fever starts";
    ASSERT_EQ(f.fever.step().kind, Kind::Due);

    const FeverEvent started = f.fever.start();
    EXPECT_EQ(started.kind, Kind::Started);
    EXPECT_EQ(f.fever.feverStat, FeverStat::Playing);
    EXPECT_EQ(f.state.feverTimeNum, 1);
    EXPECT_EQ(f.state.lastFeverTime, START_MS) << "the next regular one is timed from this start";
    EXPECT_EQ(f.state.feverInfoFlg, 0);
    EXPECT_EQ(f.store.flushedValue("lastFeverTime"), StoreValue(START_MS));
    EXPECT_EQ(f.fever.start().kind, Kind::None) << "started once";

    f.fever.addCatch(20);
    const std::vector<FeverEvent> play = f.stepWhile(FeverStat::Playing);
    // Twenty Second events count down from 19 to 0, and Ended follows as an event of its own after
    // the 0.
    ASSERT_EQ(play.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(play[i].kind, Kind::Second);
        EXPECT_EQ(play[i].seconds, 19 - static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(play[20].kind, Kind::Ended);
    EXPECT_EQ(f.fever.feverStat, FeverStat::After);
    EXPECT_DOUBLE_EQ(f.fever.feverBonusMoney, 40);  // ⌈1000 / 10000 × 20 × 20⌉
    // The 20 caught plus the bonus of 40. This is the total of one fever; the field of the same
    // name in state adds up over fevers, and both come to 60 here because it is the first.
    EXPECT_DOUBLE_EQ(f.fever.feverTotalMoney, 60);

    const std::vector<FeverEvent> wait = f.stepWhile(FeverStat::After);
    ASSERT_EQ(wait.size(), 2u);
    EXPECT_EQ(wait[0].kind, Kind::ResultSoon);
    EXPECT_EQ(wait[1].kind, Kind::ResultDue);
    EXPECT_TRUE(wait[1].record) << "a first catch beats the stored none";
    // The catch is stored when the result falls due, before the player closes it.
    EXPECT_EQ(f.fever.feverTsubuCntKiroku, 20);
    EXPECT_EQ(f.store.flushedValue("feverTsubuCntKiroku"), StoreValue(std::int32_t(20)));
    EXPECT_EQ(f.fever.feverStat, FeverStat::ResultOpen);
    EXPECT_EQ(f.fever.step().kind, Kind::None) << "the result waits for its close button";

    // Read before closing, because the total reaches the money only in closeResult.
    const double money = f.state.money;
    const FeverEvent closed = f.fever.closeResult();
    EXPECT_EQ(closed.kind, Kind::ResultClosed);
    EXPECT_DOUBLE_EQ(closed.credited, 60);
    EXPECT_DOUBLE_EQ(f.state.money, money + 60);
    EXPECT_DOUBLE_EQ(f.state.feverTotalMoney, 60);
    EXPECT_DOUBLE_EQ(f.state.feverMoneyMax, 60);
    EXPECT_EQ(f.store.flushedValue("feverTotalMoney"), StoreValue(60.0));
    EXPECT_EQ(f.fever.feverStat, FeverStat::Closing);
    // Closing lasts until the next step, which reports Over and goes back to Waiting.
    EXPECT_EQ(f.fever.step().kind, Kind::Over);
    EXPECT_EQ(f.fever.feverStat, FeverStat::Waiting);
    EXPECT_EQ(f.fever.step().kind, Kind::None) << "the next one is forty minutes away";
}

// The stored number is the last catch above zero, not the best one: after 30, a catch of 20 is
// stored without being a record. A catch of 0 leaves the 30 in place.
TEST(FeverTimeAlone, AShareFeverLeavesTheTimetableAndTheStoredCatchComparesWithEachFever) {
    struct Case {
        const char* what;
        std::int32_t stored, caught;
        bool record;
        std::int32_t storedAfter;
        double credited;
    } cases[] = {
        {"a better catch", 10, 20, true, 20, 20},
        {"a smaller catch replaces it unmarked", 30, 20, false, 20, 20},
        {"an equal catch is no record", 20, 20, false, 20, 20},
        {"no catch credits nothing and keeps it", 30, 0, false, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fever f(0);  // the regular one just started
        f.store.set("feverTsubuCntKiroku", c.stored);
        // The constructor has already entered a screen with an empty record, so the fever must
        // enter again to take up the catch just stored.
        f.fever.enterScreen();
        f.fever.earnByShare();
        ASSERT_EQ(f.fever.step().kind, Kind::Due);
        ASSERT_EQ(f.fever.start().kind, Kind::Started);
        // Starting uses up the share, so it cannot give a second fever.
        EXPECT_EQ(f.fever.snsFeverFlg, 0);
        EXPECT_EQ(f.state.lastFeverTime, START_MS) << "left as it was";
        f.fever.addCatch(c.caught);
        f.stepWhile(FeverStat::Playing);
        const std::vector<FeverEvent> wait = f.stepWhile(FeverStat::After);
        // back() on an empty vector is undefined, so the test stops here if no event came. The
        // last event is ResultDue, which carries the record mark.
        ASSERT_FALSE(wait.empty());
        EXPECT_EQ(wait.back().record, c.record);
        EXPECT_EQ(f.fever.closeResult().credited, c.credited);  // at a rate of 0: the catch alone
        EXPECT_EQ(f.fever.feverTsubuCntKiroku, c.storedAfter);
        EXPECT_EQ(f.store.get("feverTsubuCntKiroku"), StoreValue(c.storedAfter));
    }
}

TEST(FeverTimeAlone, LeavingTheGameCreditsAWaitingTotalOnce) {
    struct Case {
        const char* what;
        FeverStat at;
        std::int32_t caught;
        bool credited;
    } cases[] = {
        {"in the wait before the result", FeverStat::After, 5, true},
        {"with the result shown", FeverStat::ResultOpen, 5, true},
        {"in the play", FeverStat::Playing, 5, false},
        {"with nothing caught", FeverStat::ResultOpen, 0, false},
    };
    // Each case plays the fever to its end at a rate of 0, so the total is the catch alone.
    // Stepping on through After then opens the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fever f(MainState::FEVER_KANKAKU_TIME);
        f.fever.step();
        f.fever.start();
        f.fever.addCatch(c.caught);
        f.stepWhile(FeverStat::Playing);
        if (c.at == FeverStat::ResultOpen) f.stepWhile(FeverStat::After);
        // The play has already run out and its total is worked out; putting the state back to
        // Playing shows that the state decides whether leaving pays, not the total.
        if (c.at == FeverStat::Playing) f.fever.feverStat = FeverStat::Playing;
        const double money = f.state.money;
        EXPECT_EQ(f.fever.creditOnLeave(), c.credited);
        EXPECT_DOUBLE_EQ(f.state.money, money + (c.credited ? c.caught : 0));
        // A second call must answer false after a credit too, or leaving twice would pay twice.
        EXPECT_FALSE(f.fever.creditOnLeave()) << "once";
    }
}

}  // namespace
}  // namespace pelmo
