#include "game/GameScene.h"

#include "app/HouchiPop.h"
#include "app/Main.h"
#include "platform/Platform.h"
#include "platform/library/Library.h"

namespace pelmo {

GameScene::GameScene(int no, Main& main) : Screen(no, main) {
    name = "scene";
    main.platform.library().populate(*this, "GameScene");
    houchi_pop = &require<HouchiPop>("houchi_pop");
    culc_mc = &require<Clip>("culc_mc");
    loading = &require<Clip>("loading");
    kakushi_left = &require<Clip>("kakushi_left");
    kakushi_right = &require<Clip>("kakushi_right");
    // Covers above everything else, the loading cover topmost.
    for (DisplayObject* top : {static_cast<DisplayObject*>(houchi_pop), static_cast<DisplayObject*>(kakushi_right),
                               static_cast<DisplayObject*>(kakushi_left), static_cast<DisplayObject*>(culc_mc),
                               static_cast<DisplayObject*>(loading)})
        raise(*top);
    houchi_pop->x = 5000;
    houchi_pop->_set(*this);
    loading->visible = true;
    culc_mc->visible = true;
}

GameScene::~GameScene() = default;

void GameScene::_start() {
    started_ = true;
    loading->visible = false;
    if (parentMC.culcFlg == 0 || parentMC.culcFlg == 3) culc_mc->visible = false;
    parentMC.setMainSound(1);
    if (parentMC.gameStartFlg == 1)
        gameFlg = 1;
    else
        culc_mc->visible = false;
}

void GameScene::_remove() {
    gameFlg = 0;
    houchi_pop->_remove();
}

void GameScene::play_loop() {
    if (!started_ || gameFlg == 0) return;
    if (!culcStep()) return;
}

}  // namespace pelmo

namespace pelmo {

std::optional<std::string> GameScene::fieldText(std::string_view field) const {
    if (field == "gameFlg") return std::to_string(gameFlg);
    if (field == "feverStat") return std::to_string(feverStat);
    return Screen::fieldText(field);
}

}  // namespace pelmo
