// The game screen's news panel: when it appears, how its headline rotates, and folding it away.
#include "game/GameScene.h"

#include "common/MainServices.h"
#include "model/MsgPro.h"
#include "common/MyUtil.h"
#include "platform/Platform.h"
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

void GameScene::newsSetup() {
    newsMsgText_ = &news_btn->require<TextField>("_panel/msg_text");
    news_btn->visible = false;
    news_btn->gotoAndStop(newsOpenFlg == 0 ? NEWS_FRAME_FOLDED : NEWS_FRAME_OPEN);
    setRandomNews();
}

void GameScene::setRandomNews() {
    // The open floors in floor order; a fixed array, as this runs every ten seconds.
    std::array<std::int32_t, FLOOR_NUM_MAX> open{};
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < FLOOR_NUM_MAX; ++i)
        if (floorOpenFlgArray[i] == 1) open[static_cast<std::size_t>(count++)] = i;
    Random& random = parentMC.platform.random();
    // Before the first device no floor is open; the milk floor stands in.
    const std::int32_t floor = count == 0 ? 0 : open[static_cast<std::size_t>(MyUtil::xGetRandom(random, 0, count - 1))];
    if (newsMsgText_) newsMsgText_->setText(parentMC.msgPro.getFloorNewsRandom(random, floor));
}

void GameScene::saveNewsOpenFlg() {
    parentMC.write(save::Key::newsOpenFlg, newsOpenFlg);
    parentMC.flushRecord();
}

void GameScene::newsStep() {
    if (newsStartFlg == 0 && fever.feverStat < FeverStat::Playing && parentMC.totalMakeMoney > NEWS_START_MONEY) {
        news_btn->visible = true;
        newsStartFlg = 1;
    }
    // The count runs while the panel is open even when fever time hides it; folded, it stands still.
    if (newsOpenFlg != 1) return;
    if (newsReloadCnt < NEWS_RELOAD_CNT_MAX) {
        ++newsReloadCnt;
    } else {
        setRandomNews();
        newsReloadCnt = 0;
    }
}

void GameScene::_news_btn() {
    if (fever.feverStat >= FeverStat::Playing) return;
    // Only a resting panel answers: a press while it slides would reverse a half-played animation.
    if (newsOpenFlg == 0) {
        if (!restsOn(*news_btn, NEWS_FRAME_FOLDED)) return;
        news_btn->gotoAndPlay(NEWS_FRAME_OPENING);
        newsOpenFlg = 1;
    } else {
        if (!restsOn(*news_btn, NEWS_FRAME_OPEN)) return;
        news_btn->gotoAndPlay(NEWS_FRAME_FOLDING);
        newsOpenFlg = 0;
    }
    saveNewsOpenFlg();
    click();
}

void GameScene::hideNewsForFever() {
    news_btn->visible = false;
}

void GameScene::showNewsAfterFever() {
    if (newsStartFlg == 1) news_btn->visible = true;
}

}  // namespace pelmo
