#pragma once

#include <cstdint>

#include "platform/core/FieldList.h"

namespace pelmo {

class Clip;
class FeverTime;
class MainState;
class MsgPro;
class Random;
class TextField;

// The news panel of the game screen: hidden until the factory has made more than a thousand
// pieces, then a new headline about an open floor every ten seconds while it is open; the player
// folds it away and opens it again, and the choice is saved. Fever time hides it. The game screen
// holds one for its visit, over its placed child `news_btn`.
class NewsTicker {
public:
    static constexpr std::int32_t NEWS_RELOAD_CNT_MAX = 240;  // frames before the next headline

    // Reads the saved choice, hides the panel, rests it folded or open as saved, and puts a first
    // headline in.
    NewsTicker(Clip& panel, MainState& state, const MsgPro& headlines, Random& random, const FeverTime& fever);
    NewsTicker(const NewsTicker&) = delete;
    NewsTicker& operator=(const NewsTicker&) = delete;

    bool newsStartFlg = false;  // once the panel has been shown on this visit
    bool newsOpenFlg = true;    // open, else folded (saved)
    std::int32_t newsReloadCnt = 0;

    // A headline of one of the open floors, picked at random, into the panel.
    void setRandomNews();
    void saveNewsOpenFlg();
    // One frame: the panel shows once enough is made outside fever time, and the headline turns.
    void step();
    // A press on the panel: it opens or folds, only while it rests and no fever runs. True when it
    // did, and the click sounds.
    bool press();
    // Fever time hides the panel; its end shows it again if it had been shown.
    void hideForFever();
    void showAfterFever();

    void printableFields(FieldList& fields) const;

private:
    Clip& panel_;
    TextField* msgText_ = nullptr;  // panel/_panel/msg_text
    MainState& state_;
    const MsgPro& headlines_;
    Random& random_;
    const FeverTime& fever_;
};

}  // namespace pelmo
