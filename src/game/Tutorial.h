#pragma once

#include <cstdint>

#include "platform/core/FieldList.h"

namespace pelmo {

class GameScene;
class MainState;

// A new player's tutorial on the game screen: what each of its seven steps shows (a page, the
// opening story, a pointer at the chocolate, one at the first floor's button, a pause, a last page)
// and how it moves on. The step is the record's (tutoFlg), so the tutorial resumes where it was
// left; the game screen holds one for its visit and opens its popups for it.
class Tutorial {
public:
    static constexpr std::int32_t TUTO_DISP_CNT_MAX = 72;  // frames of the pause
    static constexpr double TUTO_TAP_PIECES = 15;         // the tap step ends with this many held: the first device's price

    Tutorial(GameScene& screen, MainState& state);
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;

    std::int32_t tutoDispCnt = 0;  // frames of the pause so far

    bool finished() const;
    // What the current step shows.
    void show();
    // The next step, saved, and what it shows; the step at the chocolate starts production. True
    // when this step started it, and the screen's frames begin.
    bool next();
    // One frame of the pause; true when it is over and the tutorial moves on.
    bool pauseOver();
    // Whether a tap, leaving `money` held, or a device bought ends the current step.
    bool endsWithTap(double money) const;
    bool endsWithPurchase() const;

    void printableFields(FieldList& fields) const { fields.add("tutoDispCnt", tutoDispCnt); }

private:
    GameScene& screen_;
    MainState& state_;
};

}  // namespace pelmo
