// The game screen's part of fever time: when it falls due, the twenty seconds of play, the bonus,
// and the result popup that credits it.
#include "game/GameScene.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "common/MainServices.h"
#include "floors/Floor.h"
#include "game/CharaField.h"
#include "game/InfoBar.h"
#include "game/ResultPop.h"
#include "common/YScroll.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {
// The info bar's fever frames: 2 to 25 bring in the fever look, from 26 it goes back to frame 1.
constexpr int INFO_BAR_FEVER_FRAME = 2;
// The game button's mark calls the player back once the field is this far above its place.
constexpr std::int32_t CALL_BACK_DISTANCE = 10;
constexpr std::int32_t SECONDS_FRAMES = 24;
constexpr std::int32_t LAST_CLICK_SECONDS = 3;

std::int64_t wholeSeconds(double ms) {
    return static_cast<std::int64_t>(std::floor(ms / 1000));
}

// "mm:ss" of a count of seconds, hours dropped, into buf; its length.
std::size_t writeMinSec(std::int64_t s, std::array<char, 8>& buf) {
    const auto minutes = static_cast<int>(((s / 60) % 60 + 60) % 60);
    const auto seconds = static_cast<int>((s % 60 + 60) % 60);
    const int n = std::snprintf(buf.data(), buf.size(), "%02d:%02d", minutes, seconds);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

std::string GameScene::TimeGetTimeString(double ms) {
    std::array<char, 8> buf{};
    return std::string(buf.data(), writeMinSec(wholeSeconds(ms), buf));
}

void GameScene::dispFeverYokokuTime() {
    const MainServices& m = parentMC;
    const double remaining = m.lastFeverTime + MainState::FEVER_KANKAKU_TIME - m.nowTime;
    if (!yokokuTimeText_) yokokuTimeText_ = &chara_field->feverYokoku_board->require<TextField>("_in/time_text");
    // Formatted only when the shown second changes, and written only when the text differs, so the
    // steady countdown allocates nothing.
    const std::int64_t second = remaining <= 0 ? 0 : wholeSeconds(remaining);  // past due reads "00:00"
    if (!yokokuShown_ || second != yokokuSecond_) {
        yokokuShown_ = true;
        yokokuSecond_ = second;
        yokokuLen_ = writeMinSec(second, yokokuBuf_);
    }
    const std::string_view text(yokokuBuf_.data(), yokokuLen_);
    if (yokokuTimeText_->text() != text) yokokuTimeText_->setText(text);
}

void GameScene::setFeverTime() {
    feverTsubuCnt = 0;
    feverTotalMoney = 0;
    feverBonusMoney = 0;
    chara_field->setFeverTime();
}

void GameScene::startFeverTime() {
    if (feverStat != FeverStat::Due) return;
    MainServices& m = parentMC;
    m.addFeverTimeNum();
    feverStat = FeverStat::Playing;
    chara_field->startFeverTime();
    if (m.snsFeverFlg == 0) {
        m.saveLastFeverTime();
    } else {
        m.snsFeverFlg = 0;  // a share-reward fever leaves the regular timetable alone
    }
    m.feverInfoFlg = 0;
    m.saveFeverInfoFlg();
    info_bar->visible = true;
    info_bar->gotoAndPlay(INFO_BAR_FEVER_FRAME);
    start_logo->visible = true;
    start_logo->gotoAndPlay(2);
    yScroll->setStdPosition();
    yScroll->_lock();
    gameInfoMark_->visible = false;
    hideNewsForFever();
    for (Floor* f : floorArray) f->stopAnime();
    m.setMainSound(2);
    sounds().startSound.play(0, 0, &levels().soundTransform100);
}

void GameScene::endFeverTime() {
    chara_field->endFeverTime();
    yScroll->_unlock();
    info_bar->gotoAndPlay(info_bar->currentFrame() + 1);
    end_logo->visible = true;
    end_logo->gotoAndPlay(2);
    const double n = feverTsubuCnt;
    feverBonusMoney = std::ceil(((parentMC.mps / 10000) * n) * n);
    feverTotalMoney = feverBonusMoney + n;
    sounds().endSound.play(0, 0, &levels().soundTransform50);
    for (Floor* f : floorArray) f->startAnime();
}

void GameScene::openResultPop() {
    std::int32_t updateFlg = 0;
    if (feverTsubuCntKiroku < feverTsubuCnt) {
        updateFlg = 1;
        saveFeverTsubuCnt();
    }
    showPop(*result_pop);
    result_pop->_open(feverTsubuCnt, parentMC.mps, feverBonusMoney, feverTotalMoney, updateFlg);
}

void GameScene::closeResultPop() {
    parkPop(*result_pop);
    result_pop->_close();
    parentMC.setMainSound(1);
    feverStat = FeverStat::Closing;
    if (feverTotalMoney >= 1) {
        Clip& eff = *chara_field->feverMoney_eff;
        std::string total = NumberFormat::pieces(feverTotalMoney);
        total.insert(total.begin(), '+');
        eff.require<TextField>("_in/money_text").setText(total);
        eff.visible = true;
        eff.gotoAndPlay(2);
        addFeverResult();
        saveFeverTsubuCnt();
    }
}

bool GameScene::creditFeverOnLeave() {
    if (feverStat != FeverStat::After && feverStat != FeverStat::ResultOpen) return false;
    if (feverTotalMoney < 1) return false;  // the close button credits nothing below one piece either
    addFeverResult();
    saveFeverTsubuCnt();
    return true;
}

void GameScene::addFeverResult() {
    if (feverTotalMoney > 0) {
        parentMC.addfeverTotalMoney(feverTotalMoney);
        parentMC.addMoney(feverTotalMoney);
        feverTotalMoney = 0;
    }
}

void GameScene::saveFeverTsubuCnt() {
    feverTsubuCntKiroku = feverTsubuCnt;
    parentMC.write(save::Key::feverTsubuCntKiroku, feverTsubuCntKiroku);
    // Also writes out the fever totals addfeverTotalMoney has just put into the record.
    parentMC.flushRecord();
}

void GameScene::feverStep() {
    MainServices& m = parentMC;
    switch (feverStat) {
        case FeverStat::Waiting:
            dispFeverYokokuTime();
            if (m.checkFeverTime() || m.snsFeverFlg == 1) {
                noticeFever();
                setFeverTime();
                feverStat = FeverStat::Due;
            }
            break;
        case FeverStat::Due: gameInfoMark_->visible = chara_field->y < MAX_Y - CALL_BACK_DISTANCE; break;
        case FeverStat::Playing:
            if (feverTimeCnt >= FEVER_TIME_CNT_MAX) {
                endFeverTime();
                feverStat = FeverStat::After;
                feverTimeCnt = 0;
                feverDispCnt = 0;
                break;
            }
            ++feverTimeCnt;
            if (feverTimeCnt % SECONDS_FRAMES == 0) {
                const std::int32_t r = (FEVER_TIME_CNT_MAX - feverTimeCnt) / SECONDS_FRAMES;
                chara_field->dispFeverLimit(r);
                if (r <= LAST_CLICK_SECONDS) sounds().clickSound.play(0, 0, &levels().soundTransform100);
            }
            break;
        case FeverStat::After:
            if (feverDispCnt < FEVER_DISP_CNT_MAX) {
                if (feverDispCnt == 0) result_pop->setAd();
                ++feverDispCnt;
                break;
            }
            chara_field->dispFeverLimit(FEVER_TIME_CNT_MAX);
            openResultPop();
            feverStat = FeverStat::ResultOpen;
            feverDispCnt = 0;
            m.setMainSound(0);
            sounds().finSound.play(0, 0, &levels().soundTransform100);
            break;
        case FeverStat::ResultOpen: result_pop->play_loop(); break;
        case FeverStat::Closing:
            feverStat = FeverStat::Waiting;
            showNewsAfterFever();
            break;
    }
}

// The result popup's shares earn nothing: only the data screen offers the reward.
void GameScene::_line(const std::string& text) {
    parentMC._line(text);
}

void GameScene::_tw(const std::string& text) {
    parentMC._tw(text);
}

}  // namespace pelmo
