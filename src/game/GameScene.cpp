#include "game/GameScene.h"

#include <cmath>

#include "app/GamePro.h"
#include "app/HouchiPop.h"
#include "app/Main.h"
#include "app/NumberFormat.h"
#include "floors/Floor.h"
#include "floors/FloorBtn.h"
#include "floors/FloorPop.h"
#include "game/CharaField.h"
#include "game/InfoBar.h"
#include "game/OpPop.h"
#include "game/ResultPop.h"
#include "game/TutoPop.h"
#include "game/YScroll.h"
#include "platform/Platform.h"
#include "platform/core/NumberText.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"
#include "platform/store/ValueCodec.h"

namespace pelmo {

GameScene::GameScene(int no, Main& m)
    : Screen(no, m),
      // 1. The references shared with Main.
      so(m.so),
      floorOpenFlgArray(*m.floorOpenFlgArray),
      souchiNumArray(*m.souchiNumArray),
      floorMpsArray(*m.floorMpsArray),
      mainItemBuyFlgArray(*m.mainItemBuyFlgArray),
      MAIN_ITEM_MAX(Main::MAIN_ITEM_MAX),
      displaynHeight(m.displaynHeight),
      displayWidth(m.displayWidth),
      stageWidth(m.stageWidth),
      stageHeight(m.stageHeight),
      stdX(m.stdX),
      stdY(m.stdY),
      clickSound(m.clickSound),
      jajanSound(m.jajanSound),
      chocoTapSound(m.chocoTapSound),
      chocoKachiSound1(m.chocoKachiSound1),
      chocoKachiSound2(m.chocoKachiSound2),
      infoSound(m.infoSound),
      beepSound(m.beepSound),
      buySound(m.buySound),
      countSound(m.countSound),
      startSound(m.startSound),
      endSound(m.endSound),
      openSound(m.openSound),
      updateSound(m.updateSound),
      coinSound(m.coinSound),
      finSound(m.finSound),
      clickSoundTransform(m.clickSoundTransform),
      soundTransform0(m.soundTransform0),
      soundTransform30(m.soundTransform30),
      soundTransform50(m.soundTransform50),
      soundTransform70(m.soundTransform70),
      soundTransform100(m.soundTransform100),
      soundTransform150(m.soundTransform150),
      soundTransform200(m.soundTransform200),
      soundTransform250(m.soundTransform250) {
    name = "scene";
    Library& lib = m.platform.library();
    lib.populate(*this, "GameScene");
    info_bar = &require<InfoBar>("info_bar");
    chara_field = &require<CharaField>("chara_field");
    menu_bar = &require<Clip>("menu_bar");
    game_btn = &menu_bar->require<Clip>("game_btn");
    shop_btn = &menu_bar->require<Clip>("shop_btn");
    data_btn = &menu_bar->require<Clip>("data_btn");
    news_btn = &require<Clip>("news_btn");
    floor_pop = &require<FloorPop>("floor_pop");
    resultPop = &require<ResultPop>("result_pop");
    result_pop = resultPop;
    tuto_pop = &require<TutoPop>("tuto_pop");
    op_pop = &require<OpPop>("op_pop");
    houchi_pop = &require<HouchiPop>("houchi_pop");
    tuto_mc1 = &require<Clip>("tuto_mc1");
    tuto_mc2 = &require<Clip>("tuto_mc2");
    start_logo = &require<Clip>("start_logo");
    end_logo = &require<Clip>("end_logo");
    culc_mc = &require<Clip>("culc_mc");
    loading = &require<Clip>("loading");
    kakushi_left = &require<Clip>("kakushi_left");
    kakushi_right = &require<Clip>("kakushi_right");
    shop_btn->require<Clip>("info_mark").visible = false;
    game_btn->require<Clip>("info_mark").visible = false;
    // The tutorial's pointers lie over what they point at; the press must reach it.
    for (Clip* pointer : {tuto_mc1, tuto_mc2}) {
        pointer->mouseEnabled = false;
        pointer->mouseChildren = false;
    }

    // 2. The two saved values of the screen.
    feverTsubuCntKiroku = m.loadInt("feverTsubuCntKiroku", 1, 0);
    newsOpenFlg = m.loadInt("newsOpenFlg", 0, 1);
    // Only 0 (folded) and 1 (open) mean anything. A damaged record's larger value would show the
    // panel open while its headline never turned, so it is taken as open, and said so.
    if (newsOpenFlg > 1) {
        m.repair("newsOpenFlg is " + std::to_string(newsOpenFlg) +
                 ", neither 0 (folded) nor 1 (open); the news panel starts open");
        newsOpenFlg = 1;
    }

    // 3. Children anchored at the top move down by stdY's shortfall; the menu bar goes to the bottom.
    for (DisplayObject* top : {static_cast<DisplayObject*>(info_bar), static_cast<DisplayObject*>(news_btn),
                               static_cast<DisplayObject*>(chara_field), static_cast<DisplayObject*>(tuto_mc1),
                               static_cast<DisplayObject*>(tuto_mc2), static_cast<DisplayObject*>(start_logo),
                               static_cast<DisplayObject*>(end_logo)})
        top->y += stdY;
    menu_bar->y -= stdY;

    // 4. The bounds of the list, as positions of the tap field.
    MAX_Y = static_cast<std::int32_t>(chara_field->y);
    const std::int32_t contentHeight = CHARA_FIELD_HEIGHT + FLOOR_HEIGHT * FLOOR_NUM_MAX + MENU_BAR_HEIGHT - stdY;
    MIN_Y = contentHeight < displaynHeight ? 0 : -(contentHeight - displaynHeight);

    // 5. Floors from 12 up to 0, so floor 0 lies above the others; then their buttons.
    for (std::int32_t i = FLOOR_NUM_MAX - 1; i >= 0; --i) {
        auto floor = std::make_unique<Floor>(*this, i);
        floor->name = "floor" + std::to_string(i);
        floor->x = 0;
        floor->y = MAX_Y + CHARA_FIELD_HEIGHT + FLOOR_HEIGHT * i;
        floorArray[i] = &add(std::move(floor));
    }
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        auto btn = std::make_unique<FloorBtn>(lib, i);
        btn->name = "floorBtn" + std::to_string(i);
        btn->x = stageWidth - btn->width() * 5 / 6;
        btn->y = floorArray[i]->y;
        floorBtnArray[i] = &add(std::move(btn));
    }

