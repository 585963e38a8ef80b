#include "shop/ShopScene.h"

#include <algorithm>
#include <string>

#include "screen/HouchiPop.h"
#include "screen/YScroll.h"
#include "platform/Platform.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "shop/ItemPop.h"
#include "shop/MainItemPop.h"
#include "shop/ShopFloor.h"
#include "shop/ShopMain.h"

namespace pelmo {

namespace {

bool isFloorItem(std::int32_t f, std::int32_t i) {
    return GamePro::isFloor(f) && GamePro::isFloorItem(i);
}

}  // namespace

ShopScene::ShopScene(int no, MainServices& main)
    : Screen(no, main),
      // The references shared with Main (the rest are Screen's).
      floorItemBuyFlgArray(*parentMC.floorItemBuyFlgArray) {
    MainState& m = parentMC;
    name = "scene";
    Library& lib = platform.library();
    // The popups placed in the screen are built for it.
    lib.populate(*this, "ShopScene", BuildContext().with<Screen, ShopScene>(*this));
    findSharedChildren();
    chara_field = &require<ShopMain>("chara_field");
    info_bar = &require<Clip>("info_bar");
    money_text = &info_bar->require<TextField>("_in/money_text");
    mps_text = &info_bar->require<TextField>("_in/mps_text");
    sound_btn = &info_bar->require<Clip>("_in/sound_btn");
    jisha_icon = &info_bar->require<Clip>("_in/jisha_icon");
    item_pop = &require<ItemPop>("item_pop");
    mainItem_pop = &require<MainItemPop>("mainItem_pop");
    // The data button's artwork has no notice mark; the shop lights only the game button's.
    for (Clip* b : {game_btn, shop_btn, data_btn})
        if (auto* mark = b->find<DisplayObject>("info_mark")) mark->visible = false;
    gameInfoMark_ = &game_btn->require<DisplayObject>("info_mark");

    // Children anchored at the top move down by stdY's shortfall; the menu bar goes to the bottom.
    info_bar->y += stdY;
    chara_field->y += stdY;
    menu_bar->y -= stdY;

    // The bounds of the list, as positions of the main-item area.
    list.setBounds(chara_field->y, displaynHeight, stdY);

    // The rows under the main-item area; all of them scroll with it.
    std::vector<DisplayObject*> objects{chara_field};
    for (std::int32_t f = 0; f < FLOOR_NUM_MAX; ++f) {
        auto row = std::make_unique<ShopFloor>(lib, f, m.floorOpen(f));
        row->x = 0;
        row->y = list.MAX_Y + CHARA_FIELD_HEIGHT + FLOOR_HEIGHT * f;
        floorArray[static_cast<std::size_t>(f)] = &add(std::move(row));
        objects.push_back(floorArray[static_cast<std::size_t>(f)]);
    }

    // Layers, the last topmost.
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{info_bar, menu_bar, item_pop, mainItem_pop, houchi_pop, kakushi_right,
                                                                  kakushi_left, culc_mc, loading})
        raise(*o);

    // The scroller over the list, and the popups' parent.
    list.scroll(std::move(objects), *this);
    useList(list);
    parkPop(*houchi_pop);

    // Items that became reachable since the last visit are shown as new, once.
    showNewItems();

    // The info bar's texts and every icon's marks.
    reloadMps();
    reloadMoney();
    reloadItemIcon();
    loading->visible = true;
    culc_mc->visible = true;
}

ShopScene::~ShopScene() {
    unlistenAll();
}

void ShopScene::showNewItems() {
    // What the player owns already is no news.
    const MainState::SeenItems seen = parentMC.seeNewItems();
    for (std::int32_t f = 0; f < FLOOR_NUM_MAX; ++f)
        for (std::int32_t i = 0; i < FLOOR_ITEM_MAX; ++i)
            if (seen.floorItems[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)] && !parentMC.floorItemBought(f, i))
                playNewMark(itemIcon(f, i));
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i)
        if (seen.mainItems[static_cast<std::size_t>(i)] && !parentMC.mainItemBought(i)) playNewMark(itemIcon(-1, i));
}

