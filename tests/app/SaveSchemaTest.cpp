#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <string>

#include "app/Main.h"
#include "model/SaveSchema.h"
#include "game/CharaField.h"
#include "game/ChocoSea.h"
#include "game/GameScene.h"
#include "game/ResultPop.h"
#include "game/InfoBar.h"
#include "shop/ShopScene.h"
#include "platform/store/SqliteStore.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;
using test::Progress;

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();

const char* typeName(save::Stored type) {
    switch (type) {
        case save::Stored::Number: return "a number";
        case save::Stored::Integer: return "an integer";
        case save::Stored::IntList: return "a list";
        case save::Stored::IntTable: return "a table";
        case save::Stored::Text: return "text";
    }
    return "?";
}

TEST(SaveSchema, EveryRowIsFoundByItsNameAndNamesAreUnique) {
    for (const save::Entry& e : save::TABLE) {
        SCOPED_TRACE(std::string(e.name));
        EXPECT_EQ(save::find(e.name), &e);
        EXPECT_EQ(save::name(e.key), e.name);
        EXPECT_LE(e.min, e.max);
        EXPECT_EQ(e.length == 0, e.type != save::Stored::IntList && e.type != save::Stored::IntTable);
    }
    EXPECT_EQ(save::find("monye"), nullptr);
    EXPECT_EQ(save::find(""), nullptr);
}

TEST(SaveSchema, NumbersTakeTheKeysStoredType) {
    EXPECT_EQ(save::numberAs(save::Key::tapCount, 12), StoreValue(std::int32_t{12}));
    EXPECT_EQ(save::numberAs(save::Key::tapCount, 12.5), StoreValue(12.5));  // a damaged value stays as it is
    EXPECT_EQ(save::numberAs(save::Key::tapCount, 3e9), StoreValue(3e9));    // beyond 32 bits
    EXPECT_EQ(save::numberAs(save::Key::lastAppData, -5), StoreValue(std::int32_t{-5}));
    EXPECT_EQ(save::numberAs(save::Key::money, 12), StoreValue(12.0));
    EXPECT_EQ(save::numberAs(save::Key::lastSnsTime, 1), StoreValue(1.0));
}

// A session that writes every kind of key the game has: taps, purchases on the game screen and in
// the shop, a whole fever time, the news panel, the sound button, going away and coming back, and
// the exit. Every key then in the record is one of the schema's, stored in the schema's type.
TEST(SaveSchema, EveryKeyAPlayedSessionWritesIsInTheSchemaWithItsType) {
    Progress p;
    p.money = 1e12;
    p.feverAgoMs = MainState::FEVER_KANKAKU_TIME;
    p.more = {{"totalMakeMoney", 1e6}};
    GameHarness h(p.options());
    GameScene* s = &h.startedGame();
    Main& m = h.main();

    for (int i = 0; i < 100; ++i) s->mainTap();  // main item 0 unlocks at 100 taps
    for (int i = 0; i < 25; ++i) s->lvUpFloor(0);
    s->lvUpFloor(1);
    h.frames(30);  // the periodic save

    // A fever time from the switch to the credit.
    ASSERT_EQ(s->fever.feverStat, FeverStat::Due);
    h.tap(*s->chara_field->fever_btn);
    ASSERT_EQ(s->fever.feverStat, FeverStat::Playing);
    const Point a = s->chara_field->localToGlobal({1, CharaField::FEVER_TSUBU_STDY});
    const Point b = s->chara_field->localToGlobal({639, CharaField::FEVER_TSUBU_STDY});
    h.frames(60);
    h.press(a.x, a.y);
    h.frames(1);
    h.move(b.x, b.y);
    h.frames(1);
    h.release(b.x, b.y);
    for (int i = 0; i < 2000 && s->fever.feverStat != FeverStat::ResultOpen; ++i) h.frames(1);
    ASSERT_EQ(s->fever.feverStat, FeverStat::ResultOpen);
    for (int i = 0; i < 400 && s->result_pop->dispFlg != ResultPop::Reveal::Done; ++i) h.frames(1);
    h.tap(*s->result_pop->close_btn);
    h.frames(2);
    ASSERT_EQ(s->fever.feverStat, FeverStat::Waiting);

    // The news panel folded, the sound off and on again.
    s->_news_btn();
    h.frames(30);
    h.tap(*s->info_bar->sound_btn);
    h.tap(*s->info_bar->sound_btn);

    // The shop: a floor item and a main item.
    m.toShop();
    h.frames(12);
    auto* shop = dynamic_cast<ShopScene*>(m.shopScene);
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->buyFloorItem(0, 0));
    EXPECT_TRUE(shop->buyMainItem(0));
    h.frames(30);

    h.deactivate();
    h.advanceClock(60'000);
    h.activate();
    h.frames(30);
    h.exit();

    // What reached the disk, read as the next start reads it.
    auto store = SqliteStore::open(h.saveDir(), "pelmo");
    const std::vector<std::string> keys = store->keys();
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const save::Entry* entry = save::find(key);
        ASSERT_NE(entry, nullptr) << "the game wrote a key the save schema does not know";
        const std::optional<StoreValue> value = store->get(key);
        ASSERT_TRUE(value.has_value());
        EXPECT_TRUE(save::holdsItsType(*entry, *value)) << "not stored as " << typeName(entry->type);
    }
    // The session did write what it set out to.
    for (const char* written : {"feverTimeNum", "feverTotalMoney", "feverMoneyMax", "feverTsubuCntKiroku", "newsOpenFlg", "soundNg",
                                "lastAppData", "tapMakeMoney", "moneyMax"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), written), keys.end()) << written;
}

