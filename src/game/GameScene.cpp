#include "game/GameScene.h"

#include <cmath>

#include "model/GamePro.h"
#include "screen/HouchiPop.h"
#include "model/NumberFormat.h"
#include "game/floors/Floor.h"
#include "game/floors/FloorBtn.h"
#include "game/floors/FloorPop.h"
#include "game/CharaField.h"
#include "game/InfoBar.h"
#include "screen/OpPop.h"
#include "game/ResultPop.h"
#include "game/TutoPop.h"
#include "screen/YScroll.h"
#include "platform/Platform.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

GameScene::GameScene(int no, MainServices& main)
    : FloorOwner(no, main),
      tutorial(*this, parentMC),
      // The references shared with Main (the rest are Screen's).
      so(parentMC.so),
      MAIN_ITEM_MAX(MainState::MAIN_ITEM_MAX) {
    MainState& m = parentMC;
    name = "scene";
    Library& lib = platform.library();
    // The popups and panels placed in the screen are built for it.
    lib.populate(*this, "GameScene", BuildContext().with<Screen, FloorOwner, OpPopOwner, GameScene>(*this));
    findSharedChildren();
    info_bar = &require<InfoBar>("info_bar");
    money_text = info_bar->money_text;
    mps_text = info_bar->mps_text;
    sound_btn = info_bar->sound_btn;
    jisha_icon = info_bar->jisha_icon;
    chara_field = &require<CharaField>("chara_field");
    news_btn = &require<Clip>("news_btn");
    floor_pop = &require<FloorPop>("floor_pop");
    result_pop = &require<ResultPop>("result_pop");
    tuto_pop = &require<TutoPop>("tuto_pop");
    op_pop = &require<OpPop>("op_pop");
    tuto_mc1 = &require<Clip>("tuto_mc1");
    tuto_mc2 = &require<Clip>("tuto_mc2");
    start_logo = &require<Clip>("start_logo");
    end_logo = &require<Clip>("end_logo");
    shopInfoMark_ = &shop_btn->require<Clip>("info_mark");
    gameInfoMark_ = &game_btn->require<Clip>("info_mark");
    shopInfoMark_->visible = false;
    gameInfoMark_->visible = false;
    // The tutorial's pointers lie over what they point at; the press must reach it.
    for (Clip* pointer : {tuto_mc1, tuto_mc2}) {
        pointer->mouseEnabled = false;
        pointer->mouseChildren = false;
    }

    // Children anchored at the top move down by stdY's shortfall; the menu bar goes to the bottom.
    for (DisplayObject* top :
         std::initializer_list<DisplayObject*>{info_bar, news_btn, chara_field, tuto_mc1, tuto_mc2, start_logo, end_logo})
        top->y += stdY;
    menu_bar->y -= stdY;

    // The bounds of the list, as positions of the tap field.
    list.setBounds(chara_field->y, displaynHeight, stdY);

    // Floors from 12 up to 0, so floor 0 lies above the others; then their buttons.
    for (std::int32_t i = FLOOR_NUM_MAX - 1; i >= 0; --i) {
        auto floor = std::make_unique<Floor>(*this, i);
        floor->x = 0;
        floor->y = list.MAX_Y + CHARA_FIELD_HEIGHT + FLOOR_HEIGHT * i;
        floorArray[i] = &add(std::move(floor));
    }
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        auto btn = std::make_unique<FloorBtn>(lib, i);
        btn->x = stageWidth - btn->width() * 5 / 6;
        btn->y = floorArray[i]->y;
        floorBtnArray[i] = &add(std::move(btn));
    }

    // Layers, the last topmost.
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{chara_field, tuto_mc1, tuto_mc2, menu_bar, floor_pop, info_bar, news_btn,
                                                                  start_logo, end_logo, result_pop, tuto_pop, op_pop, houchi_pop,
                                                                  kakushi_right, kakushi_left, culc_mc, loading})
        raise(*o);

    // The scroller over the list: the tap field is the anchor.
    std::vector<DisplayObject*> objects{chara_field};
    for (Floor* f : floorArray) objects.push_back(f);
    for (FloorBtn* b : floorBtnArray) objects.push_back(b);
    objects.push_back(tuto_mc1);
    objects.push_back(tuto_mc2);
    list.scroll(std::move(objects), *this);
    useList(list);

    // Pieces per tap, as the main items bought before this visit make it.
    tapMoney = m.tapPieces();

    // The popups, built for this screen, start parked; the tap field starts.
    op_pop->_set(false);
    parkPop(*houchi_pop);
    parkPop(*result_pop);
    chara_field->_start();

    // The sea at the factory's level, the open floors with their devices, the info bar's texts.
    setChocoSeaY();
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        if (!parentMC.floorOpen(i)) continue;
        floorArray[i]->_open();
        if (souchiNumArray[i] >= 0) floorArray[i]->setFloorLv(souchiNumArray[i]);
    }
    reloadMps();
    reloadMoney();
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) notePrice(i);
    tintFloorButtons();
    // The news panel, hidden until enough is made.
    news.emplace(*news_btn, m, msgPro, platform.random(), fever);

    loading->visible = true;
    culc_mc->visible = true;
}

