#pragma once

#include <cstdint>

#include "model/FeverEvent.h"
#include "model/FeverStat.h"

namespace pelmo {

class FieldList;
class MainState;

// The fever time, from falling due to its result credited: its state, its counters and its
// timetable (the regular one every forty minutes, and the one a share earns). Main holds it, as a
// due fever outlives the screen that noticed it; the screen on show steps it once a frame and shows
// what each step, start and closing gives. Nothing here is drawn or sounded.
class FeverTime {
public:
    static constexpr std::int32_t FEVER_TIME_CNT_MAX = 480;  // frames of play
    static constexpr std::int32_t FEVER_DISP_CNT_MAX = 48;   // frames between the play and its result
    static constexpr std::int32_t SECOND_FRAMES = 24;

    explicit FeverTime(MainState& state);
    FeverTime(const FeverTime&) = delete;
    FeverTime& operator=(const FeverTime&) = delete;

    FeverStat feverStat = FeverStat::Waiting;
    std::int32_t feverTimeCnt = 0;         // frames of the play so far
    std::int32_t feverTsubuCnt = 0;        // grains caught in this fever
    double feverBonusMoney = 0;            // ⌈rate / 10000 × n × n⌉ for n caught, counted at the end
    double feverTotalMoney = 0;            // the bonus and the catch, credited when the result closes
    std::int32_t feverTsubuCntKiroku = 0;  // the stored catch the next fever is compared with (saved)
    std::int32_t feverDispCnt = 0;         // frames of the wait before the result
    bool snsFeverFlg = false;              // a fever earned by sharing is owed; not saved

    // Each screen looks at the fever afresh when it is built: waiting, nothing caught, the stored
    // catch read again. A due fever is found due again on its first frame.
    void enterScreen();

    // One frame of the game screen, which runs the fever through all its states.
    FeverEvent step();
    // One frame of a screen that only tells of a due fever (the shop, the data screen): a regular
    // fever falling due is noticed there, a share's is left for the game screen.
    FeverEvent notice();
    // The pull switch: only a due fever starts.
    FeverEvent start();
    // The result's close button: the total is credited, when there is a piece of it, and the catch
    // becomes the stored one.
    FeverEvent closeResult();
    // The game ending while a total waits (after the play, its result shown or about to be): credited
    // and stored as the close button does. True when pieces were credited, which the caller saves.
    bool creditOnLeave();
    // A share earned one more fever, due at once outside the timetable.
    void earnByShare() { snsFeverFlg = true; }

    // Milliseconds until the regular fever falls due; 0 or less once it is.
    double msUntilDue() const;
    // The bonus of a catch of n at a rate of mps pieces a second.
    static double bonusFor(double mps, std::int32_t n);

    // Adds grains caught in the play.
    void addCatch(std::int32_t count);

    void printableFields(FieldList& fields) const;

private:
    // A due fever's first notice: the record notes it so that it sounds once however often the
    // screen is built again. True when this was it.
    bool announce();
    // The catch becomes the stored one, written and flushed with whatever credit went before.
    void keepCatch();
    void credit();

    MainState& state_;
};

}  // namespace pelmo
