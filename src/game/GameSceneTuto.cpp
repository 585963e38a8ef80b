// The game screen's tutorial steps: what each step shows and how the tutorial moves on.
#include "game/GameScene.h"

#include "common/MainServices.h"
#include "game/CharaField.h"
#include "game/OpPop.h"
#include "game/TutoPop.h"

namespace pelmo {

namespace {

// The pointers' bounce runs over frames 2 to 25 and goes round again; frame 1 is their rest, hidden.
constexpr int POINTER_LOOP_FIRST = 2;
constexpr int POINTER_LOOP_LAST = 25;

void showPointer(Clip* pointer) {
    if (!pointer) return;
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

void GameScene::dispTuto() {
    switch (parentMC.tutoFlg) {
        case TutoStep::FirstPop: openTutoPop(TutoStep::FirstPop); break;
        case TutoStep::OpeningStory: openOpPop(); break;
        case TutoStep::SecondPop: openTutoPop(TutoStep::SecondPop); break;
        case TutoStep::TapChocolate:
            showPointer(tuto_mc1);
            chara_field->playTapMC();
            break;
        case TutoStep::BuyDevice: showPointer(tuto_mc2); break;
        case TutoStep::LastPop: openTutoPop(TutoStep::LastPop); break;
        default: break;  // the pause is counted by tutoTimer; after the last step nothing shows
    }
}

void GameScene::nextTuto() {
    MainServices& m = parentMC;
    m.tutoFlg += 1;
    m.saveTutoFlg();
    if (m.tutoFlg == TutoStep::TapChocolate) {
        gameFlg = 1;
        m.startGame();
    }
    restPointer(tuto_mc1);
    restPointer(tuto_mc2);
    dispTuto();
}

void GameScene::tutoTimer() {
    if (parentMC.tutoFlg != TutoStep::Pause) return;
    if (tutoDispCnt < TUTO_DISP_CNT_MAX) {
        ++tutoDispCnt;
        return;
    }
    tutoDispCnt = 0;
    nextTuto();
}

}  // namespace pelmo