GameScene::~GameScene() {
    unlistenAll();
}

void GameScene::onStart() {
    if (parentMC.tutoFlg >= TutoStep::TapChocolate) chara_field->playTapMC();
    if (!tutorial.finished()) {
        tutorial.show();
    } else {
        // The tutorial is over: its pieces leave the screen for this visit.
        for (DisplayObject* o : std::initializer_list<DisplayObject*>{tuto_mc1, tuto_mc2, tuto_pop}) o->visible = false;
        tuto_pop->_remove();
    }
    if (parentMC.gameStartFlg)
        gameFlg = true;
    else
        culc_mc->visible = false;
}

void GameScene::onRemove() {
    op_pop->_remove();
    floor_pop->_remove();
    result_pop->_remove();
    chara_field->_remove();
}

void GameScene::listenControls() {
    for (Clip* b : {game_btn, shop_btn, data_btn}) listen(*b, PointerType::Press, [this, b](PointerEvent&) { menuPress(*b); });
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        listen(*floorBtnArray[i], PointerType::Press, [this, i](PointerEvent& e) { floorBtnDown(i, e); });
        listen(*floorBtnArray[i], PointerType::Release, [this, i](PointerEvent& e) { floorBtnUp(i, e); });
    }
    listen(*info_bar->jisha_icon, PointerType::Press, [this](PointerEvent&) { menuPress(*info_bar->jisha_icon); });
    listen(*info_bar->sound_btn, PointerType::Press, [this](PointerEvent&) { menuPress(*info_bar->sound_btn); });
    listen(*news_btn, PointerType::Press, [this](PointerEvent&) { _news_btn(); });
}

void GameScene::menuPress(DisplayObject& b) {
    MainState& m = parentMC;
    const bool feverOn = fever.feverStat >= FeverStat::Playing && fever.feverStat <= FeverStat::Closing;
    if (&b == game_btn) {
        click();
        list.yScroll->setStdPosition();
    } else if (&b == shop_btn || &b == data_btn) {
        if (feverOn || m.tutoFlg == TutoStep::Pause) return;
        click();
        if (&b == shop_btn)
            screens.toShop();
        else
            screens.toData();
    } else if (&b == info_bar->jisha_icon) {
        if (fever.feverStat >= FeverStat::Playing) return;
        _osusume_btn();
    } else if (&b == info_bar->sound_btn) {
        _sound();
    }
}

void GameScene::floorBtnDown(std::int32_t, PointerEvent& e) {
    list.press(e.stage.y);
}

void GameScene::floorBtnUp(std::int32_t floor, PointerEvent& e) {
    if (!list.acceptRelease(e.stage.y)) return;
    if (fever.feverStat >= FeverStat::Playing) return;
    openFloorPop(floor);
    click();
}

void GameScene::onFrame() {
    // The tutorial's pause.
    if (tutorial.pauseOver()) nextTuto();
    // The tap field; the floors while the list rests; the floor popup.
    chara_field->play_loop();
    if (!list.yScroll->isScrolling())
        for (Floor* f : floorArray) f->play_loop();
    floor_pop->play_loop();
    tintFloorButtons();
    // The shop mark.
    checkShopMark();
    // The news panel.
    news->step();
    // One step of the fever time.
    feverStep();
}

void GameScene::checkShopMark() {
    if (shopInfoFlg || !parentMC.itemWaitsInShop()) return;
    shopInfoFlg = true;
    shopInfoMark_->visible = true;
}

void GameScene::notePrice(std::int32_t floor) {
    const std::int32_t count = souchiNumArray[floor];
    buyable_[floor] = count < SOUCHI_NUM_MAX;
    nextPrice_[floor] = gamePro.getSouchiPrice(floor, count);
}

void GameScene::tintFloorButtons() {
    const MainState& m = parentMC;
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i)
        floorBtnArray[i]->tint = buyable_[i] && m.checkBuy(nextPrice_[i]) ? FloorBtn::PLAIN : FloorBtn::DIM;
}