// A player's file may hold its numbers as text; read whole as numbers, the progress stays.
TEST(SaveSchema, ARecordOfNumbersAsTextKeepsThePlayersProgress) {
    GameHarness::Options o;
    IntArray devices(13, 0);
    devices[0] = 20;
    IntArray open(13, 0);
    open[0] = 1;
    o.record = {{"initFlg", std::string("1")},
                {"gameStartFlg", std::string("1")},
                {"tutoFlg", std::string("7")},
                {"money", std::string("500")},
                {"tapCount", std::string("1234")},
                {"feverTimeNum", std::string("3")},
                {"totalMakeMoney", std::string("98765.5")},
                {"lastTime", std::to_string(static_cast<long long>(o.clockMs))},
                {"lastFeverTime", std::to_string(static_cast<long long>(o.clockMs))},
                {"souchiNumArray", devices},
                {"floorOpenFlgArray", open},
                {"floorItemBuyFlgArray", IntTable(13, IntArray(3, 0))},
                {"floorItemCheckFlgArray", IntTable(13, IntArray(3, 0))},
                {"mainItemBuyFlgArray", IntArray(4, 0)},
                {"mainItemCheckFlgArray", IntArray(4, 0)}};
    GameHarness h(o);
    h.startedGame();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "after a restart");
        Main& m = h.main();
        EXPECT_EQ(m.state.tutoFlg, TutoStep::Finished);
        EXPECT_EQ(m.state.gameStartFlg, 1);
        EXPECT_EQ(m.state.tapCount, 1234);
        EXPECT_EQ(m.state.feverTimeNum, 3);
        EXPECT_GE(m.state.money, 500);
        EXPECT_GE(m.state.totalMakeMoney, 98765.5);
        EXPECT_EQ((*m.state.souchiNumArray)[0], 20);
        EXPECT_DOUBLE_EQ(m.state.lastFeverTime, o.clockMs);
        h.restart();
        h.startedGame();
    }
}

// Counts the game raises stop at the largest 32-bit integer: a device bought at the top neither
// wraps the count (nor the rate) nor takes the pieces; taps and fever times stay there.
TEST(SaveSchema, CountsStopAtThe32BitLimit) {
    Progress p;
    p.money = DBL_MAX;
    p.souchi[0] = I32_MAX;
    p.open[0] = 1;
    p.tapCount = I32_MAX;
    p.more = {{"feverTimeNum", I32_MAX}};
    GameHarness h(p.options());
    GameScene& s = h.startedGame();
    Main& m = h.main();
    const double mps = m.state.mps;
    ASSERT_GT(mps, 0);

    EXPECT_FALSE(s.lvUpFloor(0));
    EXPECT_EQ((*m.state.souchiNumArray)[0], I32_MAX);
    EXPECT_EQ(m.state.money, DBL_MAX);
    EXPECT_EQ(m.state.mps, mps);

    s.mainTap();
    EXPECT_EQ(m.state.tapCount, I32_MAX);

    m.state.addFeverTimeNum();
    EXPECT_EQ(m.state.feverTimeNum, I32_MAX);

    // A floor below the top still takes its device.
    EXPECT_TRUE(s.lvUpFloor(1));
    EXPECT_EQ((*m.state.souchiNumArray)[1], 1);
    h.frames(30);
    h.restart();
    h.startedGame();
    EXPECT_EQ((*h.main().state.souchiNumArray)[0], I32_MAX);
    EXPECT_EQ(h.main().state.tapCount, I32_MAX);
    EXPECT_EQ(h.main().state.feverTimeNum, I32_MAX);
}

// The sea's level adds up the device counts of all floors: two of them past 2^31 together.
TEST(SaveSchema, TheSeaLevelSumsTheDeviceCountsIn64Bits) {
    Progress p;
    p.money = 1e12;
    p.souchi[0] = I32_MAX;
    p.souchi[1] = 1;
    p.open[0] = p.open[1] = 1;
    GameHarness h(p.options());
    GameScene& s = h.startedGame();
    ChocoSea& sea = *s.chara_field->sea_mc;
    EXPECT_EQ(sea.y, CharaField::CHOCO_SEA_Y_MIN);  // the highest level, not a wrapped negative sum
    EXPECT_TRUE(s.lvUpFloor(1));
    EXPECT_EQ(sea.y, CharaField::CHOCO_SEA_Y_MIN);
}

}  // namespace
}  // namespace pelmo
