/*
 * Checks the tap field from its smallest parts up to the running game. The first tests step single
 * effects by hand: _set starts one, play_loop ages it by a frame, and it frees itself at the end
 * of its life. The CharaFieldArt tests build a field from the real library through buildField and
 * check its placed children, the sea level and the bar animation. The CharaFieldTap tests use
 * Game, which starts a whole session, presses the bar through the stage and reads the effect
 * pools, the money and the sounds. There the game's own frames age the effects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "support/AllocationCount.h"
#include "app/GameClasses.h"
#include "app/Main.h"
#include "game/CharaField.h"
#include "game/ChocoSea.h"
#include "game/FeverTsubu.h"
#include "game/GameScene.h"
#include "game/NumEffect.h"
#include "game/TsubuEffect.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "support/GameHarness.h"

namespace pelmo {
namespace {

using test::GameHarness;

// The game's own library with the game's classes.
Library& gameLibrary() {
    // Loaded on first use and then shared by the tests in this process. If loading throws, the
    // static stays unset and the next call tries again.
    static std::unique_ptr<Library> lib = [] {
        auto loaded = Library::load(PELMO_ASSET_DIR, gameClasses());
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(loaded.value());
    }();
    return *lib;
}

// Built as the game's registry builds it for a placed `chara_field`, for a running game's screen.
std::unique_ptr<CharaField> buildField(GameHarness& h) {
    // The field is constructed with a reference to the game screen, so the harness must have one
    // already. The library's children are put in before init runs, the same order the registry
    // uses.
    if (!h.main().gameScene) throw std::runtime_error("the game has no game screen");
    auto c = std::make_unique<CharaField>(*h.main().gameScene);
    gameLibrary().populate(*c, "CharaField");
    c->init();
    return c;
}

// ---- the effects on their own ----

TEST(TsubuEffect, CentresOnTheTouchThenFallsAndFadesForTwentyFrames) {
    TsubuEffect t(Picture::solid("grain", 24, 20, 0x5a3420));
    EXPECT_FALSE(t._isActive());
    EXPECT_FALSE(t.visible);
    t._set(100, 50);
    EXPECT_TRUE(t._isActive());
    EXPECT_TRUE(t.visible);
    // The picture is 24 by 20, so centring on (100, 50) puts its corner at 100 - 12 = 88 and 50 -
    // 10 = 40.
    EXPECT_DOUBLE_EQ(t.x, 88);
    EXPECT_DOUBLE_EQ(t.y, 40);
    EXPECT_DOUBLE_EQ(t.alpha, 1);
    // Nineteen steps, one short of the full life. Each moves the grain down 3 and takes 0.05 from
    // its alpha, which leaves y at 97 and alpha at 0.05; the twentieth step frees it.
    for (int i = 1; i < 20; ++i) t.play_loop();
    EXPECT_TRUE(t._isActive()) << "a grain lives 20 frames";
    EXPECT_DOUBLE_EQ(t.y, 40 + 19 * 3);
    EXPECT_NEAR(t.alpha, 0.05, 1e-9);
    t.play_loop();
    EXPECT_FALSE(t._isActive());
    EXPECT_FALSE(t.visible);
    const double y = t.y;
    t.play_loop();
    EXPECT_DOUBLE_EQ(t.y, y) << "a free grain stays put";
}

TEST(NumEffect, ShowsPlainDigitsAndFloatsUpForThirtyFourFrames) {
    std::unique_ptr<NumEffect> n = NumEffect::create(gameLibrary());
    EXPECT_FALSE(n->visible);
    EXPECT_FALSE(n->mouseEnabled);
    EXPECT_FALSE(n->mouseChildren);
    n->_set(30, 200, 1000000);
    EXPECT_EQ(n->num_text->text(), "+1000000") << "no grouping commas";
    EXPECT_DOUBLE_EQ(n->x, 30);
    EXPECT_DOUBLE_EQ(n->y, 200);
    // Runs 33 steps, each 3 upwards, from 200 to 101. The 34th step then frees the number.
    for (int i = 1; i < 34; ++i) n->play_loop();
    EXPECT_TRUE(n->_isActive()) << "freed on the 34th frame, not before";
    EXPECT_DOUBLE_EQ(n->y, 200 - 33 * 3);
    n->play_loop();
    EXPECT_FALSE(n->_isActive());
    EXPECT_FALSE(n->visible);
    n->_set(0, 0, 7);
    EXPECT_EQ(n->num_text->text(), "+7");
    EXPECT_DOUBLE_EQ(n->alpha, 1) << "a reused number starts opaque";
}

TEST(FeverTsubu, OnlyAGridGrainCanBeCaughtAndItFallsOutOfTheField) {
    GameHarness h;
    CharaField owner(*h.main().gameScene);
    FeverTsubu g(Picture::solid("piece", 32, 54, 0x7b4a2d), owner, 7);
    EXPECT_EQ(g.myNumber, 7);
    EXPECT_FALSE(g._isActive());
    // A free grain is parked at PARK_X as well as hidden, and it must return there once it has
    // fallen out.
    EXPECT_DOUBLE_EQ(g.x, CharaField::PARK_X);
    ASSERT_EQ(g.numChildren(), 1);
    EXPECT_DOUBLE_EQ(g.childAt(0)->x, -16) << "the picture is centred on the grain's position";
    EXPECT_DOUBLE_EQ(g.childAt(0)->y, -27);
    EXPECT_FALSE(g._tap()) << "a free grain cannot be caught";
    g._set(48, 400);
    EXPECT_TRUE(g.visible);
    g.play_loop();
    EXPECT_DOUBLE_EQ(g.y, 400) << "a grain in the grid does not fall by itself";
    EXPECT_TRUE(g._tap());
    EXPECT_FALSE(g._tap()) << "caught once";
    // Only a caught grain falls. Three steps take it from 400 to 490, and the fourth carries it
    // past 500, where it is freed and may be used again.
    g.play_loop();
    g.play_loop();
    g.play_loop();
    EXPECT_DOUBLE_EQ(g.y, 490);
    EXPECT_TRUE(g._isActive()) << "at 490 it is not yet past 500";
    g.play_loop();
    EXPECT_FALSE(g._isActive());
    EXPECT_FALSE(g.visible);
    EXPECT_DOUBLE_EQ(g.x, CharaField::PARK_X);
}

TEST(TapEffects, APressThroughAGrainOrANumberReachesTheClipBeneath) {
    // The fault this guards against: a picture takes the pointer for its container, so a grain
    // lying over the bar would turn a tap on the bar into a tap on the field.
    Stage stage;
    auto fieldOwned = std::make_unique<Container>();
    // The stage takes ownership and hands back a reference, so the objects stay usable here after
    // the moves.
    Container& field = stage.add(std::move(fieldOwned));
    auto barOwned = std::make_unique<Clip>();
    Clip& bar = field.add(std::move(barOwned));
    bar.add(std::make_unique<Bitmap>(Picture::solid("bar", 200, 200, 0x7b4a2d)));
    TsubuEffect& grain = field.add(std::make_unique<TsubuEffect>(Picture::solid("g", 40, 40, 0)));
    NumEffect& num = field.add(NumEffect::create(gameLibrary()));
    grain._set(100, 100);
    num._set(100, 100, 5);
    int barPresses = 0;
    bar.on(PointerType::Press, [&](PointerEvent&) { ++barPresses; });
    stage.pointerPress({100, 100});
    stage.pointerRelease({100, 100});
    // The grain spans 80 to 120 in both directions, so this second press is on its top edge, while
    // the bar beneath reaches from 0 to 200. Both presses must be counted by the bar.
    stage.pointerPress({100, 80});
    EXPECT_EQ(barPresses, 2);
}

// ---- the field built from the library ----

TEST(CharaFieldArt, HasEveryPlacedChildTheCodeUsesAndABarAnimationOfThirtySevenFrames) {
    GameHarness h;
    std::unique_ptr<CharaField> f = buildField(h);
    EXPECT_EQ(f->tap_in->totalFrames(), 37);
    EXPECT_EQ(f->tap_in->currentFrame(), 1);
    EXPECT_FALSE(f->tap_in->isPlaying());
    EXPECT_FALSE(f->sea_mc->mouseEnabled);
    EXPECT_FALSE(f->sea_mc->mouseChildren);
    EXPECT_FALSE(f->count_text->visible);
    // Fever time looks these up inside the boards.
    EXPECT_NE(f->feverYokoku_board->find<TextField>("_in/time_text"), nullptr);
    EXPECT_NE(f->limit_board->find<TextField>("_in/time_text"), nullptr);
    EXPECT_NE(f->feverMoney_eff->find<TextField>("_in/money_text"), nullptr);
    EXPECT_GE(f->limit_board->require<Clip>("_in").totalFrames(), 2);
    for (Clip* hidden : {f->fever_btn, f->limit_board, f->setsumei_mc, f->feverMoney_eff}) EXPECT_FALSE(hidden->visible) << hidden->name;
    const Rect b = f->boundsIn(f.get());
    EXPECT_LE(b.bottom(), CharaField::FIELD_HEIGHT) << "the field is drawn over the floor below it";
}

TEST(CharaFieldArt, SeaLevelFollowsTheDeviceCountAndEndsAtTheFieldsBottom) {
    GameHarness h;
    std::unique_ptr<CharaField> f = buildField(h);
    struct Case {
        std::int32_t devices;
        double level;
    };
    // The level starts at 430 and rises by 0.314 for each device, up to 500 devices. For 250 that
    // is 430 - 78.5 = 351.5, and at 500 it reaches 273, where 2000 devices also stay.
    for (Case c : {Case{0, 430}, Case{1, 429.686}, Case{250, 351.5}, Case{499, 273.314}, Case{500, 273}, Case{2000, 273}}) {
        f->setChocoSeaY(c.devices);
        EXPECT_NEAR(f->sea_mc->y, c.level, 1e-9) << c.devices << " devices";
        // Moving the sea must not open a gap below it: whatever the level, its lower edge stays on
        // the field's bottom.
        const Rect sea = f->sea_mc->boundsIn(f.get());
        EXPECT_NEAR(sea.bottom(), CharaField::FIELD_HEIGHT, 1e-6) << c.devices << " devices";
    }
}

TEST(CharaFieldArt, BarAnimationLoopsOverFramesTwoToThirtySevenAndRestsWhenStopped) {
    GameHarness h;
    std::unique_ptr<CharaField> f = buildField(h);
    Clip& anim = *f->tap_in;
    // Starts at frame 2, since frame 1 is only the resting pose. The first advance therefore
    // records frame 3.
    f->playTapMC();
    EXPECT_EQ(anim.currentFrame(), 2);
    std::vector<int> seen;
    for (int i = 0; i < 72; ++i) {
        anim.advance();
        seen.push_back(anim.currentFrame());
    }
    // Two full rounds of 36 frames: 3..37, then 2 again, never frame 1.
    EXPECT_EQ(seen[34], 37);
    EXPECT_EQ(seen[35], 2);
    EXPECT_EQ(seen[70], 37);
    EXPECT_EQ(seen[71], 2);
    for (int fr : seen) EXPECT_NE(fr, 1);
    // Goes to the last frame on purpose: this is where the loop jumps back to 2, so a stop made
    // here must win over that jump. The limit of 40 is more than one 36-frame round.
    for (int i = 0; i < 40 && anim.currentFrame() != 37; ++i) anim.advance();
    ASSERT_EQ(anim.currentFrame(), 37);
    anim.gotoAndStop(1);
    anim.advance();
    EXPECT_EQ(anim.currentFrame(), 1) << "a stop at frame 1 rests there";
    EXPECT_FALSE(anim.isPlaying());
}

// ---- the whole game ----

// `more` replaces or adds keys of the record.
GameHarness::Options pastTutorial(std::vector<std::pair<std::string, StoreValue>> more = {}) {
    test::Progress p;
    p.more = std::move(more);
    return p.options();
}

// A started session with shortcuts to its tap field. The scene and field pointers belong to the
// game inside h, so they are valid only as long as it keeps them.
struct Game {
    explicit Game(GameHarness::Options o = pastTutorial()) : h(std::move(o)) {
        scene = &h.startedGame();
        h.frames(2);
        field = scene->chara_field;
        // Throws because a fatal gtest assertion cannot be used in a constructor.
        if (!field || !field->tap_mc) throw std::runtime_error("the tap field is not placed on the game screen");
        h.soundNames();
    }
    // The bar's centre on the stage.
    Point barPoint(double dx = 0, double dy = 0) {
        // Measured in stage coordinates at each call, so the point follows the bar if it has moved
        // or is drawn at its pressed size.
        const Rect b = field->tap_mc->boundsIn(nullptr);
        return {b.x + b.width / 2 + dx, b.y + b.height / 2 + dy};
    }
    void pressBar(double dx = 0, double dy = 0) {
        Point p = barPoint(dx, dy);
        h.press(p.x, p.y);
    }
    void releaseBar(double dx = 0, double dy = 0) {
        Point p = barPoint(dx, dy);
        h.release(p.x, p.y);
    }
    int activeGrains() const {
        int n = 0;
        for (TsubuEffect* t : field->tsubuEffArray) n += t->_isActive();
        return n;
    }
    int activeNumbers() const {
        int n = 0;
        for (NumEffect* e : field->numEffArray) n += e->_isActive();
        return n;
    }
    GameHarness h;
    GameScene* scene = nullptr;
    CharaField* field = nullptr;
};

TEST(CharaFieldTap, APressEarnsPlaysTheTapSoundAndDropsAGrainAndANumberAtTheTouch) {
    Game g;
    const double money = g.h.main().state.money;
    const Point p = g.barPoint(-30, 20);
    // Effects live in the field's coordinates, and only the whole part of the touch is used: a
    // local x of 123.7 would place them at 123.
    const Point local = g.field->globalToLocal(p);
    g.pressBar(-30, 20);
    EXPECT_EQ(g.h.soundNames(), "ChocoTapSound@1");
    EXPECT_DOUBLE_EQ(g.h.main().state.money, money + 1);
    EXPECT_EQ(g.h.main().state.tapCount, 1);
    EXPECT_EQ(g.field->tapFlg, 1);
    EXPECT_DOUBLE_EQ(g.field->tap_mc->scaleX, 0.96);
    EXPECT_DOUBLE_EQ(g.field->tap_mc->scaleY, 0.96);
    TsubuEffect& grain = *g.field->tsubuEffArray[0];
    ASSERT_TRUE(grain._isActive());
    EXPECT_DOUBLE_EQ(grain.x + grain.width() / 2, static_cast<std::int32_t>(local.x));
    EXPECT_DOUBLE_EQ(grain.y + grain.height() / 2, static_cast<std::int32_t>(local.y));
    NumEffect& num = *g.field->numEffArray[0];
    ASSERT_TRUE(num._isActive());
    EXPECT_EQ(num.num_text->text(), "+1");
    EXPECT_DOUBLE_EQ(num.x, static_cast<std::int32_t>(local.x));
    EXPECT_EQ(g.h.find("@scene/chara_field/tsubuEff0"), &grain);
    EXPECT_EQ(g.h.find("@scene/chara_field/numEff0"), &num);
    g.releaseBar(-30, 20);
    EXPECT_DOUBLE_EQ(g.field->tap_mc->scaleX, 1);
    EXPECT_EQ(g.field->tapFlg, 0);
    // Twenty frames end the grain's life, while the number has 34 and must still be showing.
    g.h.frames(20);
    EXPECT_FALSE(grain._isActive()) << "the field's update ages the grain: 20 frames";
    EXPECT_TRUE(num._isActive());
}

TEST(CharaFieldTap, SlidingOffTheBarRestoresItsSizeAtOnce) {
    Game g;
    g.pressBar();
    ASSERT_DOUBLE_EQ(g.field->tap_mc->scaleX, 0.96);
    const Rect b = g.field->tap_mc->boundsIn(nullptr);
    // The button is still held here, so leaving the bar alone has to undo the press, without
    // waiting for a release.
    g.h.move(b.x - 20, b.y + b.height / 2);  // onto the background beside the bar
    EXPECT_DOUBLE_EQ(g.field->tap_mc->scaleX, 1);
    EXPECT_DOUBLE_EQ(g.field->tap_mc->scaleY, 1);
    EXPECT_EQ(g.field->tapFlg, 0);
}

TEST(CharaFieldTap, AFullPoolDropsTheEffectButNeverTheTap) {
    Game g;
    const double money = g.h.main().state.money;
    // One frame passes per tap, so after eleven taps the oldest grain is only 11 frames into its
    // 20. All ten places are still taken and the last tap finds none free.
    for (int i = 0; i < 11; ++i) {
        g.pressBar();  // always the same spot: each later tap lands on the earlier grains
        g.releaseBar();
        g.h.frames(1);
    }
    EXPECT_EQ(g.activeGrains(), 10) << "the eleventh tap within 20 frames shows no grain";
    EXPECT_EQ(g.activeNumbers(), 11) << "but shows its number";
    EXPECT_EQ(g.h.main().state.tapCount, 11);
    // A lower bound only, because the frames between the taps add the ordinary production to the
    // money.
    EXPECT_GE(g.h.main().state.money, money + 11);
    // No frames run in this loop, so no number is freed. Four taps fill the pool from 11 to 15 and
    // the fifth shows nothing, yet each tap is still counted.
    for (int i = 0; i < 5; ++i) {
        g.pressBar();
        g.releaseBar();
    }
    EXPECT_EQ(g.activeNumbers(), 15);
    g.pressBar();
    EXPECT_EQ(g.activeNumbers(), 15) << "the sixteenth number is dropped";
    EXPECT_EQ(g.h.main().state.tapCount, 17);
}

TEST(CharaFieldTap, ATapShowsTheTapValueOfTheBoughtItemWithoutCommas) {
    Game g(pastTutorial({{"mainItemBuyFlgArray", IntArray{1, 1, 1, 1}}}));
    // Confirms that the bought items really give a tap value of seven digits; a smaller one could
    // not show whether commas are left out.
    ASSERT_EQ(g.scene->tapMoney, 1000000);
    g.pressBar();
    EXPECT_EQ(g.field->numEffArray[0]->num_text->text(), "+1000000");
}

TEST(CharaFieldTap, TheBarAnimationClicksOnFrameSixteenAndFloatsAPlusOneOnFrameTwentyTwo) {
    Game g;
    Clip& anim = *g.field->tap_in;
    ASSERT_TRUE(anim.isPlaying()) << "the screen starts the bar past the tutorial";
    const double money = g.h.main().state.money;
    // Step to the frame before 16, then one frame.
    int guard = 0;
    while (anim.currentFrame() != 15 && guard++ < 80) g.h.frames(1);
    // Clears the sounds of the frames stepped through, so the next read holds frame 16 alone.
    g.h.soundNames();
    g.h.frames(1);
    ASSERT_EQ(anim.currentFrame(), 16);
    EXPECT_EQ(g.h.soundNames(), "ChocoKachiSound1@0.3 ChocoKachiSound2@0.3");
    while (anim.currentFrame() != 21 && guard++ < 160) g.h.frames(1);
    // Frame 21 must show no number yet, which ties the one found next to frame 22.
    EXPECT_EQ(g.activeNumbers(), 0);
    g.h.frames(1);
    ASSERT_EQ(anim.currentFrame(), 22);
    ASSERT_EQ(g.activeNumbers(), 1);
    NumEffect& n = *g.field->numEffArray[0];
    EXPECT_EQ(n.num_text->text(), "+1");
    // Set on frame 22; the field's update of the same frame already moved it once or not at all.
    EXPECT_DOUBLE_EQ(n.x, 210);
    EXPECT_NEAR(n.y, 160, 3.0001);
    EXPECT_EQ(g.h.main().state.tapCount, 0) << "the animation's number earns nothing";
    EXPECT_LE(g.h.main().state.money - money, 1.0) << "only the ordinary production of two frames";
}

TEST(CharaFieldTap, FramesAndEffectsAllocateNothingOnceTheFieldIsBuilt) {
    Game g;
    CharaField& f = *g.field;
    // Twelve calls exceed the ten grains, so the full pool has been met before counting starts,
    // and the numbers already hold text.
    for (int i = 0; i < 12; ++i) {
        f.setTsubuEffect(100 + i, 200);
        f.setNumEffect(100 + i, 200, 123456 + i);
    }
    // From here the count must not move. The 40 frames are long enough for effects to expire and
    // be reused, and the largest 32-bit value makes a longer text than any shown before, so a
    // buffer that had to grow would be noticed.
    const long long before = test::allocationCount();
    for (int frame = 0; frame < 40; ++frame) {
        f.play_loop();
        if (frame % 3 == 0) {
            f.setTsubuEffect(300, 100);
            f.setNumEffect(300, 100, 2147483647);
        }
    }
    f.setChocoSeaY(321);
    EXPECT_EQ(test::allocationCount() - before, 0);
}

TEST(CharaFieldTap, RemovalStopsTheBarAndItsTapsAndTakesItOutOfTheField) {
    Game g;
    CharaField& f = *g.field;
    Clip* bar = f.tap_mc;
    // Taken before the removal, since the bar's place on the stage cannot be measured through the
    // field afterwards.
    const Point p = g.barPoint();
    f._remove();
    EXPECT_FALSE(f.contains(*bar));
    EXPECT_EQ(f.tap_in->currentFrame(), 1);
    EXPECT_FALSE(f.tap_in->isPlaying());
    const std::int32_t taps = g.h.main().state.tapCount;
    g.h.press(p.x, p.y);
    EXPECT_EQ(g.h.main().state.tapCount, taps);
    g.h.soundNames();
    // Forty frames are more than one full round of 36, so an animation still running would pass
    // frame 16 and click.
    g.h.frames(40);
    EXPECT_EQ(g.h.soundNames().find("ChocoKachi"), std::string::npos);
}

}  // namespace
}  // namespace pelmo
