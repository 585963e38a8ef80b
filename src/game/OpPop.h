#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/display/Clip.h"

namespace pelmo {

class GameSound;
struct SoundTransform;

// The opening story: a picture story told in the clip's frames, advanced a part at a time by a
// press anywhere on it, with a replay that adds one chocolate grain to the picture each time. Hosted
// by the game screen (mode 0: it can be left only at the end) and the data screen (mode 1: it can
// be closed at any time). Placed on its screen as `op_pop`.
class OpPop : public Clip {
public:
    static constexpr std::int32_t TSUBU_MAX = 25;
    static constexpr std::array<int, 4> WAIT_FRAMES{1, 25, 40, 57};  // the story waits for a press here
    static constexpr int END_FRAME = 138;

    // Call once built from the library: finds the buttons and grains, attaches the frame waits and
    // starts hidden.
    void init();

    Clip* parentMC = nullptr;  // the screen that hosts it
    std::int32_t stat = 0;     // 1 while open
    std::int32_t modeFlg = 0;  // 0 on the game screen, 1 on the data screen
    std::int32_t tsubuCnt = 0;
    Clip* close_btn = nullptr;
    Clip* close_btn2 = nullptr;
    Clip* replay_btn = nullptr;
    std::array<Clip*, TSUBU_MAX> tsubu{};

    // The host must offer closeOpPop() and a screen's sounds() and levels(), as both screens do.
    template <typename Host>
    void _set(Host& host, std::int32_t mode) {
        parentMC = &host;
        modeFlg = mode;
        clickSound_ = &host.sounds().clickSound;
        clickLevel_ = &host.levels().clickSoundTransform;
        jajanSound_ = &host.sounds().jajanSound;
        level100_ = &host.levels().soundTransform100;
        closeHost_ = [&host] { host.closeOpPop(); };
    }

    void _open();
    void _close();
    void _remove() { _close(); }
    void startAnime();
    void endAnime();
    void _close_btn();
    void _replay_btn();

    // True while the story rests on one of its wait frames for a press.
    bool isWaiting() const { return waiting_; }

private:
    void waitForPress();
    void storyPress();
    void playClick() const;

    const GameSound* clickSound_ = nullptr;
    const SoundTransform* clickLevel_ = nullptr;
    const GameSound* jajanSound_ = nullptr;
    const SoundTransform* level100_ = nullptr;
    std::function<void()> closeHost_;
    bool waiting_ = false;
    ListenerId storyListener_ = 0;
    ListenerId closeListener_ = 0, close2Listener_ = 0, replayListener_ = 0;
};

}  // namespace pelmo
