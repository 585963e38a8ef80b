#pragma once

#include <array>
#include <cstdint>

#include "platform/display/Clip.h"

namespace pelmo {

struct GameSounds;
struct SoundLevels;

// The screen that hosts the story: the sounds it plays and the host's own way to close it.
class OpPopOwner {
public:
    virtual const GameSounds& sounds() const = 0;
    virtual const SoundLevels& levels() const = 0;
    virtual void closeOpPop() = 0;

protected:
    ~OpPopOwner() = default;
};

// The opening story: a picture story told in the clip's frames, advanced a part at a time by a
// press anywhere on it, with a replay that adds one chocolate grain to the picture each time. Hosted
// by the game screen (mode 0: it can be left only at the end) and the data screen (mode 1: it can
// be closed at any time). Placed on its screen as `op_pop`.
class OpPop : public Clip {
public:
    static constexpr std::int32_t TSUBU_MAX = 25;
    static constexpr std::array<int, 4> WAIT_FRAMES{1, 25, 40, 57};  // the story waits for a press here
    static constexpr int END_FRAME = 138;

    // Built by the library for the screen that hosts it.
    explicit OpPop(OpPopOwner& parentMC) : parentMC(parentMC) {}
    // Call once built from the library: finds the buttons and grains, attaches the frame waits and
    // starts hidden.
    void init();

    OpPopOwner& parentMC;
    bool stat = false;     // while open
    bool modeFlg = false;  // on the data screen, else on the game screen
    std::int32_t tsubuCnt = 0;
    Clip* close_btn = nullptr;
    Clip* close_btn2 = nullptr;
    Clip* replay_btn = nullptr;
    std::array<Clip*, TSUBU_MAX> tsubu{};

    void _set(bool mode) { modeFlg = mode; }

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

    bool waiting_ = false;
    ListenerId storyListener_ = 0;
    ListenerId closeListener_ = 0, close2Listener_ = 0, replayListener_ = 0;
};

}  // namespace pelmo
