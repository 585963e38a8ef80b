/*
 * Turns presses on the chocolate bar into taps for the game screen and shows their passing
 * effects, drawn from fixed pools whose free members wait off the stage. init finds the placed
 * children and hooks the bar's frame actions, and must come before _start, which fills the pools
 * and starts listening. After that play_loop moves the effects and the fever grains on, step by
 * step. _remove ends the listening and detaches the bar. Fever time shares this object's fields,
 * but apart from its listeners and pool its logic lives in CharaFieldFever.cpp.
 */
#include "game/CharaField.h"

#include <string>

#include "game/ChocoSea.h"
#include "game/FeverTsubu.h"
#include "game/GameScene.h"
#include "game/NumEffect.h"
#include "game/TsubuEffect.h"
#include "platform/Platform.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

CharaField::CharaField(GameScene& parentMC) : parentMC(parentMC), fever(parentMC.fever) {
    // -1 marks an empty slot. Zero would not do, since 0 is the pool index of the first grain.
    for (auto& row : feverTsubuIndexArray) row.fill(-1);
}

CharaField::~CharaField() = default;

void CharaField::init() {
    tap_mc = &require<Clip>("tap_mc");
    tap_in = &tap_mc->require<Clip>("_in");
    sea_mc = &require<ChocoSea>("sea_mc");
    count_text = &require<TextField>("count_text");
    feverMoney_eff = &require<Clip>("feverMoney_eff");
    feverYokoku_board = &require<Clip>("feverYokoku_board");
    fever_btn = &require<Clip>("fever_btn");
    limit_board = &require<Clip>("limit_board");
    setsumei_mc = &require<Clip>("setsumei_mc");
    tap_in->gotoAndStop(1);
    sea_mc->fitBottom(FIELD_HEIGHT);
    count_text->mouseEnabled = false;
    count_text->visible = false;
    // Display only: with the pointer switched off, these boards cannot take presses meant for the
    // bar or the grains beneath. fever_btn is left out because it has its own press listener.
    for (Clip* c : {feverMoney_eff, feverYokoku_board, limit_board, setsumei_mc}) {
        c->mouseEnabled = false;
        c->mouseChildren = false;
    }
    attachTapScripts();
}

void CharaField::attachTapScripts() {
    // The bar's animation rests on frame 1 and loops over 2 to 37: playing past 37 lands on 1,
    // which sends it on at 2 in the same tick. A stop at frame 1 (gotoAndStop) does not loop.
    tap_in->addFrameScript(1, [this] {
        if (tap_in->isPlaying()) tap_in->gotoAndPlay(TAP_LOOP_FIRST);
    });
    // Both actions run once in each pass of the 2 to 37 loop, so the clicks and the automatic
    // number keep the animation's pace and fall silent when it stops.
    tap_in->addFrameScript(KACHI_FRAME, [this] { playChocoKachiSound(); });
    tap_in->addFrameScript(AUTO_TSUBU_FRAME, [this] { addAutoTsubu(); });
}

// A second call returns at once; otherwise the pools would be built twice and each press handled
// twice.
void CharaField::_start() {
    if (started_) return;
    started_ = true;
    Library& lib = parentMC.platform.library();

    std::shared_ptr<const Picture> feverPic = lib.picture("IMG_FeverTsubu");
    for (std::int32_t i = 0; i < FEVER_TSUBU_MAX; ++i) {
        auto g = std::make_unique<FeverTsubu>(feverPic, *this, i);
        g->name = "feverTsubu" + std::to_string(i);
        feverTsubuArray[i] = &add(std::move(g));
    }
    // The grains were added after the placed children, so these three are lifted back above them.
    // The order counts: fever_btn, raised last, ends up over the other two.
    raise(*setsumei_mc);
    raise(*limit_board);
    raise(*fever_btn);

    std::shared_ptr<const Picture> tsubuPic = lib.picture("IMG_Tsubu");
    for (std::int32_t i = 0; i < TSUBU_EFF_MAX; ++i) {
        auto t = std::make_unique<TsubuEffect>(tsubuPic);
        t->name = "tsubuEff" + std::to_string(i);
        t->x = PARK_X;
        tsubuEffArray[i] = &add(std::move(t));
    }
    for (std::int32_t i = 0; i < NUM_EFF_MAX; ++i) {
        std::unique_ptr<NumEffect> n = NumEffect::create(lib);
        n->name = "numEff" + std::to_string(i);
        n->x = PARK_X;
        numEffArray[i] = &add(std::move(n));
    }

    listeners_.listen(*tap_mc, PointerType::Press, [this](PointerEvent& e) { _tap_down(e); });
    listeners_.listen(*tap_mc, PointerType::Release, [this](PointerEvent&) { _tap_up(); });
    // Sliding off the bar while holding it counts as letting go, since the release may then happen
    // elsewhere and leave the bar shrunk.
    listeners_.listen(*tap_mc, PointerType::Out, [this](PointerEvent&) { _tap_up(); });
    listeners_.listen(*fever_btn, PointerType::Press, [this](PointerEvent&) { _fever_btn(); });
    listeners_.listen(*this, PointerType::Press, [this](PointerEvent& e) { _fever_tapDown(e); });
    // Entering counts only with the pointer down: a touch always is, but a mouse merely passing
    // over the field must not sweep the grains.
    listeners_.listen(*this, PointerType::Over, [this](PointerEvent& e) {
        if (const Stage* st = stage(); st && st->pointerDown()) _fever_tapDown(e);
    });
    listeners_.listen(*this, PointerType::Out, [this](PointerEvent& e) { _fever_tapUp(e); });
    listeners_.listen(*this, PointerType::Release, [this](PointerEvent& e) { _fever_tapUp(e); });
}