    // 6. Layers, the last topmost.
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{
             chara_field, tuto_mc1, tuto_mc2, menu_bar, floor_pop, info_bar, news_btn, start_logo, end_logo, result_pop,
             tuto_pop, op_pop, houchi_pop, kakushi_right, kakushi_left, culc_mc, loading})
        raise(*o);

    // 7. The scroller over the list: the tap field is the anchor.
    std::vector<DisplayObject*> list{chara_field};
    for (Floor* f : floorArray) list.push_back(f);
    for (FloorBtn* b : floorBtnArray) list.push_back(b);
    list.push_back(tuto_mc1);
    list.push_back(tuto_mc2);
    yScroll = std::make_unique<YScroll>(std::move(list), *this, MAX_Y, MIN_Y);

    // 8. Pieces per tap: the value of the highest bought main item replaces the others.
    tapMoney = 1;
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX; ++i)
        if (mainItemBuyFlgArray[i] == 1) tapMoney = static_cast<std::int32_t>(GamePro::MAIN_ITEM_MAGNI[i]);

    // 9. The popups' parent; the tap field starts.
    tuto_pop->_set(*this);
    op_pop->_set(*this, 0);
    floor_pop->_set(*this);
    houchi_pop->_set(*this);
    houchi_pop->x = 5000;
    resultPop->_set(*this);
    resultPop->x = 5000;
    chara_field->_start(*this);

    // 10 - 12.
    setChocoSeaY();
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        if (floorOpenFlgArray[i] != 1) continue;
        floorArray[i]->_open();
        if (souchiNumArray[i] >= 0) floorArray[i]->setFloorLv(souchiNumArray[i]);
    }
    reloadMps();
    reloadMoney();
    // 13. The news panel, hidden until enough is made.
    newsSetup();

    loading->visible = true;
    culc_mc->visible = true;
}

GameScene::~GameScene() {
    unlistenButtons();
}

