#include "data/DataScene.h"

#include <initializer_list>

#include "ads/Ad.h"
#include "screen/HouchiPop.h"
#include "screen/OpPop.h"
#include "platform/Platform.h"
#include "platform/core/Clock.h"
#include "platform/core/FieldList.h"
#include "platform/display/TextField.h"
#include "platform/library/Library.h"

namespace pelmo {

DataScene::DataScene(int no, MainServices& main) : Screen(no, main) {
    MainState& m = parentMC;
    name = "scene";
    // The popups placed in the screen are built for it.
    platform.library().populate(*this, "DataScene", BuildContext().with<Screen, OpPopOwner, DataScene>(*this));
    // The references shared with Main are Screen's; the placed children, found once.
    findSharedChildren();
    data_board = &require<Clip>("data_board");
    data_logo = &require<Clip>("data_logo");
    info_bar = &require<Clip>("info_bar");
    money_text = &info_bar->require<TextField>("_in/money_text");
    mps_text = &info_bar->require<TextField>("_in/mps_text");
    sound_btn = &info_bar->require<Clip>("_in/sound_btn");
    jisha_icon = &info_bar->require<Clip>("_in/jisha_icon");
    op_btn = &require<Clip>("op_btn");
    op_pop = &require<OpPop>("op_pop");
    review_btn = &require<Clip>("review_btn");
    priBtn = &require<Clip>("priBtn");
    tw_btn = &require<Clip>("tw_btn");
    line_btn = &require<Clip>("line_btn");
    sns_mc = &require<Clip>("sns_mc");
    dummy_ad = &require<DisplayObject>("dummy_ad");
    ad_text = &require<DisplayObject>("ad_text");
    totalMakeMoney_text_ = &data_board->require<TextField>("totalMakeMoney_text");
    moneyMax_text_ = &data_board->require<TextField>("moneyMax_text");
    tapCount_text_ = &data_board->require<TextField>("tapCount_text");
    tapMakeMoney_text_ = &data_board->require<TextField>("tapMakeMoney_text");
    feverTimeNum_text_ = &data_board->require<TextField>("feverTimeNum_text");
    feverTotalMoney_text_ = &data_board->require<TextField>("feverTotalMoney_text");
    feverMoneyMax_text_ = &data_board->require<TextField>("feverMoneyMax_text");
    gameInfoMark_ = &game_btn->require<DisplayObject>("info_mark");
    shopInfoMark_ = &shop_btn->require<DisplayObject>("info_mark");
    for (Clip* b : {game_btn, shop_btn, data_btn})
        if (auto* mark = b->find<DisplayObject>("info_mark")) mark->visible = false;

    // The time of the last share reward; missing, unreadable or below 1 counts as never.
    lastSnsTime = m.loadNumber(save::Key::lastSnsTime);

    // Taller displays: children follow the top edge, the bottom edge or the middle.
    for (DisplayObject* top : std::initializer_list<DisplayObject*>{info_bar, data_logo}) top->y += stdY;
    for (DisplayObject* bottom : std::initializer_list<DisplayObject*>{menu_bar, priBtn}) bottom->y -= stdY;
    for (DisplayObject* middle : std::initializer_list<DisplayObject*>{tw_btn, line_btn, sns_mc, dummy_ad, ad_text})
        middle->y -= stdY / 2.0;

    // Layers, the last topmost.
    for (DisplayObject* o :
         std::initializer_list<DisplayObject*>{info_bar, menu_bar, op_pop, houchi_pop, kakushi_right, kakushi_left, culc_mc, loading})
        raise(*o);

    // The story in the mode that can be closed at any time; both popups wait off the stage.
    op_pop->_set(true);
    parkPop(*op_pop);
    parkPop(*houchi_pop);

    // The notice waits for the offer; the info bar's texts.
    sns_mc->visible = false;
    reloadMps();
    reloadMoney();
    loading->visible = true;
    culc_mc->visible = true;
}

DataScene::~DataScene() {
    unlistenAll();
}

// --- Start, frame, removal ----------------------------------------------------------------------

void DataScene::onStart() {
    gameFlg = true;
}

void DataScene::onRemove() {
    op_pop->_remove();
}

void DataScene::onFrame() {
    // The board, the share-reward offer, the two marks (the pieces follow, as on every screen).
    reloadBoard();
    checkSnsFever();
    checkShopMark();
    checkFeverMark();
}

// Written every frame, through Screen's fixed buffer: the steady state allocates nothing.
void DataScene::reloadBoard() {
    const MainState& m = parentMC;
    writeAmount(*totalMakeMoney_text_, m.totalMakeMoney, 0, NumberFormat::UNIT_PIECES);
    writeAmount(*moneyMax_text_, m.moneyMax, 0, NumberFormat::UNIT_PIECES);
    writeAmount(*tapCount_text_, m.tapCount, 0, NumberFormat::UNIT_TIMES);
    writeAmount(*tapMakeMoney_text_, m.tapMakeMoney, 0, NumberFormat::UNIT_PIECES);
    writeAmount(*feverTimeNum_text_, m.feverTimeNum, 0, NumberFormat::UNIT_TIMES);
    writeAmount(*feverTotalMoney_text_, m.feverTotalMoney, 0, NumberFormat::UNIT_PIECES);
    writeAmount(*feverMoneyMax_text_, m.feverMoneyMax, 0, NumberFormat::UNIT_PIECES);
}

void DataScene::checkSnsFever() {
    if (snsFeverStat != ShareReward::NotOffered) return;
    const MainState& m = parentMC;
    if (m.feverTimeNum < 1) return;
    if (m.clock.nowMs() - lastSnsTime <= SNS_FEVER_TIME_KANKAKU) return;
    snsFeverStat = ShareReward::Offered;
    sns_mc->visible = true;
}

void DataScene::checkShopMark() {
    if (shopInfoFlg || !parentMC.itemWaitsInShop()) return;
    shopInfoFlg = true;
    shopInfoMark_->visible = true;
}

// Only a regular fever time lights the game button: the share reward's waits unseen until the
// game screen notices it.
void DataScene::checkFeverMark() {
    noticeFever(fever.notice());
    if (fever.feverStat == FeverStat::Due) gameInfoMark_->visible = true;
}

void DataScene::listenControls() {
    listen(*op_btn, PointerType::Press, [this](PointerEvent&) { _op_btn(); });
    listen(*game_btn, PointerType::Press, [this](PointerEvent&) { _game_btn(); });
    listen(*shop_btn, PointerType::Press, [this](PointerEvent&) { _shop_btn(); });
    listen(*data_btn, PointerType::Press, [this](PointerEvent&) { _data_btn(); });
    listen(*sound_btn, PointerType::Press, [this](PointerEvent&) { _sound(); });
    listen(*jisha_icon, PointerType::Press, [this](PointerEvent&) { _osusume_btn(); });
    listen(*priBtn, PointerType::Press, [this](PointerEvent&) { _pri_btn(); });
    listen(*review_btn, PointerType::Press, [this](PointerEvent&) { _review_btn(); });
    listen(tw_btn->require<DisplayObject>("_in"), PointerType::Press, [this](PointerEvent&) { _tw_btn(); });
    listen(line_btn->require<DisplayObject>("_in"), PointerType::Press, [this](PointerEvent&) { _line_btn(); });
}

// --- Popups -------------------------------------------------------------------------------------

void DataScene::openOpPop() {
    stopRecAd();  // the story covers the rectangle
    showPop(*op_pop);
    op_pop->_open();
    music.setMainSound(Music::Track::Story);
}

void DataScene::closeOpPop() {
    parkPop(*op_pop);
    op_pop->_close();
    music.setMainSound(Music::Track::Game);
    startRecAd();
}

bool DataScene::closeTopmostPop() {
    if (!op_pop->stat) return false;
    if (op_pop->close_btn->visible || op_pop->close_btn2->visible) op_pop->_close_btn();
    return true;
}

// --- Share reward -------------------------------------------------------------------------------

void DataScene::setSnsFever() {
    MainState& m = parentMC;
    lastSnsTime = m.clock.nowMs();
    m.write(save::Key::lastSnsTime, lastSnsTime);
    m.flushRecord();
    sns_mc->visible = false;
    fever.earnByShare();
}

// Taken once the share has opened, whatever becomes of it then: nobody can tell whether it went
// out. A share that could not open (no browser, or one that failed to start) earns nothing, and
// the offer stays.
void DataScene::takeReward(bool opened) {
    if (!opened || snsFeverStat != ShareReward::Offered) return;
    setSnsFever();
    snsFeverStat = ShareReward::Taken;
}

void DataScene::_tw(const std::string& text) {
    takeReward(sharing._tw(text));
}

void DataScene::_line(const std::string& text) {
    takeReward(sharing._line(text));
}

void DataScene::_fb(const std::string& text) {
    takeReward(sharing._fb(text));
}

void DataScene::_review() {
    sharing._review();
}

// --- Ads ----------------------------------------------------------------------------------------

void DataScene::startAd() {
    Screen::startAd();
    startRecAd();
}

void DataScene::startRecAd() {
    ads.rectangle()._set(dummy_ad->x, dummy_ad->y, dummy_ad->width(), dummy_ad->height(), REC_AD_RELOAD);
    ads.rectangle()._start();
}

void DataScene::stopRecAd() {
    ads.rectangle()._stop();
}

// --- Controls -----------------------------------------------------------------------------------

void DataScene::_op_btn() {
    click();
    openOpPop();
}

void DataScene::_game_btn() {
    click();
    screens.toGame();
}

void DataScene::_shop_btn() {
    click();
    screens.toShop();
}

void DataScene::_data_btn() {}

void DataScene::_pri_btn() {
    sharing.openPrivacyPage();
}

void DataScene::_review_btn() {
    _review();
}

void DataScene::_tw_btn() {
    _tw("");
}

void DataScene::_line_btn() {
    _line("");
}

void DataScene::_fb_btn() {
    _fb("");
}

void DataScene::printableFields(FieldList& fields) const {
    fields.add("snsFeverStat", snsFeverStat)
        .add("lastSnsTime", lastSnsTime)
        .add("SNS_FEVER_TIME_KANKAKU", SNS_FEVER_TIME_KANKAKU)
        .add("feverStat", fever.feverStat)
        .add("shopInfoFlg", shopInfoFlg)
        .add("op_pop.stat", op_pop->stat)
        .add("op_pop.modeFlg", op_pop->modeFlg)
        .add("op_pop.tsubuCnt", op_pop->tsubuCnt);
    Screen::printableFields(fields);
}

}  // namespace pelmo