// Listeners go first, so no pointer event reaches a bar that is being taken out. Without init
// there is no bar, and nothing more to undo.
void CharaField::_remove() {
    listeners_.clear();
    if (!tap_mc) return;
    tap_in->gotoAndStop(1);
    tap_mc->gotoAndStop(1);
    tapFlg = false;
    // Kept alive (pointers to it stay valid) but out of the tree, so no tick reaches its frame actions.
    if (contains(*tap_mc)) removedTap_ = removeChild(*tap_mc);
}

// Each grain takes its own step before feverDispStep shifts the grid, sweeps it or refills it, so
// a grain placed there first steps on the next call.
void CharaField::play_loop() {
    for (TsubuEffect* t : tsubuEffArray)
        if (t) t->play_loop();
    for (NumEffect* n : numEffArray)
        if (n) n->play_loop();
    for (FeverTsubu* g : feverTsubuArray)
        if (g && g->_isActive()) g->play_loop();
    feverDispStep();
}

bool CharaField::isEffect(const DisplayObject& o) const {
    for (const TsubuEffect* t : tsubuEffArray)
        if (t == &o) return true;
    for (const NumEffect* n : numEffArray)
        if (n == &o) return true;
    return false;
}

void CharaField::playTapMC() {
    if (tap_in) tap_in->gotoAndPlay(TAP_LOOP_FIRST);
}

// Takes the first free member. With all ten busy the tap simply shows no grain; its earnings do
// not depend on this.
void CharaField::setTsubuEffect(std::int32_t px, std::int32_t py) {
    for (TsubuEffect* t : tsubuEffArray) {
        if (t && !t->_isActive()) {
            t->_set(px, py);
            return;
        }
    }
}

// Tap numbers and the bar's automatic ones share this pool; with all fifteen in use, a new number
// is dropped.
void CharaField::setNumEffect(std::int32_t px, std::int32_t py, std::int32_t number) {
    for (NumEffect* n : numEffArray) {
        if (n && !n->_isActive()) {
            n->_set(px, py, number);
            return;
        }
    }
}

// y grows downwards, so a rising sea means a smaller y. 100 devices give 430 - 31.4 = 398.6; 1000
// would give 116 and are held at 273.
void CharaField::setChocoSeaY(std::int64_t n) {
    double level = CHOCO_SEA_Y_MAX + n * CHOCO_SEA_Y_MOVE_TANNI;
    if (level < CHOCO_SEA_Y_MIN) level = CHOCO_SEA_Y_MIN;
    if (!sea_mc) return;
    sea_mc->y = level;
    sea_mc->fitBottom(FIELD_HEIGHT);
}

// Shows a "1" only; no money is added here.
void CharaField::addAutoTsubu() {
    setNumEffect(AUTO_TSUBU_X, AUTO_TSUBU_Y, 1);
}

void CharaField::playChocoKachiSound() {
    parentMC.sounds().chocoKachiSound1.play(0, 0, &parentMC.levels().soundTransform30);
    parentMC.sounds().chocoKachiSound2.play(0, 0, &parentMC.levels().soundTransform30);
}

void CharaField::_tap_down(PointerEvent& e) {
    parentMC.sounds().chocoTapSound.play(0, 0, &parentMC.levels().soundTransform100);
    // The effects are children of the field, so the press point has to be in field coordinates,
    // cut to whole pixels.
    const Point p = globalToLocal(e.stage);
    const auto px = static_cast<std::int32_t>(p.x);
    const auto py = static_cast<std::int32_t>(p.y);
    setTsubuEffect(px, py);
    // tapMoney is read before mainTap runs, so the number shown is the value the tap began with.
    setNumEffect(px, py, parentMC.tapMoney);
    parentMC.mainTap();
    tapFlg = true;
    tap_mc->scaleX = TAP_SCALE;
    tap_mc->scaleY = TAP_SCALE;
}

void CharaField::_tap_up() {
    // Out also arrives when the pointer merely passes over the bar, and again after a release;
    // only a held bar has anything to undo.
    if (!tapFlg) return;
    tap_mc->scaleX = 1;
    tap_mc->scaleY = 1;
    tapFlg = false;
}

void CharaField::printableFields(FieldList& fields) const {
    // The fever's state is the fever time's; shown here too, beside the grains' own state, as
    // scripts look for it on the tap field.
    fields.add("tapFlg", tapFlg)
        .add("feverStat", fever.feverStat)
        .add("feverDispStat", feverDispStat())
        .add("feverDispCnt", feverDispCnt)
        .add("feverTsubuPosY", feverTsubuPosY)
        .add("feverTapFlg", feverTapFlg)
        .add("feverTapPreX", feverTapPreX)
        .add("feverTapPreY", feverTapPreY)
        .add("feverTsubuIndexArray", feverTsubuIndexArray);
}

}  // namespace pelmo