void GameScene::_start() {
    started_ = true;
    loading->visible = false;
    if (parentMC.culcFlg == 0 || parentMC.culcFlg == 3) culc_mc->visible = false;
    yScroll->_start();
    listenButtons();
    info_bar->sound_btn->gotoAndStop(parentMC.soundNg == 0 ? 1 : 2);
    startAd();
    parentMC.setMainSound(1);
    if (parentMC.tutoFlg >= 3) chara_field->playTapMC();
    if (parentMC.tutoFlg < 7) {
        dispTuto();
    } else {
        // The tutorial is over: its pieces leave the screen for this visit.
        for (DisplayObject* o : {static_cast<DisplayObject*>(tuto_mc1), static_cast<DisplayObject*>(tuto_mc2),
                                 static_cast<DisplayObject*>(tuto_pop)})
            o->visible = false;
        tuto_pop->_remove();
    }
    if (parentMC.gameStartFlg == 1)
        gameFlg = 1;
    else
        culc_mc->visible = false;
}

void GameScene::_remove() {
    gameFlg = 0;
    unlistenButtons();
    stopAd();
    op_pop->_remove();
    floor_pop->_remove();
    resultPop->_remove();
    houchi_pop->_remove();
    chara_field->_remove();
    yScroll->_remove();
}

void GameScene::listenButtons() {
    if (!listeners_.empty()) return;
    auto listen = [this](DisplayObject& o, PointerType t, PointerListener fn) { listeners_.emplace_back(&o, o.on(t, std::move(fn))); };
    for (Clip* b : {game_btn, shop_btn, data_btn})
        listen(*b, PointerType::Press, [this, b](PointerEvent&) { menuPress(*b); });
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        listen(*floorBtnArray[i], PointerType::Press, [this, i](PointerEvent& e) { floorBtnDown(i, e); });
        listen(*floorBtnArray[i], PointerType::Release, [this, i](PointerEvent& e) { floorBtnUp(i, e); });
    }
    listen(*info_bar->jisha_icon, PointerType::Press, [this](PointerEvent&) { menuPress(*info_bar->jisha_icon); });
    listen(*info_bar->sound_btn, PointerType::Press, [this](PointerEvent&) { menuPress(*info_bar->sound_btn); });
    listen(*news_btn, PointerType::Press, [this](PointerEvent&) { _news_btn(); });
}

void GameScene::unlistenButtons() {
    for (auto& [o, id] : listeners_) o->off(id);
    listeners_.clear();
}

void GameScene::menuPress(DisplayObject& b) {
    Main& m = parentMC;
    auto click = [this] { clickSound.play(0, 0, &clickSoundTransform); };
    const bool feverOn = feverStat >= 2 && feverStat <= 5;
    if (&b == game_btn) {
        click();
        yScroll->setStdPosition();
    } else if (&b == shop_btn || &b == data_btn) {
        if (feverOn || m.tutoFlg == 5) return;
        click();
        // The data screen comes with its own code; until then its button only clicks.
        if (&b == shop_btn) m.toShop();
    } else if (&b == info_bar->jisha_icon) {
        if (feverStat >= 2) return;
        click();
        m.adLog.push_back("call_appJisha_start");
    } else if (&b == info_bar->sound_btn) {
        click();
        m.soundNg = m.soundNg == 0 ? 1 : 0;
        info_bar->sound_btn->gotoAndStop(m.soundNg == 0 ? 1 : 2);
        m.soundSet();
    }
}

void GameScene::floorBtnDown(std::int32_t, PointerEvent& e) {
    floorTapFlg = 1;
    floorTapY = static_cast<std::int32_t>(e.stage.y);
}

void GameScene::floorBtnUp(std::int32_t floor, PointerEvent& e) {
    if (floorTapFlg == 0) return;
    const double dy = e.stage.y - floorTapY;
    if (dy * dy > 100) {
        floorTapFlg = 0;  // a drag of the list
        return;
    }
    if (feverStat >= 2) return;
    openFloorPop(floor);
    clickSound.play(0, 0, &clickSoundTransform);
}

