#pragma once

#include <cstdint>

#include "app/Screen.h"

namespace pelmo {

// The main screen: the chocolate tap field, the floors in a scrolling list, the info and menu bars
// and the popups. Built anew on every visit from Main's state.
class GameScene : public Screen {
public:
    GameScene(int sceneNo, Main& main);
    ~GameScene() override;

    std::int32_t gameFlg = 0;    // 1 while the screen does its per-frame work
    std::int32_t feverStat = 0;  // fever time: 0 waiting … 5
    Clip* kakushi_left = nullptr;
    Clip* kakushi_right = nullptr;

    void _start() override;
    void _remove() override;
    void play_loop() override;
    std::optional<std::string> fieldText(std::string_view name) const override;

private:
    bool started_ = false;
};

}  // namespace pelmo
