/*
 * Moves the tutorial along its saved step. `show` puts up what the current step needs, while
 * `next` advances, saves and shows the new one. `pauseOver`, `endsWithTap` and `endsWithPurchase`
 * only report that a step is over; none of them calls `next`, so the caller has to.
 */
#include "game/Tutorial.h"

#include "game/CharaField.h"
#include "game/GameScene.h"
#include "model/MainState.h"

namespace pelmo {

namespace {

// The pointers' bounce runs over frames 2 to 25 and goes round again; frame 1 is their rest, hidden.
constexpr int POINTER_LOOP_FIRST = 2;
constexpr int POINTER_LOOP_LAST = 25;

void showPointer(Clip* pointer) {
    if (!pointer) return;
    // Without this script the clip would play on past the bounce.
    pointer->addFrameScript(POINTER_LOOP_LAST, [pointer] { pointer->gotoAndPlay(POINTER_LOOP_FIRST); });
    pointer->visible = true;
    pointer->gotoAndPlay(POINTER_LOOP_FIRST);
}

void restPointer(Clip* pointer) {
    if (!pointer) return;
    pointer->visible = false;
    pointer->gotoAndStop(1);
}

}  // namespace

Tutorial::Tutorial(GameScene& screen, MainState& state) : screen_(screen), state_(state) {}

bool Tutorial::finished() const {
    return state_.tutoFlg >= TutoStep::Finished;
}

void Tutorial::show() {
    switch (state_.tutoFlg) {
        case TutoStep::FirstPop: screen_.openTutoPop(TutoStep::FirstPop); break;
        case TutoStep::OpeningStory: screen_.openOpPop(); break;
        case TutoStep::SecondPop: screen_.openTutoPop(TutoStep::SecondPop); break;
        case TutoStep::TapChocolate:
            showPointer(screen_.tuto_mc1);
            screen_.chara_field->playTapMC();
            break;
        case TutoStep::BuyDevice: showPointer(screen_.tuto_mc2); break;
        case TutoStep::LastPop: screen_.openTutoPop(TutoStep::LastPop); break;
        default: break;  // the pause is counted by pauseOver; after the last step nothing shows
    }
}

bool Tutorial::next() {
    state_.tutoFlg = nextStep(state_.tutoFlg);
    // Saved before anything is shown, so leaving during the new step resumes at that step and not
    // the one before.
    state_.saveTutoFlg();
    const bool started = state_.tutoFlg == TutoStep::TapChocolate;
    if (started) state_.startGame();
    // Both pointers are put away whichever step ended. This must come before `show`, or the
    // pointer it has just started would be hidden again.
    restPointer(screen_.tuto_mc1);
    restPointer(screen_.tuto_mc2);
    show();
    return started;
}

bool Tutorial::pauseOver() {
    if (state_.tutoFlg != TutoStep::Pause) return false;
    // With a maximum of 72, 72 calls return false and the 73rd returns true, clearing the count.
    if (tutoDispCnt < TUTO_DISP_CNT_MAX) {
        ++tutoDispCnt;
        return false;
    }
    tutoDispCnt = 0;
    return true;
}

bool Tutorial::endsWithTap(double money) const {
    return state_.tutoFlg == TutoStep::TapChocolate && money >= TUTO_TAP_PIECES;
}

bool Tutorial::endsWithPurchase() const {
    return state_.tutoFlg == TutoStep::BuyDevice;
}

}  // namespace pelmo