// The mark shows and loops its frames 2 to the last for the rest of the visit, whatever its own
// frame actions say: the last frame plays on, and frame 1, reached by playing past the end, goes
// straight on at frame 2 (frame 1 is its hidden rest).
void ShopScene::playNewMark(Clip& icon) {
    Clip& mark = icon.require<Clip>("new_mark");
    if (mark.totalFrames() < 2) return;
    mark.addFrameScript(mark.totalFrames(), [&mark] { mark.play(); });
    mark.addFrameScript(1, [&mark] {
        mark.visible = true;
        mark.gotoAndPlay(2);
    });
    mark.visible = true;
    mark.gotoAndPlay(2);
}

// Stopped where it stands, so that its looping frame scripts do not show it again.
void ShopScene::hideNewMark(Clip& icon) {
    Clip& mark = icon.require<Clip>("new_mark");
    mark.stop();
    mark.visible = false;
}

Clip& ShopScene::itemIcon(std::int32_t floorNo, std::int32_t itemNo) const {
    if (floorNo < 0) return *chara_field->item_icon.at(static_cast<std::size_t>(itemNo));
    return *floorArray.at(static_cast<std::size_t>(floorNo))->item_icon.at(static_cast<std::size_t>(itemNo));
}

// --- Start, frame, removal ----------------------------------------------------------------------

void ShopScene::onStart() {
    gameFlg = true;
}

void ShopScene::onFrame() {
    // The popups' price shakes and buy buttons.
    item_pop->play_loop();
    mainItem_pop->play_loop();
    // A due fever time is only announced here; it runs on the game screen.
    noticeFever(fever.notice());
    if (fever.feverStat == FeverStat::Due) gameInfoMark_->visible = true;
}

void ShopScene::hideOutOfView() {
    chara_field->visible = chara_field->y + CHARA_FIELD_HEIGHT >= viewTop();
    for (ShopFloor* row : floorArray) row->visible = inView(row->y, FLOOR_HEIGHT);
}

void ShopScene::onRemove() {
    item_pop->_remove();
    mainItem_pop->_remove();
}

void ShopScene::listenControls() {
    listen(*game_btn, PointerType::Press, [this](PointerEvent&) { _game_btn(); });
    listen(*shop_btn, PointerType::Press, [this](PointerEvent&) { _shop_btn(); });
    listen(*data_btn, PointerType::Press, [this](PointerEvent&) { _data_btn(); });
    // Every icon hands its own indices to the routine of its family.
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i) {
        Clip& icon = itemIcon(-1, i);
        listen(icon, PointerType::Press, [this, i](PointerEvent& e) { _mainItemIcon_down(i, e.stage.y); });
        listen(icon, PointerType::Release, [this, i](PointerEvent& e) { _mainItemIcon_up(i, e.stage.y); });
    }
    for (std::int32_t f = 0; f < FLOOR_NUM_MAX; ++f) {
        for (std::int32_t i = 0; i < FLOOR_ITEM_MAX; ++i) {
            Clip& icon = itemIcon(f, i);
            listen(icon, PointerType::Press, [this, f, i](PointerEvent& e) { _itemIcon_down(f, i, e.stage.y); });
            listen(icon, PointerType::Release, [this, f, i](PointerEvent& e) { _itemIcon_up(f, i, e.stage.y); });
        }
    }
    listen(*jisha_icon, PointerType::Press, [this](PointerEvent&) { _osusume_btn(); });
    listen(*sound_btn, PointerType::Press, [this](PointerEvent&) { _sound(); });
}

// --- Texts and marks ----------------------------------------------------------------------------

void ShopScene::reloadItemIcon() {
    const MainState& m = parentMC;
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i) {
        Clip& icon = itemIcon(-1, i);
        auto& fuka = icon.require<DisplayObject>("fuka_mark");
        auto& lock = icon.require<DisplayObject>("lock_mark");
        auto& zumi = icon.require<DisplayObject>("zumi_mark");
        if (m.mainItemBought(i)) {
            // Bought only when it was available and unlocked, so the other marks are already down.
            fuka.visible = false;
            lock.visible = false;
            zumi.visible = true;
            hideNewMark(icon);
        } else if (m.isAvailableMainItem(i)) {
            fuka.visible = false;
            lock.visible = !m.isUnlockMainItem(i);
        } else {
            fuka.visible = true;
            lock.visible = false;
        }
    }
    for (std::int32_t f = 0; f < FLOOR_NUM_MAX; ++f) {
        const bool closed = !m.floorOpen(f);
        floorArray[static_cast<std::size_t>(f)]->fuka_mark->visible = closed;
        for (std::int32_t i = 0; i < FLOOR_ITEM_MAX; ++i) {
            Clip& icon = itemIcon(f, i);
            icon.require<DisplayObject>("fuka_mark").visible = closed;
            icon.require<DisplayObject>("lock_mark").visible = !isUnlockItem(f, i);
            const bool bought = m.floorItemBought(f, i);
            icon.require<DisplayObject>("zumi_mark").visible = bought;
            if (bought) hideNewMark(icon);
        }
    }
}

