/*
 * Plays a picture story on the clip's own timeline. Frame scripts stop it at each wait frame, a
 * press on the story moves it on from there, and the end frame stops it and brings up the buttons.
 * Opening puts the listeners on and starts at frame 1; a replay shows a grain and starts there
 * again. Both close buttons leave the closing itself to the owner.
 */
#include "screen/OpPop.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sound/GameSound.h"

namespace pelmo {

void OpPop::init() {
    // Checked before any script is attached: a shorter clip would never reach END_FRAME, so its
    // end script would never run.
    if (totalFrames() < END_FRAME)
        throw std::logic_error("the opening story needs " + std::to_string(END_FRAME) + " frames, its clip has " +
                               std::to_string(totalFrames()));
    close_btn = &require<Clip>("close_btn");
    close_btn2 = &require<Clip>("close_btn2");
    replay_btn = &require<Clip>("replay_btn");
    for (std::int32_t i = 0; i < TSUBU_MAX; ++i) tsubu[i] = &require<Clip>("tsubu" + std::to_string(i));
    for (int f : WAIT_FRAMES) addFrameScript(f, [this] { waitForPress(); });
    addFrameScript(END_FRAME, [this] {
        stop();
        endAnime();
    });
    stat = false;
    gotoAndStop(1);
    visible = false;
}

void OpPop::_open() {
    stat = true;
    visible = true;
    // Presses on the buttons stop there, so that they never also count as a tap on the story.
    if (!closeListener_)
        closeListener_ = close_btn->on(PointerType::Press, [this](PointerEvent& e) {
            e.stopPropagation();
            _close_btn();
        });
    if (!close2Listener_)
        close2Listener_ = close_btn2->on(PointerType::Press, [this](PointerEvent& e) {
            e.stopPropagation();
            _close_btn();
        });
    if (!replayListener_)
        replayListener_ = replay_btn->on(PointerType::Press, [this](PointerEvent& e) {
            e.stopPropagation();
            _replay_btn();
        });
    if (!storyListener_) storyListener_ = on(PointerType::Press, [this](PointerEvent&) { storyPress(); });
    for (Clip* t : tsubu) t->visible = false;
    startAnime();
}

void OpPop::_close() {
    stat = false;
    visible = false;
    if (closeListener_) close_btn->off(closeListener_);
    if (close2Listener_) close_btn2->off(close2Listener_);
    if (replayListener_) replay_btn->off(replayListener_);
    if (storyListener_) off(storyListener_);
    // Zero means not listening, which lets a later _open put the listeners on again and a second
    // _close pass them by.
    closeListener_ = close2Listener_ = replayListener_ = storyListener_ = 0;
    waiting_ = false;
    stop();
}

void OpPop::startAnime() {
    replay_btn->visible = false;
    close_btn->visible = false;
    // Mode 1 leaves this button alone, so that the story can be closed midway there.
    if (!modeFlg) close_btn2->visible = false;
    gotoAndStop(1);
    // Already resting on frame 1 (a first opening) runs no frame code, so the first wait starts here.
    waitForPress();
}

void OpPop::endAnime() {
    parentMC.sounds().jajanSound.play(0, 0, &parentMC.levels().soundTransform100);
    replay_btn->visible = true;
    if (!modeFlg) {
        close_btn2->visible = false;
        close_btn->visible = true;
    } else {
        replay_btn->x = 320;
    }
}

void OpPop::_close_btn() {
    playClick();
    parentMC.closeOpPop();
}

void OpPop::_replay_btn() {
    playClick();
    // Held at the last grain: from 24, min(25, 24) stays 24, so the index never leaves the array.
    tsubuCnt = std::min(tsubuCnt + 1, TSUBU_MAX - 1);
    tsubu[tsubuCnt]->visible = true;
    startAnime();
}

void OpPop::waitForPress() {
    stop();
    waiting_ = true;
}

void OpPop::storyPress() {
    // Presses while the story is moving are ignored, so a quick double tap cannot skip a part.
    if (!waiting_) return;
    waiting_ = false;
    // Goes on from the frame after the wait: resting on 25, it plays from 26.
    gotoAndPlay(currentFrame() + 1);
}

void OpPop::playClick() const {
    parentMC.sounds().clickSound.play(0, 0, &parentMC.levels().clickSoundTransform);
}

}  // namespace pelmo
