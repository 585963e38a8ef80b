/*
 * Shows a finished fever's result and plays its reveal one frame at a time. `_open` stores the
 * values, formats both amounts once, hides everything still to come and sets the reveal to its
 * first wait. `play_loop` then walks `dispFlg` through the stages, and `revealStep` writes the two
 * amounts with counters the stages share, so each stage must reset them before its digits start.
 * The advertisement runs from `_open` to `_close`, and closing goes through the game screen.
 */
#include "game/ResultPop.h"

#include <string>

#include "ads/Ad.h"
#include "sound/GameSound.h"
#include "model/NumberFormat.h"
#include "game/GameScene.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {
// These are frame counts at 24 a second, with fractions cut off: 12 for each wait, 3 between bonus
// characters, and 9 (from 9.6) between total characters.
constexpr std::int32_t WAIT_FRAMES = static_cast<std::int32_t>(ResultPop::FRAME_RATE * 0.5);
constexpr std::int32_t BONUS_CHAR_FRAMES = static_cast<std::int32_t>(ResultPop::FRAME_RATE * 0.125);
constexpr std::int32_t TOTAL_CHAR_FRAMES = static_cast<std::int32_t>(ResultPop::FRAME_RATE * 0.4);
constexpr double AD_RELOAD_SECONDS = 120;
}  // namespace

void ResultPop::init() {
    cnt_text = &require<TextField>("cnt_text");
    culc_text = &require<TextField>("culc_text");
    shiki_text = &require<TextField>("shiki_text");
    bonusMoney_text = &require<TextField>("bonusMoney_text");
    totalMoney_text = &require<TextField>("totalMoney_text");
    update_mark = &require<Clip>("update_mark");
    close_btn = &require<Clip>("close_btn");
    tw_btn = &require<Clip>("tw_btn");
    line_btn = &require<Clip>("line_btn");
    dummy_ad = &require<DisplayObject>("dummy_ad");
    waku5 = &require<Clip>("waku5");
    for (Clip* c : {update_mark, waku5}) {
        c->mouseEnabled = false;
        c->mouseChildren = false;
    }
    update_mark->gotoAndStop(1);
    update_mark->visible = false;
    waku5->gotoAndStop(1);
    waku5->visible = false;
    dummy_ad->visible = false;
    gotoAndStop(1);
    visible = false;
    stat = false;
}

void ResultPop::_open(std::int32_t count, double rate, double bonus, double total, bool recordFlg) {
    stat = true;
    visible = true;
    feverTsubuCnt = count;
    mps = rate;
    feverBonusMoney = bonus;
    feverTotalMoney = total;
    updateFlg = recordFlg;

    const std::string countStr = NumberFormat::count(count);
    feverBonusMoneyStr = NumberFormat::pieces(bonus);
    feverTotalMoneyStr = NumberFormat::pieces(total);
    cnt_text->setText(countStr);
    // The line only spells the formula out; the bonus comes from the caller and must be worked out
    // the same way. A rate of 5,000 and a count of 20 give 5,000 ÷ 10,000 × 20 × 20 = 200.
    culc_text->setText("= " + NumberFormat::rate(rate) + " ÷ 10,000 × " + countStr + " × " + countStr);

    for (DisplayObject* o :
         std::initializer_list<DisplayObject*>{cnt_text, culc_text, shiki_text, close_btn, tw_btn, line_btn, update_mark})
        o->visible = false;
    update_mark->gotoAndStop(1);
    // `revealStep` puts characters in front of what is already there, so text left from an earlier
    // result would stay on the end of the new amount.
    bonusShown_.clear();
    totalShown_.clear();
    // The reveal grows these a character at a time; room for the whole text up front.
    bonusShown_.reserve(feverBonusMoneyStr.size() + 2);
    totalShown_.reserve(feverTotalMoneyStr.size());
    bonusMoney_text->setText("");
    totalMoney_text->setText("");

    // A zero id means no listener is attached. The checks keep a second `_open` without a `_close`
    // from attaching another, which would answer one press twice.
    if (!closeId_) closeId_ = close_btn->on(PointerType::Press, [this](PointerEvent&) { _close_btn(); });
    if (!twId_) twId_ = tw_btn->on(PointerType::Press, [this](PointerEvent&) { _tw_btn(); });
    if (!lineId_) lineId_ = line_btn->on(PointerType::Press, [this](PointerEvent&) { _line_btn(); });

    dispFlg = Reveal::CountWait;
    dispCnt = 0;
    startAd();
}

// Also reached through `_remove`, possibly with the popup already closed: the listeners are then
// skipped, as their ids are zero. Clearing `stat` halts the reveal wherever it stands, and the
// next `_open` starts it over.
void ResultPop::_close() {
    stopAd();
    stat = false;
    visible = false;
    if (closeId_) close_btn->off(closeId_);
    if (twId_) tw_btn->off(twId_);
    if (lineId_) line_btn->off(lineId_);
    closeId_ = twId_ = lineId_ = 0;
}