bool ShopScene::isUnlockItem(std::int32_t f, std::int32_t i) const {
    return parentMC.isUnlockFloorItem(f, i);
}

// --- Purchases ----------------------------------------------------------------------------------

bool ShopScene::buyFloorItem(std::int32_t f, std::int32_t i) {
    if (!parentMC.buyFloorItem(f, i).bought()) return false;
    reloadMps();
    return true;
}

bool ShopScene::buyMainItem(std::int32_t i) {
    if (!parentMC.buyMainItem(i).bought()) return false;
    reloadMps();
    return true;
}

// --- Icon taps ----------------------------------------------------------------------------------

void ShopScene::_itemIcon_down(std::int32_t f, std::int32_t i, double stageY) {
    if (!isFloorItem(f, i)) return;
    list.press(stageY);
}

void ShopScene::_mainItemIcon_down(std::int32_t i, double stageY) {
    if (!parentMC.isAvailableMainItem(i)) return;
    list.press(stageY);
}

void ShopScene::_itemIcon_up(std::int32_t f, std::int32_t i, double stageY) {
    if (!isFloorItem(f, i) || !list.acceptRelease(stageY)) return;
    if (!parentMC.floorOpen(f)) return;
    openItemPop(f, i, isUnlockItem(f, i), parentMC.floorItemBought(f, i));
    click();
}

void ShopScene::_mainItemIcon_up(std::int32_t i, double stageY) {
    if (!GamePro::isMainItem(i) || !list.acceptRelease(stageY)) return;
    if (!parentMC.isAvailableMainItem(i)) return;
    // A bought item shows as unlocked.
    const bool buy = parentMC.mainItemBought(i);
    openMainItemPop(i, buy || parentMC.isUnlockMainItem(i), buy);
    click();
}

// --- Popups -------------------------------------------------------------------------------------

void ShopScene::openItemPop(std::int32_t f, std::int32_t i, bool unlock, bool buy) {
    showPop(*item_pop);
    item_pop->_open(f, i, unlock, buy);
}

void ShopScene::closeItemPop() {
    parkPop(*item_pop);
    item_pop->_close();
    list.forgetPress();
}

void ShopScene::openMainItemPop(std::int32_t i, bool unlock, bool buy) {
    showPop(*mainItem_pop);
    mainItem_pop->_open(i, unlock, buy);
}

void ShopScene::closeMainItemPop() {
    parkPop(*mainItem_pop);
    mainItem_pop->_close();
    list.forgetPress();
}

// --- Controls and ads ---------------------------------------------------------------------------

void ShopScene::_game_btn() {
    click();
    screens.toGame();
}

void ShopScene::_shop_btn() {}

void ShopScene::_data_btn() {
    click();
    screens.toData();
}

// The main-item popup lies over the floor-item one; only one of them opens at a time.
bool ShopScene::closeTopmostPop() {
    for (ItemPopBase* pop : {static_cast<ItemPopBase*>(mainItem_pop), static_cast<ItemPopBase*>(item_pop)}) {
        if (!pop->stat) continue;
        pop->_close_btn();
        return true;
    }
    return false;
}

void ShopScene::printableFields(FieldList& fields) const {
    fields.add("feverStat", fever.feverStat)
        .add("floorItemBuyFlgArray", floorItemBuyFlgArray)
        .add("floorArray", [&] { return FieldList::countOf(floorArray, "ShopFloor"); })
        .nest("item_pop", item_pop)
        .nest("mainItem_pop", mainItem_pop);
    Screen::printableFields(fields);
}

}  // namespace pelmo