void GameScene::hideOutOfView() {
    chara_field->visible = chara_field->y + CHARA_FIELD_HEIGHT >= viewTop();
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        const bool shown = inView(floorArray[i]->y, FLOOR_HEIGHT);
        floorArray[i]->visible = shown;
        floorBtnArray[i]->visible = shown;
    }
}

// --- Purchases and taps -------------------------------------------------------------------------

bool GameScene::lvUpFloor(std::int32_t floor) {
    const Purchase bought = parentMC.buyDevice(floor);
    if (!bought.bought()) return false;
    // What the model did, shown: the floor's opening, its devices, the rate, the sea.
    Floor& shown = *floorArray[static_cast<std::size_t>(floor)];
    if (bought.openedFloor) shown.firstOpen();
    shown.setFloorLv(bought.devices);
    notePrice(floor);
    reloadMps();
    setChocoSeaY();
    if (tutorial.endsWithPurchase()) nextTuto();
    return true;
}

void GameScene::mainTap() {
    MainState& m = parentMC;
    m.tap(tapMoney);
    if (tutorial.endsWithTap(m.money)) nextTuto();
}

void GameScene::setChocoSeaY() {
    // Thirteen counts of up to 2^31 - 1 each overflow 32 bits.
    std::int64_t total = 0;
    for (std::int32_t n : souchiNumArray) total += n;
    chara_field->setChocoSeaY(total);
}

// --- Popups and ads -----------------------------------------------------------------------------

void GameScene::nextTuto() {
    if (tutorial.next()) gameFlg = true;
}

void GameScene::_news_btn() {
    if (news->press()) click();
}

void GameScene::openFloorPop(std::int32_t floor) {
    showPop(*floor_pop);
    floor_pop->_open(floor);
}

void GameScene::closeFloorPop() {
    parkPop(*floor_pop);
    floor_pop->_close();
    list.forgetPress();
}

void GameScene::openOpPop() {
    showPop(*op_pop);
    op_pop->_open();
    music.setMainSound(Music::Track::Story);
}

void GameScene::closeOpPop() {
    parkPop(*op_pop);
    op_pop->_close();
    music.setMainSound(Music::Track::Game);
    nextTuto();
}

void GameScene::openTutoPop(TutoStep step) {
    showPop(*tuto_pop);
    tuto_pop->_open(step);
}

void GameScene::closeTutoPop() {
    parkPop(*tuto_pop);
    tuto_pop->_close();
    nextTuto();
}

bool GameScene::passingEffect(const DisplayObject& o) const {
    return chara_field->isEffect(o);
}

// The back key, top layer first: the story and the fever result, which may be left only once a
// close button of theirs shows; a tutorial page, which only its own buttons turn; the floor popup.
bool GameScene::closeTopmostPop() {
    if (op_pop->stat) {
        if (op_pop->close_btn->visible || op_pop->close_btn2->visible) op_pop->_close_btn();
        return true;
    }
    if (result_pop->stat) {
        // Its close button shows once the total is counted out; before that there is nothing to press.
        if (result_pop->close_btn->visible) result_pop->_close_btn();
        return true;
    }
    if (tuto_pop->stat) return true;
    if (floor_pop->stat) {
        floor_pop->_close_btn();
        return true;
    }
    return false;
}

void GameScene::printableFields(FieldList& fields) const {
    // The fever's fields are the fever time's, printed here too under the names scripts know.
    fields.add("feverStat", fever.feverStat)
        .add("tapMoney", tapMoney)
        .add("shopInfoFlg", shopInfoFlg)
        .add("tutoDispCnt", tutorial.tutoDispCnt)
        .add("feverTsubuCntKiroku", fever.feverTsubuCntKiroku)
        .add("newsOpenFlg", news->newsOpenFlg)
        .add("newsStartFlg", news->newsStartFlg)
        .add("newsReloadCnt", news->newsReloadCnt)
        .add("feverTimeCnt", fever.feverTimeCnt)
        .add("feverTsubuCnt", fever.feverTsubuCnt)
        .add("feverDispCnt", fever.feverDispCnt)
        .add("feverBonusMoney", fever.feverBonusMoney)
        .add("feverTotalMoney", fever.feverTotalMoney)
        .add("floorArray", [&] { return FieldList::countOf(floorArray, "Floor"); })
        .add("floorBtnArray", [&] { return FieldList::countOf(floorBtnArray, "FloorBtn"); })
        .nest("chara_field", chara_field)
        .nest("news", news ? &*news : nullptr)
        .nest("tutorial", &tutorial);
    Screen::printableFields(fields);
}

}  // namespace pelmo
