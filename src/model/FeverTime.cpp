#include "model/FeverTime.h"

#include <cmath>

#include "model/MainState.h"
#include "platform/core/FieldList.h"

namespace pelmo {

FeverTime::FeverTime(MainState& state) : state_(state) {}

void FeverTime::enterScreen() {
    feverStat = FeverStat::Waiting;
    feverTimeCnt = 0;
    feverTsubuCnt = 0;
    feverBonusMoney = 0;
    feverTotalMoney = 0;
    feverDispCnt = 0;
    feverTsubuCntKiroku = state_.loadInt(save::Key::feverTsubuCntKiroku);
}

bool FeverTime::announce() {
    if (state_.feverInfoFlg) return false;
    state_.feverInfoFlg = true;
    state_.saveFeverInfoFlg();
    return true;
}

FeverEvent FeverTime::step() {
    FeverEvent e;
    switch (feverStat) {
        case FeverStat::Waiting:
            if (!state_.checkFeverTime() && !snsFeverFlg) break;
            e.kind = FeverEvent::Kind::Due;
            e.announced = announce();
            feverTsubuCnt = 0;
            feverTotalMoney = 0;
            feverBonusMoney = 0;
            feverStat = FeverStat::Due;
            break;
        case FeverStat::Playing:
            if (feverTimeCnt >= FEVER_TIME_CNT_MAX) {
                // Counted at the rate of this moment.
                feverBonusMoney = bonusFor(state_.mps, feverTsubuCnt);
                feverTotalMoney = feverBonusMoney + feverTsubuCnt;
                feverStat = FeverStat::After;
                feverTimeCnt = 0;
                feverDispCnt = 0;
                e.kind = FeverEvent::Kind::Ended;
                break;
            }
            // Counted in frames, not by the clock: the play pauses while the app is away.
            ++feverTimeCnt;
            if (feverTimeCnt % SECOND_FRAMES == 0) {
                e.kind = FeverEvent::Kind::Second;
                e.seconds = (FEVER_TIME_CNT_MAX - feverTimeCnt) / SECOND_FRAMES;
            }
            break;
        case FeverStat::After:
            if (feverDispCnt < FEVER_DISP_CNT_MAX) {
                if (feverDispCnt == 0) e.kind = FeverEvent::Kind::ResultSoon;
                ++feverDispCnt;
                break;
            }
            // A record is stored as the result opens, before the player has seen it.
            e.kind = FeverEvent::Kind::ResultDue;
            e.record = feverTsubuCntKiroku < feverTsubuCnt;
            if (e.record) keepCatch();
            feverStat = FeverStat::ResultOpen;
            feverDispCnt = 0;
            break;
        case FeverStat::Closing:
            feverStat = FeverStat::Waiting;
            e.kind = FeverEvent::Kind::Over;
            break;
        case FeverStat::Due:
        case FeverStat::ResultOpen: break;
    }
    return e;
}

FeverEvent FeverTime::notice() {
    FeverEvent e;
    if (feverStat != FeverStat::Waiting || !state_.checkFeverTime()) return e;
    e.kind = FeverEvent::Kind::Due;
    e.announced = announce();
    feverStat = FeverStat::Due;
    return e;
}

FeverEvent FeverTime::start() {
    FeverEvent e;
    if (feverStat != FeverStat::Due) return e;
    state_.addFeverTimeNum();
    feverStat = FeverStat::Playing;
    if (!snsFeverFlg) {
        state_.saveLastFeverTime();  // the next one falls due forty minutes after this start
    } else {
        snsFeverFlg = false;  // a share's fever leaves the regular timetable alone
    }
    state_.feverInfoFlg = false;
    state_.saveFeverInfoFlg();
    e.kind = FeverEvent::Kind::Started;
    return e;
}

FeverEvent FeverTime::closeResult() {
    FeverEvent e;
    e.kind = FeverEvent::Kind::ResultClosed;
    feverStat = FeverStat::Closing;
    // Below one piece nothing shows and nothing is stored: the catch of a fever that caught nothing
    // leaves the stored one as it was.
    if (feverTotalMoney >= 1) {
        e.credited = feverTotalMoney;
        credit();
        keepCatch();
    }
    return e;
}

bool FeverTime::creditOnLeave() {
    if (feverStat != FeverStat::After && feverStat != FeverStat::ResultOpen) return false;
    if (feverTotalMoney < 1) return false;  // the close button credits nothing below one piece either
    credit();
    keepCatch();
    return true;
}

void FeverTime::credit() {
    if (feverTotalMoney > 0) {
        state_.addfeverTotalMoney(feverTotalMoney);
        state_.addMoney(feverTotalMoney);
        feverTotalMoney = 0;
    }
}

void FeverTime::keepCatch() {
    feverTsubuCntKiroku = feverTsubuCnt;
    state_.write(save::Key::feverTsubuCntKiroku, feverTsubuCntKiroku);
    // Also writes out the fever totals addfeverTotalMoney has just put into the record.
    state_.flushRecord();
}

void FeverTime::addCatch(std::int32_t count) {
    feverTsubuCnt += count;
}

double FeverTime::msUntilDue() const {
    return state_.lastFeverTime + MainState::FEVER_KANKAKU_TIME - state_.nowTime;
}

double FeverTime::bonusFor(double mps, std::int32_t n) {
    const double caught = n;
    return std::ceil(((mps / 10000) * caught) * caught);
}

void FeverTime::printableFields(FieldList& fields) const {
    fields.add("feverStat", feverStat)
        .add("feverTimeCnt", feverTimeCnt)
        .add("feverTsubuCnt", feverTsubuCnt)
        .add("feverBonusMoney", feverBonusMoney)
        .add("feverTotalMoney", feverTotalMoney)
        .add("feverTsubuCntKiroku", feverTsubuCntKiroku)
        .add("feverDispCnt", feverDispCnt)
        .add("snsFeverFlg", snsFeverFlg)
        .add("FEVER_TIME_CNT_MAX", FEVER_TIME_CNT_MAX)
        .add("FEVER_DISP_CNT_MAX", FEVER_DISP_CNT_MAX);
}

}  // namespace pelmo
