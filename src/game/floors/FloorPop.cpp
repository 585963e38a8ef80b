/*
 * Shows one floor's next purchase and repeats it while the button is held. Opening picks the floor
 * and fills the texts; a press goes through buyOne, which asks the owner to buy and then refreshes
 * the texts from arrays that belong to the owner. After a press that leaves the popup open,
 * play_loop drives the repeats by counting frames. init must run before the others, as they use
 * the child pointers it finds.
 */
#include "game/floors/FloorPop.h"

#include <algorithm>

#include "model/GamePro.h"
#include "model/MainState.h"
#include "model/NumberFormat.h"
#include "game/floors/FloorOwner.h"
#include "platform/Platform.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"

namespace pelmo {

FloorPop::FloorPop(FloorOwner& owner)
    : PricePop(owner),
      parentMC(owner),
      souchiNumArray(owner.souchiNumArray),
      floorOpenFlgArray(owner.floorOpenFlgArray),
      floorMpsArray(owner.floorMpsArray) {}

void FloorPop::init() {
    initPrice();
    floor_icon = &require<Clip>("floor_icon");
    fuka_mark = &floor_icon->require<DisplayObject>("fuka_mark");
    name_text = &require<TextField>("name_text");
    lv_label = &require<TextField>("lv_label");
    lv_text = &require<TextField>("lv_text");
    seisan_label = &require<TextField>("seisan_label");
    seisan_text = &require<TextField>("seisan_text");
    up_eff = &require<Clip>("up_eff");
    closed_no = &require<TextField>("closed_no");
    closed_text = &require<TextField>("closed_text");
    // A finger that slides off the button lets go of it.
    buy_btn->on(PointerType::Out, [this](PointerEvent&) { endHold(); });
}

void FloorPop::_open(std::int32_t no) {
    if (!GamePro::isFloor(no)) return;
    floorNo = no;
    // A hold left from the last floor must not go on buying for this one.
    endHold();
    beginOpen();
    // Must precede _reload, which shows this name when the floor is open.
    floorName = parentMC.gamePro.getFloorName(floorNo);
    // Clip frames count from 1, so floor 0 takes frame 1.
    floor_icon->gotoAndStop(floorNo + 1);
    _reload();
    startAd();
}

void FloorPop::_reload() {
    if (!GamePro::isFloor(floorNo)) return;
    const auto i = static_cast<std::size_t>(floorNo);
    const std::int32_t count = souchiNumArray[i];

    lv_text->setText(NumberFormat::count(count) + std::string(NumberFormat::UNIT_DEVICES));
    souchiPrice = parentMC.gamePro.getSouchiPrice(floorNo, count);
    price_text->setText(NumberFormat::pieces(souchiPrice) + std::string(NumberFormat::UNIT_PIECES));
    // With no device there is no per-device figure; the line is hidden then.
    if (count > 0) seisan_text->setText(NumberFormat::rate(floorMpsArray[i] / count) + std::string(NumberFormat::UNIT_RATE));

    const bool open = MainState::isOn(floorOpenFlgArray[i]);
    lv_label->visible = open;
    lv_text->visible = open;
    seisan_label->visible = open;
    seisan_text->visible = open;
    name_text->setText(open ? floorName : std::string(CLOSED_NAME));
    closed_no->visible = !open;
    closed_text->visible = !open;
    if (!open) closed_no->setText("B" + std::to_string(floorNo + 1) + "F");
    fuka_mark->visible = !open;
}

void FloorPop::_buy_btn() {
    // False also comes back when the purchase has just opened the floor, so that press starts no
    // repeats.
    if (!buyOne()) return;
    holdFlg = true;
    holdCnt = 0;
    holdRepeats = 0;
    holdNext = HOLD_DELAY_FRAMES;
}

bool FloorPop::buyOne() {
    if (!stat) return false;
    const std::int32_t no = floorNo;
    // Read before lvUpFloor, because the first purchase opens the floor and the flag would then no
    // longer tell the two cases apart.
    const bool wasOpen = MainState::isOn(floorOpenFlgArray[static_cast<std::size_t>(no)]);
    if (!parentMC.lvUpFloor(no)) {
        refuse();
        return false;
    }
    parentMC.sounds().buySound.play(0, 0, &parentMC.levels().soundTransform100);
    if (!wasOpen) {
        // Closed so that the player sees the floor's cover slide away.
        parentMC.closeFloorPop();
        return false;
    }
    _reload();
    up_eff->visible = true;
    up_eff->gotoAndPlay(2);
    return true;
}

void FloorPop::play_loop() {
    PricePop::play_loop();
    if (!holdFlg) return;
    // Released anywhere, on the stage or beyond it, or the popup closed meanwhile.
    const Stage* s = stage();
    if (!stat || !s || !s->pointerDown()) {
        endHold();
        return;
    }
    if (++holdCnt < holdNext) return;
    if (!buyOne()) {
        endHold();
        return;
    }
    ++holdRepeats;
    // The integer division shortens the wait in steps: repeats come at frames 12, 18, 24 and 30,
    // then 35, since 4 / 4 takes one off 6. From the 16th repeat on, the wait stays at 2.
    holdNext = holdCnt + std::max(HOLD_FASTEST_INTERVAL, HOLD_FIRST_INTERVAL - holdRepeats / HOLD_SPEEDUP_REPEATS);
}

void FloorPop::endHold() {
    holdFlg = false;
    holdCnt = 0;
    holdRepeats = 0;
    holdNext = 0;
}

void FloorPop::_close_btn() {
    parentMC.click();
    parentMC.closeFloorPop();
}

}  // namespace pelmo