bool ResultPop::revealStep(const std::string& source, TextField& field, std::string& shown, const GameSound& sound,
                           const SoundTransform& level) {
    // The call that places the last character still returns false, so completion is reported on
    // the following call. An empty source is complete at once.
    if (numLength <= 0) return true;
    // The frames counted here come before the one that shows a character, so with a maximum of 3 a
    // character appears on every fourth call; "1,234" takes 20 calls, and the 21st returns true.
    if (numDispCnt < numDispCntMax) {
        ++numDispCnt;
        return false;
    }
    // One byte is one character: the grouped amounts are digits, commas, '.', 'e' and signs only.
    --numLength;
    numDispCnt = 0;
    // The source is read from its end and each character goes in front, so the amount grows
    // leftwards: "4", "34", "234", ",234", "1,234".
    shown.insert(shown.begin(), source[static_cast<std::size_t>(numLength)]);
    field.setText(shown);
    sound.play(0, 0, &level);
    return false;
}

void ResultPop::play_loop() {
    // Once closed, the popup must make no more sounds and change no more texts, even if the screen
    // still calls this every frame.
    if (!stat) return;
    GameScene& s = parentMC;
    switch (dispFlg) {
        case Reveal::CountWait:
            // Twelve frames pass and the thirteenth shows the count; the counter is zeroed on
            // leaving so that the formula's wait is as long.
            if (dispCnt < WAIT_FRAMES) {
                ++dispCnt;
                break;
            }
            dispFlg = Reveal::FormulaWait;
            dispCnt = 0;
            cnt_text->visible = true;
            s.sounds().countSound.play(0, 0, &s.levels().soundTransform50);
            // The record mark comes in with the count, and its animation starts at frame 2 because
            // frame 1 is where it rests.
            if (updateFlg) {
                update_mark->visible = true;
                update_mark->gotoAndPlay(2);
                s.sounds().updateSound.play(0, 0, &s.levels().soundTransform100);
            }
            break;
        case Reveal::FormulaWait:
            if (dispCnt < WAIT_FRAMES) {
                ++dispCnt;
                break;
            }
            dispFlg = Reveal::BonusDigits;
            dispCnt = 0;
            culc_text->visible = true;
            shiki_text->visible = true;
            // `revealStep` counts down from this length, so it has to be the size of the same
            // string that is passed to it in the next stage.
            numLength = static_cast<std::int32_t>(feverBonusMoneyStr.size());
            numDispCntMax = BONUS_CHAR_FRAMES;
            numDispCnt = 0;
            s.sounds().countSound.play(0, 0, &s.levels().soundTransform50);
            break;
        case Reveal::BonusDigits:
            if (revealStep(feverBonusMoneyStr, *bonusMoney_text, bonusShown_, s.sounds().countSound, s.levels().soundTransform50)) {
                // The sign is added only when the digits are complete, since they are inserted at
                // the front and would otherwise land before it.
                bonusShown_.insert(0, "= ");
                bonusMoney_text->setText(bonusShown_);
                dispFlg = Reveal::TotalStart;
            }
            break;
        case Reveal::TotalStart:
            dispFlg = Reveal::TotalDigits;
            // The counters are loaded again here because the bonus has left `numLength` at zero,
            // which `revealStep` would take for a finished total.
            numLength = static_cast<std::int32_t>(feverTotalMoneyStr.size());
            numDispCntMax = TOTAL_CHAR_FRAMES;
            numDispCnt = 0;
            break;
        case Reveal::TotalDigits:
            if (revealStep(feverTotalMoneyStr, *totalMoney_text, totalShown_, s.sounds().coinSound, s.levels().soundTransform70)) {
                // The buttons appear only now, so the whole result is seen before it can be closed
                // or shared through them.
                close_btn->visible = true;
                tw_btn->visible = true;
                line_btn->visible = true;
                dispFlg = Reveal::Done;
            }
            break;
        case Reveal::Done: break;
    }
}

void ResultPop::setAd() {
    // The marker's own place in the popup: the slot is set while the popup is still parked at
    // x 5000, and the popup opens at (0, 0), where its place and the screen's coincide.
    parentMC.ads.rectangle()._set(dummy_ad->x, dummy_ad->y, dummy_ad->width(), dummy_ad->height(), AD_RELOAD_SECONDS);
}

void ResultPop::startAd() {
    parentMC.ads.rectangle()._start();
}

void ResultPop::stopAd() {
    parentMC.ads.rectangle()._stop();
}

std::string ResultPop::shareText() const {
    // Uses the amount formatted at opening, not `totalShown_`, so the text holds the full total
    // however far the reveal has come.
    return "[판초코가 후두둑] 피버타임!\n" + feverTotalMoneyStr + "조각의 초콜릿을 획득하였습니다.";
}

void ResultPop::_close_btn() {
    // A press arriving after the popup has closed is dropped, so the screen is not asked to close
    // it twice.
    if (!stat) return;
    parentMC.click();
    parentMC.closeResultPop();
}

void ResultPop::_tw_btn() {
    parentMC._tw(shareText());
}

void ResultPop::_line_btn() {
    parentMC._line(shareText());
}

}  // namespace pelmo
