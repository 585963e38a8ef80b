// The game screen's part of fever time: what it shows of each step of Main's fever time, from the
// countdown to the switch, the twenty seconds of play and the result popup that credits it.
#include "game/GameScene.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "game/floors/Floor.h"
#include "game/CharaField.h"
#include "game/InfoBar.h"
#include "game/ResultPop.h"
#include "screen/YScroll.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {
// The info bar's fever frames: 2 to 25 bring in the fever look, from 26 it goes back to frame 1.
constexpr int INFO_BAR_FEVER_FRAME = 2;
// The game button's mark calls the player back once the field is this far above its place.
constexpr std::int32_t CALL_BACK_DISTANCE = 10;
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
    const double remaining = fever.msUntilDue();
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
    chara_field->setFeverTime();
}

void GameScene::startFeverTime() {
    showFever(fever.start());
}

void GameScene::showStart() {
    chara_field->startFeverTime();
    info_bar->visible = true;
    info_bar->gotoAndPlay(INFO_BAR_FEVER_FRAME);
    start_logo->visible = true;
    start_logo->gotoAndPlay(2);
    list.yScroll->setStdPosition();
    list.yScroll->_lock();
    gameInfoMark_->visible = false;
    news->hideForFever();
    for (Floor* f : floorArray) f->stopAnime();
    music.setMainSound(Music::Track::Fever);
    sounds().startSound.play(0, 0, &levels().soundTransform100);
}

void GameScene::endFeverTime() {
    chara_field->endFeverTime();
    list.yScroll->_unlock();
    info_bar->gotoAndPlay(info_bar->currentFrame() + 1);
    end_logo->visible = true;
    end_logo->gotoAndPlay(2);
    sounds().endSound.play(0, 0, &levels().soundTransform50);
    for (Floor* f : floorArray) f->startAnime();
}

void GameScene::openResultPop(bool record) {
    showPop(*result_pop);
    result_pop->_open(fever.feverTsubuCnt, parentMC.mps, fever.feverBonusMoney, fever.feverTotalMoney, record);
}

void GameScene::closeResultPop() {
    parkPop(*result_pop);
    result_pop->_close();
    music.setMainSound(Music::Track::Game);
    showFever(fever.closeResult());
}

void GameScene::feverStep() {
    // What shows while the fever stands where it is, then its step.
    switch (fever.feverStat) {
        case FeverStat::Waiting: dispFeverYokokuTime(); break;
        case FeverStat::Due: gameInfoMark_->visible = chara_field->y < list.MAX_Y - CALL_BACK_DISTANCE; break;
        case FeverStat::ResultOpen: result_pop->play_loop(); break;
        default: break;
    }
    showFever(fever.step());
}

void GameScene::showFever(const FeverEvent& e) {
    switch (e.kind) {
        case FeverEvent::Kind::Due:
            noticeFever(e);
            setFeverTime();
            break;
        case FeverEvent::Kind::Started: showStart(); break;
        case FeverEvent::Kind::Second:
            chara_field->dispFeverLimit(e.seconds);
            if (e.seconds <= LAST_CLICK_SECONDS) sounds().clickSound.play(0, 0, &levels().soundTransform100);
            break;
        case FeverEvent::Kind::Ended: endFeverTime(); break;
        case FeverEvent::Kind::ResultSoon: result_pop->setAd(); break;
        case FeverEvent::Kind::ResultDue:
            // The hidden counter back to its normal look.
            chara_field->dispFeverLimit(FeverTime::FEVER_TIME_CNT_MAX);
            openResultPop(e.record);
            music.setMainSound(Music::Track::Silent);
            sounds().finSound.play(0, 0, &levels().soundTransform100);
            break;
        case FeverEvent::Kind::ResultClosed:
            if (e.credited >= 1) {
                Clip& eff = *chara_field->feverMoney_eff;
                std::string total = NumberFormat::pieces(e.credited);
                total.insert(total.begin(), '+');
                eff.require<TextField>("_in/money_text").setText(total);
                eff.visible = true;
                eff.gotoAndPlay(2);
            }
            break;
        case FeverEvent::Kind::Over: news->showAfterFever(); break;
        case FeverEvent::Kind::None: break;
    }
}

// The result popup's shares earn nothing: only the data screen offers the reward.
void GameScene::_line(const std::string& text) {
    sharing._line(text);
}

void GameScene::_tw(const std::string& text) {
    sharing._tw(text);
}

}  // namespace pelmo