void GameScene::play_loop() {
    // 1, 2.
    if (!started_ || gameFlg == 0) return;
    if (!culcStep()) return;
    // 3. The tutorial's timer (step 5).
    tutoTimer();
    // 4 - 6.
    chara_field->play_loop();
    if (!yScroll->isScrolling())
        for (Floor* f : floorArray) f->play_loop();
    floor_pop->play_loop();
    // 7. The shop mark.
    checkShopMark();
    // 8. The news panel.
    newsStep();
    // 9. One step of the fever time.
    feverStep();
    // 10 - 12.
    reloadMoney();
    yScroll->play_loop();
    hideOutOfView();
}

void GameScene::checkShopMark() {
    if (shopInfoFlg != 0) return;
    const IntTable& floorCheck = *parentMC.floorItemCheckFlgArray;
    const IntArray& mainCheck = *parentMC.mainItemCheckFlgArray;
    bool due = false;
    for (const IntArray& row : floorCheck)
        for (std::int32_t f : row)
            if (f == 1) due = true;
    for (std::int32_t i = 0; i < MAIN_ITEM_MAX && !due; ++i)
        if (mainCheck[i] == 1 && (i == 0 || mainItemBuyFlgArray[i - 1] == 1)) due = true;
    if (!due) return;
    shopInfoFlg = 1;
    shop_btn->require<Clip>("info_mark").visible = true;
}

void GameScene::hideOutOfView() {
    const double top = stdY + INFO_BAR_HEIGHT;
    const double bottom = stdY + displaynHeight - MENU_BAR_HEIGHT;
    chara_field->visible = chara_field->y + CHARA_FIELD_HEIGHT >= top;
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i) {
        const double y = floorArray[i]->y;
        const bool shown = !(y + FLOOR_HEIGHT < top || y > bottom);
        floorArray[i]->visible = shown;
        floorBtnArray[i]->visible = shown;
    }
}

// --- Purchases and taps -------------------------------------------------------------------------

bool GameScene::lvUpFloor(std::int32_t floor) {
    if (floor < 0 || floor >= FLOOR_NUM_MAX) return false;
    Main& m = parentMC;
    const double price = GamePro::getSouchiPrice(floor, souchiNumArray[floor]);
    if (!m.checkBuy(price)) return false;
    if (souchiNumArray[floor] <= 0) openNewFloor(floor);
    addFloorLv(floor);
    m.addMoney(-price);
    m.saveData();
    // At most one floor item unlocks per purchase.
    IntArray& check = (*m.floorItemCheckFlgArray)[floor];
    for (std::int32_t i = 0; i < GamePro::FLOOR_ITEM_MAX; ++i) {
        if (check[i] == 0 && GamePro::FLOOR_ITEM_UNLOCK_NUM[i] <= souchiNumArray[floor]) {
            check[i] = 1;
            m.saveFloorItemCheckFlg();
            break;
        }
    }
    setChocoSeaY();
    if (m.tutoFlg == 4) nextTuto();
    return true;
}

void GameScene::openNewFloor(std::int32_t floor) {
    if (floor < 0 || floor >= FLOOR_NUM_MAX) return;
    floorOpenFlgArray[floor] = 1;
    parentMC.saveFloorOpenFlg();
    floorArray[floor]->firstOpen();
    parentMC.culcFloorMps(floor);
    parentMC.culcMps();
    reloadMps();
}

void GameScene::addFloorLv(std::int32_t floor) {
    if (floor < 0 || floor >= FLOOR_NUM_MAX) return;
    souchiNumArray[floor] += 1;
    parentMC.savefloorLv();
    parentMC.culcFloorMps(floor);
    parentMC.culcMps();
    reloadMps();
    floorArray[floor]->setFloorLv(souchiNumArray[floor]);
}

void GameScene::mainTap() {
    Main& m = parentMC;
    m.addMoney(tapMoney);
    m.addTapMakeMoney(tapMoney);
    m.addTapCount();
    IntArray& check = *m.mainItemCheckFlgArray;
    for (std::int32_t i = 0; i < GamePro::MAIN_ITEM_MAX; ++i) {
        if (check[i] == 0 && GamePro::MAIN_ITEM_UNLOCK_NUM[i] <= m.tapCount) {
            check[i] = 1;
            m.saveMainItemCheckFlg();
            break;
        }
    }
    if (m.tutoFlg == 3 && m.money >= 15) nextTuto();
}

