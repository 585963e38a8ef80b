#include "game/NewsTicker.h"

#include <array>
#include <string>

#include "model/FeverTime.h"
#include "model/MainState.h"
#include "model/MsgPro.h"
#include "platform/core/Random.h"
#include "platform/display/Clip.h"
#include "platform/display/TextField.h"

namespace pelmo {

namespace {

// The panel's clip rests folded on frame 1 and open on frame 7; frames 2 to 7 open it and
// frames 8 to 12 fold it, running on into frame 1.
constexpr int NEWS_FRAME_FOLDED = 1;
constexpr int NEWS_FRAME_OPENING = 2;
constexpr int NEWS_FRAME_OPEN = 7;
constexpr int NEWS_FRAME_FOLDING = 8;
// The factory has to have made more than this many pieces before the panel has anything to report.
constexpr double NEWS_START_MONEY = 1000;

bool restsOn(const Clip& clip, int frame) {
    return !clip.isPlaying() && clip.currentFrame() == frame;
}

}  // namespace

NewsTicker::NewsTicker(Clip& panel, MainState& state, const MsgPro& headlines, Random& random, const FeverTime& fever)
    : panel_(panel), state_(state), headlines_(headlines), random_(random), fever_(fever) {
    const std::int32_t stored = state.loadInt(save::Key::newsOpenFlg);
    newsOpenFlg = stored != 0;
    // Only 0 (folded) and 1 (open) mean anything. A damaged record's larger value would show the
    // panel open while its headline never turned, so it is taken as open, and said so.
    if (constexpr auto open = static_cast<std::int32_t>(save::entry(save::Key::newsOpenFlg).max); stored > open)
        state.repair("newsOpenFlg is " + std::to_string(stored) + ", neither 0 (folded) nor 1 (open); the news panel starts open");
    msgText_ = &panel.require<TextField>("_panel/msg_text");
    panel.visible = false;
    panel.gotoAndStop(newsOpenFlg ? NEWS_FRAME_OPEN : NEWS_FRAME_FOLDED);
    setRandomNews();
}

void NewsTicker::setRandomNews() {
    // The open floors in floor order; a fixed array, as this runs every ten seconds.
    std::array<std::int32_t, MainState::FLOOR_NUM_MAX> open{};
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < MainState::FLOOR_NUM_MAX; ++i)
        if (state_.floorOpen(i)) open[static_cast<std::size_t>(count++)] = i;
    // Before the first device no floor is open; the milk floor stands in.
    const std::int32_t floor = count == 0 ? 0 : open[static_cast<std::size_t>(random_.between(0, count - 1))];
    msgText_->setText(headlines_.getFloorNewsRandom(random_, floor));
}

void NewsTicker::saveNewsOpenFlg() {
    state_.write(save::Key::newsOpenFlg, newsOpenFlg);
    state_.flushRecord();
}

void NewsTicker::step() {
    if (!newsStartFlg && fever_.feverStat < FeverStat::Playing && state_.totalMakeMoney > NEWS_START_MONEY) {
        panel_.visible = true;
        newsStartFlg = true;
    }
    // The count runs while the panel is open even when fever time hides it; folded, it stands still.
    if (!newsOpenFlg) return;
    if (newsReloadCnt < NEWS_RELOAD_CNT_MAX) {
        ++newsReloadCnt;
    } else {
        setRandomNews();
        newsReloadCnt = 0;
    }
}

bool NewsTicker::press() {
    if (fever_.feverStat >= FeverStat::Playing) return false;
    // Only a resting panel answers: a press while it slides would reverse a half-played animation.
    if (!newsOpenFlg) {
        if (!restsOn(panel_, NEWS_FRAME_FOLDED)) return false;
        panel_.gotoAndPlay(NEWS_FRAME_OPENING);
        newsOpenFlg = true;
    } else {
        if (!restsOn(panel_, NEWS_FRAME_OPEN)) return false;
        panel_.gotoAndPlay(NEWS_FRAME_FOLDING);
        newsOpenFlg = false;
    }
    saveNewsOpenFlg();
    return true;
}

void NewsTicker::hideForFever() {
    panel_.visible = false;
}

void NewsTicker::showAfterFever() {
    if (newsStartFlg) panel_.visible = true;
}

void NewsTicker::printableFields(FieldList& fields) const {
    fields.add("newsOpenFlg", newsOpenFlg).add("newsStartFlg", newsStartFlg).add("newsReloadCnt", newsReloadCnt);
}

}  // namespace pelmo