// Written every frame: formatted into fixed buffers, so the steady state allocates nothing.
void GameScene::reloadMoney() {
    writeAmount(*info_bar->money_text, parentMC.money, 0, NumberFormat::UNIT_PIECES);
}

void GameScene::reloadMps() {
    writeAmount(*info_bar->mps_text, parentMC.mps, 1, NumberFormat::UNIT_RATE);
}

void GameScene::setChocoSeaY() {
    std::int32_t total = 0;
    for (std::int32_t n : souchiNumArray) total += n;
    chara_field->setChocoSeaY(total);
}

// --- Popups and ads -----------------------------------------------------------------------------

void GameScene::openFloorPop(std::int32_t floor) {
    floor_pop->x = 0;
    floor_pop->y = 0;
    floor_pop->_open(floor);
}

// The popup's buttons act on the press, so the release of the press that closed it lands on
// whatever lies beneath; kept, the record of the tap that opened the popup would take that release
// over a floor button for a new tap and open a popup again at once. Closing spends the record.
void GameScene::closeFloorPop() {
    floor_pop->x = 5000;
    floor_pop->_close();
    floorTapFlg = 0;
}

void GameScene::openOpPop() {
    op_pop->x = 0;
    op_pop->y = 0;
    op_pop->_open();
    parentMC.setMainSound(3);
}

void GameScene::closeOpPop() {
    op_pop->x = 5000;
    op_pop->_close();
    parentMC.setMainSound(1);
    nextTuto();
}

void GameScene::openTutoPop(std::int32_t k) {
    tuto_pop->x = 0;
    tuto_pop->y = 0;
    tuto_pop->_open(k);
}

void GameScene::closeTutoPop() {
    tuto_pop->x = 5000;
    tuto_pop->_close();
    nextTuto();
}

std::optional<std::string> GameScene::fieldText(std::string_view field) const {
    auto i = [](std::int32_t v) { return std::optional<std::string>(std::to_string(v)); };
    if (field == "gameFlg") return i(gameFlg);
    if (field == "feverStat") return i(feverStat);
    if (field == "tapMoney") return i(tapMoney);
    if (field == "shopInfoFlg") return i(shopInfoFlg);
    if (field == "floorTapFlg") return i(floorTapFlg);
    if (field == "floorTapY") return i(floorTapY);
    if (field == "MAX_Y") return i(MAX_Y);
    if (field == "MIN_Y") return i(MIN_Y);
    if (field == "tutoDispCnt") return i(tutoDispCnt);
    if (field == "feverTsubuCntKiroku") return i(feverTsubuCntKiroku);
    if (field == "newsOpenFlg") return i(newsOpenFlg);
    if (field == "newsStartFlg") return i(newsStartFlg);
    if (field == "newsReloadCnt") return i(newsReloadCnt);
    if (field == "feverTimeCnt") return i(feverTimeCnt);
    if (field == "feverTsubuCnt") return i(feverTsubuCnt);
    if (field == "feverDispCnt") return i(feverDispCnt);
    if (field == "feverBonusMoney") return shortestNumber(feverBonusMoney);
    if (field == "feverTotalMoney") return shortestNumber(feverTotalMoney);
    // The tap field's own fields, as "chara_field.NAME".
    constexpr std::string_view fieldPrefix = "chara_field.";
    if (chara_field && field.starts_with(fieldPrefix)) {
        const CharaField& c = *chara_field;
        const std::string_view name = field.substr(fieldPrefix.size());
        if (name == "tapFlg") return i(c.tapFlg);
        if (name == "feverDispStat") return i(c.feverDispStat);
        if (name == "feverDispCnt") return i(c.feverDispCnt);
        if (name == "feverTsubuPosY") return shortestNumber(c.feverTsubuPosY);
        if (name == "feverTapFlg") return i(c.feverTapFlg);
        if (name == "feverTapPreX") return i(c.feverTapPreX);
        if (name == "feverTapPreY") return i(c.feverTapPreY);
        if (name == "feverTsubuIndexArray") {
            IntTable rows;
            for (const auto& row : c.feverTsubuIndexArray) rows.emplace_back(row.begin(), row.end());
            std::string text;
            encodeIntTable(rows, text);
            return text;
        }
    }
    return Screen::fieldText(field);
}

}  // namespace pelmo
